#pragma once

#include <QString>

class QFile;

namespace report {

// What a PDF says of itself in its properties (and its XMP metadata).
struct DocumentProperties {
    QString title;
    QString author;
    QString subject;
};

// Completes a PDF/A-1b file as QPdfWriter leaves it (XMP metadata, sRGB
// output intent, fonts embedded as subsets) with what it leaves out: the
// Author and Subject, in the document information and in the XMP metadata
// alike, and the subset tag of each embedded font in its /BaseFont as in its
// /FontName. Done as an incremental update appended to `file` (open for
// reading and writing): the objects changed are written again, with a
// cross-reference section and a trailer of their own. Returns the reason
// when the file is not as expected or cannot be written; empty on success.
QString completeArchivalPdf(QFile &file, const DocumentProperties &properties);

} // namespace report
