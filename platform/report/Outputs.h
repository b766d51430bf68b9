#pragma once

#include "platform/report/ArchivalPdf.h"

#include <QPicture>
#include <QString>

#include <functional>
#include <vector>

class QPrinter;

namespace report {

class PdfRenderer;
class ReportRun;
class ReportSystem;

// Told as each page starts, for the status window.
using PageProgress = std::function<void(int page)>;

// The three outputs of one drawing. The file and the printer get their pages
// drawn one at a time, straight onto the device, after a counting pass when
// the report shows the page count; the preview keeps its pages as pictures.
// Each returns the number of pages. A file (the PDF, or the printer's when
// it prints into one) is written whole or not at all (WholeFile.h): on a
// failure the file of that name keeps what it held.
// The PDF is PDF/A-1b, the archival form: its properties (title, author,
// subject, the renderer's creator) in its information and its XMP metadata.
int writePdf(ReportRun &run, const PdfRenderer &renderer, const QString &fileName,
             const DocumentProperties &properties, const PageProgress &progress);
int printReport(ReportRun &run, QPrinter &printer, const PageProgress &progress);
std::vector<QPicture> recordPages(ReportRun &run, const PageProgress &progress);

// Gives a printer the engine's printer settings: the printer (the default
// one when none is named), the job title, copies, collation and duplex.
void configurePrinter(QPrinter &printer, const ReportSystem &system);

} // namespace report
