#pragma once

// What writing a report file whole costs beyond writing it: the engine's
// own file written again both ways, the best of several runs each: a plain
// write (what a PDF writer given the file name does) and
// report::writeWholePdf (the PDF check, the flush to the disk, the rename
// over the earlier file).

#include "platform/report/WholeFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace bench {

struct WholeFileCost {
    double plainMs = 1e300;
    double checkMs = 1e300; // the PDF check alone, in memory
    double wholeMs = 1e300;
    double extraMs() const { return std::max(0.0, wholeMs - plainMs); }
};

inline WholeFileCost wholeFileCost(const QString &written, int pages, int runs)
{
    WholeFileCost cost;
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly))
        return cost;
    const QByteArray pdf = file.readAll();
    const QString copy = written + QStringLiteral(".again.pdf");
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QFile plain(copy);
        if (plain.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            plain.write(pdf);
            plain.close();
        }
        cost.plainMs = std::min(cost.plainMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.start();
        if (!report::pdfDefect(pdf, pages).isEmpty())
            std::fprintf(stderr, "the engine's file is not whole\n");
        cost.checkMs = std::min(cost.checkMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.start();
        report::writeWholePdf(copy, pdf, pages);
        cost.wholeMs = std::min(cost.wholeMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    QFile::remove(copy);
    return cost;
}

// Its lines and verdict: true when the check is within 5 % of the engine's
// time. The flush to the disk is told apart: it costs what the disk makes
// it cost (a few milliseconds on a busy one), whatever the file.
inline bool reportWholeFileCost(const WholeFileCost &cost, double engineMs)
{
    const double share = 100.0 * cost.checkMs / engineMs;
    std::printf("whole file: check %.3f ms = %.2f %% of the engine's %.1f ms; written whole %.2f ms against a plain "
                "write %.2f ms (+%.2f ms = %.1f %%, the flush to the disk and the rename)\n",
                cost.checkMs, share, engineMs, cost.wholeMs, cost.plainMs, cost.extraMs(),
                100.0 * cost.extraMs() / engineMs);
    std::printf("verdict whole-file check: %s (target 5 %%)\n", share <= 5.0 ? "holds" : "fails");
    return share <= 5.0;
}

} // namespace bench
