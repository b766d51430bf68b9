#pragma once

#include <QObject>
#include <QPrinter>
#include <QString>

#include <vector>

namespace report {

class PdfRenderer;

enum class Destination { Printer, Preview, File };

// The engine's settings for a run, as `RvSystem1` holds them: the titles of
// its three windows, the status texts, the print job, the destination and
// whether the user chooses it. They live as long as the object and carry
// over from one run to the next; the output options dialog writes its
// choices back into them.
class ReportSystem : public QObject {
    Q_OBJECT
public:
    explicit ReportSystem(const QString &name, QObject *parent = nullptr);

    // Window titles: output options dialog, status window, preview window.
    QString setupTitle = QStringLiteral("Output Options");
    QString statusTitle = QStringLiteral("Report Status");
    QString previewTitle = QStringLiteral("Report Preview");
    // Status texts; %p stands for the page number.
    QString generatingText = QStringLiteral("Generating page %p");
    QString printingText = QStringLiteral("Printing page %p");
    bool showStatus = true;

    QString jobTitle = QStringLiteral("Report"); // the print job's title

    Destination defaultDestination = Destination::Preview;
    bool allowSetup = true; // the output options dialog asks the user first
    // What the dialog offers.
    bool allowPrinter = true;
    bool allowPreview = true;
    bool allowFile = true;

    // File output: through the renderer (the only way here), into this file.
    bool throughRenderer = true;
    PdfRenderer *renderer = nullptr;
    QString outputFileName;

    // Printer output.
    QString printerName; // empty: the system's default printer
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;

    // Preview.
    int previewZoom = 100; // per cent of the real size
    bool modalPreview = true;
    bool printFromPreview = true;

    // The renderers the file destination offers, in order.
    void addRenderer(PdfRenderer &renderer);
    const std::vector<PdfRenderer *> &renderers() const { return renderers_; }

private:
    std::vector<PdfRenderer *> renderers_;
};

} // namespace report
