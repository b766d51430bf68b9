#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace testing {

// The text of a PDF file as pdftotext -layout reads it (pages separated by
// form feeds); empty when it cannot be read.
inline QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number of pages pdfinfo reports; -1 when it cannot be read.
inline int pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// A word as pdftotext -bbox places it: its page (from 1) and its box, in
// millimetres from the page's top left corner.
struct PdfWord {
    int page = 0;
    QRectF box;
    QString text;
};

struct PdfWords {
    QList<QSizeF> pages; // each page's size, mm
    QList<PdfWord> words;
};

// The words of a PDF file with their boxes; empty when it cannot be read.
inline PdfWords pdfWords(const QString &path)
{
    PdfWords result;
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return result;
    static const QRegularExpression page(QString::fromLatin1(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression word(
        QString::fromLatin1(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    constexpr double mm = 25.4 / 72; // the points pdftotext gives
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (const auto match = word.match(line); match.hasMatch()) {
            QString text = match.captured(5);
            text.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&apos;"), QLatin1String("'"))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            result.words.append({static_cast<int>(result.pages.size()),
                                 QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()) * mm,
                                        QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()) * mm),
                                 text});
        } else if (const auto size = page.match(line); size.hasMatch()) {
            result.pages.append(QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) * mm);
        }
    }
    return result;
}

} // namespace testing
