#include "platform/report/Outputs.h"

#include "platform/Error.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/ReportRun.h"
#include "platform/report/ReportSystem.h"
#include "platform/report/WholeFile.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QScopeGuard>

#include <optional>

namespace report {

namespace {

class CountingSink : public PageSink {
public:
    void beginPage(int) override {}
    void endPage(int) override {}
    QPainter *painter() override { return nullptr; }
};

// Draws onto a device whose pages follow one another (PDF writer, printer).
class DeviceSink : public PageSink {
public:
    DeviceSink(QPainter &painter, std::function<void()> newPage, double deviceDpi, const PageProgress &progress,
               int copiesPerPage = 1)
        : painter_(painter), newPage_(std::move(newPage)), scale_(deviceDpi / kLayoutDpi), progress_(progress),
          copiesPerPage_(copiesPerPage)
    {
    }
    void beginPage(int page) override
    {
        if (started_)
            newPage_();
        started_ = true;
        painter_.resetTransform();
        painter_.scale(scale_, scale_);
        if (progress_)
            progress_(page);
    }
    void endPage(int) override {}
    QPainter *painter() override { return &painter_; }
    int copiesPerPage() const override { return copiesPerPage_; }
    void repeatPage(int) override
    {
        newPage_();
        painter_.resetTransform();
        painter_.scale(scale_, scale_);
    }

private:
    QPainter &painter_;
    std::function<void()> newPage_;
    double scale_;
    const PageProgress &progress_;
    int copiesPerPage_;
    bool started_ = false;
};

class PictureSink : public PageSink {
public:
    explicit PictureSink(const PageProgress &progress) : progress_(progress) {}
    void beginPage(int page) override
    {
        pages.emplace_back();
        painter_.begin(&pages.back());
        if (progress_)
            progress_(page);
    }
    void endPage(int) override { painter_.end(); }
    QPainter *painter() override { return &painter_; }

    std::vector<QPicture> pages;

private:
    QPainter painter_;
    const PageProgress &progress_;
};

int countPages(ReportRun &run)
{
    if (!run.needsPageCount())
        return 0;
    CountingSink counter;
    return run.run(counter);
}

QPageLayout pageLayout(const ReportRun &run)
{
    return QPageLayout(QPageSize(run.report().page.size), run.report().page.orientation, QMarginsF());
}

} // namespace

int writePdf(ReportRun &run, const PdfRenderer &renderer, const QString &fileName,
             const DocumentProperties &properties, const PageProgress &progress)
{
    const int pageCount = countPages(run);
    // Into a file beside the destination, not memory: a long listing's PDF
    // grows with its rows. QPdfWriter reports no failed write, so the file
    // does (its error), and the PDF is checked before it takes the name.
    PendingFile pending(fileName);
    QFile pdf(pending.temporaryName());
    if (!pdf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pending.refuseWrite(pdf.errorString());
    int pages = 0;
    int devicePages = 1;
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(static_cast<int>(kLayoutDpi));
        writer.setPageLayout(pageLayout(run));
        // Kept for years: PDF/A-1b, which Qt writes with its XMP metadata,
        // an sRGB output intent and every font embedded.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setTitle(properties.title);
        writer.setCreator(renderer.creator);
        QPainter painter;
        if (!painter.begin(&writer))
            throw platform::Error(QStringLiteral("No se puede escribir el archivo %1").arg(fileName));
        const auto newPage = [&writer, &devicePages] {
            writer.newPage();
            ++devicePages;
        };
        try {
            DeviceSink sink(painter, newPage, writer.resolution(), progress);
            pages = run.run(sink, pageCount);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    if (!pdf.flush() || pdf.error() != QFileDevice::NoError)
        pending.refuseWrite(pdf.errorString());
    pdf.close();
    // What QPdfWriter leaves out: Author, Subject, the fonts' subset tags.
    if (!pdf.open(QIODevice::ReadWrite))
        pending.refuseWrite(pdf.errorString());
    const QString incomplete = completeArchivalPdf(pdf, properties);
    if (!incomplete.isEmpty() || pdf.error() != QFileDevice::NoError)
        pending.refuseWrite(incomplete.isEmpty() ? pdf.errorString() : incomplete);
    pdf.close();
    pending.commitPdf(devicePages);
    return pages;
}

int printReport(ReportRun &run, QPrinter &printer, const PageProgress &progress)
{
    const int pageCount = countPages(run);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(run.report().page.size));
    printer.setPageOrientation(run.report().page.orientation);
    // Printed into a file, the file is written whole or not at all: the
    // printer writes a temporary one, which replaces the file once checked.
    const QString fileName = printer.outputFileName();
    std::optional<PendingFile> pending;
    if (!fileName.isEmpty()) {
        pending.emplace(fileName);
        printer.setOutputFileName(pending->temporaryName());
    }
    const auto restoreName = qScopeGuard([&] {
        if (pending)
            printer.setOutputFileName(fileName);
    });
    // Where the printer cannot make the copies itself, every copy is drawn.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    int devicePages = 1;
    const auto newPage = [&printer, &devicePages] {
        printer.newPage();
        ++devicePages;
    };
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::Error(QStringLiteral("No se puede imprimir en %1").arg(printer.printerName()));
    int pages = 0;
    try {
        // Collated: the whole document once per copy; uncollated: each page
        // as many times as there are copies.
        for (int copy = 0; copy < (collate ? copies : 1); ++copy) {
            if (copy > 0)
                newPage();
            DeviceSink sink(painter, newPage, printer.resolution(), progress, collate ? 1 : copies);
            pages = run.run(sink, pageCount);
        }
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end())
        throw platform::Error(QStringLiteral("No se puede imprimir en %1").arg(printer.printerName()));
    if (pending)
        pending->commitPdf(devicePages);
    return pages;
}

void configurePrinter(QPrinter &printer, const ReportSystem &system)
{
    if (!system.printerName.isEmpty())
        printer.setPrinterName(system.printerName);
    printer.setDocName(system.jobTitle);
    printer.setCopyCount(std::max(1, system.copies));
    printer.setCollateCopies(system.collate);
    printer.setDuplex(system.duplex);
}

std::vector<QPicture> recordPages(ReportRun &run, const PageProgress &progress)
{
    const int pageCount = countPages(run);
    PictureSink sink(progress);
    run.run(sink, pageCount);
    return std::move(sink.pages);
}

} // namespace report
