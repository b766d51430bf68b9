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
        report::writeWholePdf(copy, pdf, pages);
        cost.wholeMs = std::min(cost.wholeMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    QFile::remove(copy);
    return cost;
}

// Its line and verdict; true when the extra time is within 5 % of the
// engine's.
inline bool reportWholeFileCost(const WholeFileCost &cost, double engineMs)
{
    const double share = 100.0 * cost.extraMs() / engineMs;
    std::printf("whole file: plain write %.2f ms, whole %.2f ms, +%.2f ms = %.1f %% of the engine's %.1f ms\n",
                cost.plainMs, cost.wholeMs, cost.extraMs(), share, engineMs);
    std::printf("verdict whole file: %s (target 5 %%)\n", share <= 5.0 ? "holds" : "fails");
    return share <= 5.0;
}

} // namespace bench
