#pragma once

#include <QObject>
#include <QString>

namespace report {

// The renderer that writes a report as a PDF file (through QPdfWriter: the
// text stays text, and the fonts it uses are embedded, subset). It is offered
// among the file formats of the output options dialog under its display name.
class PdfRenderer : public QObject {
    Q_OBJECT
public:
    explicit PdfRenderer(const QString &name, QObject *parent = nullptr);

    QString displayName = QStringLiteral("Adobe Acrobat (PDF)");
    QString filePattern = QStringLiteral("*.pdf");
    int imageQuality = 90; // JPEG quality of pictures, 0-100
    int resolution = 300;  // dots per inch of pictures drawn into the file
    QString creator;       // the document's creator, in its properties

    // The file name with the pattern's extension when it has none.
    QString withExtension(const QString &fileName) const;
};

} // namespace report
