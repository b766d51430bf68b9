#pragma once

// A PDF written by the report engine checked against the engine's own
// layout of the same report over the same rows: every word pdftotext finds
// must lie on its page, inside the text item whose box holds its centre,
// clear of every other word, of every frame's border and of every rule.

#include "platform/report/ReportProject.h"
#include "platform/report/ReportRun.h"
#include "tests/support/PdfText.h"

#include <QStringList>

#include <vector>

namespace testing {

// A text of wide letters of the length given: one word when it is short,
// words of twelve letters when longer, so that both breaking inside a word
// and wrapping at blanks are tried.
inline QString wideText(int length)
{
    static const QString letters = QStringLiteral("WÑWWÑWWWÑWWÑ");
    QString text;
    for (int i = 0; i < length; ++i)
        text += length > 25 && i % 13 == 12 && i + 1 < length ? QChar(u' ') : letters.at(i % letters.size());
    return text;
}

// An item as the engine placed it: its page and its box in millimetres from
// the page's top left corner, as grown.
struct PlacedItem {
    int page = 0;
    report::ItemKind kind = report::ItemKind::Text;
    QString name;       // the field, or the text, for messages
    QRectF box;
    double border = 0;  // boxes and lines: the pen's width, mm
    bool filled = false;
};

inline bool isText(report::ItemKind kind)
{
    return kind != report::ItemKind::Line && kind != report::ItemKind::Box && kind != report::ItemKind::Image;
}

// The items of the project's selected report laid out over its connections
// as they stand, by a run that draws nothing.
inline std::vector<PlacedItem> placedItems(report::ReportProject &project)
{
    class LayoutOnly : public report::PageSink {
    public:
        void beginPage(int) override {}
        void endPage(int) override {}
        QPainter *painter() override { return nullptr; }
    };
    std::vector<PlacedItem> placed;
    report::ReportRun run(*project.selectedReport(), [&project](const QString &name) { return project.connection(name); },
                          project.variables);
    run.setPlacementObserver([&placed](int page, const report::Item &item, const QRectF &box) {
        const bool drawn = item.kind == report::ItemKind::Box || item.kind == report::ItemKind::Line;
        placed.push_back({page, item.kind, item.kind == report::ItemKind::Field ? item.field : item.text, box,
                          drawn ? item.thickness : 0, item.fill.isValid()});
    });
    LayoutOnly sink;
    run.run(sink);
    return placed;
}

// What is wrong with the PDF's words against the layout, one line each;
// empty when nothing is. slack (mm) absorbs rounding between the engine's
// metrics and the boxes pdftotext computes from the embedded fonts.
inline QStringList layoutFaults(const PdfWords &pdf, const std::vector<PlacedItem> &placed, double slack = 0.1)
{
    QStringList faults;
    const auto span = [](const QRectF &box) {
        return QStringLiteral("%1, %2 - %3, %4 mm")
            .arg(box.left(), 0, 'f', 1)
            .arg(box.top(), 0, 'f', 1)
            .arg(box.right(), 0, 'f', 1)
            .arg(box.bottom(), 0, 'f', 1);
    };
    const auto where = [&span](const PdfWord &word) {
        return QStringLiteral("«%1» (page %2, %3)").arg(word.text).arg(word.page).arg(span(word.box));
    };
    const auto inner = [slack](const QRectF &box) { return box.adjusted(slack, slack, -slack, -slack); };
    const auto outer = [slack](const QRectF &box) { return box.adjusted(-slack, -slack, slack, slack); };

    if (pdf.words.isEmpty())
        faults << QStringLiteral("no words read");
    for (qsizetype i = 0; i < pdf.words.size(); ++i) {
        const PdfWord &word = pdf.words[i];
        if (word.page < 1 || word.page > pdf.pages.size()
            || !outer(QRectF(QPointF(0, 0), pdf.pages[word.page - 1])).contains(word.box)) {
            faults << where(word) + QStringLiteral(" leaves the page");
            continue;
        }
        for (qsizetype j = i + 1; j < pdf.words.size(); ++j) {
            const PdfWord &other = pdf.words[j];
            if (other.page == word.page && inner(word.box).intersects(inner(other.box)))
                faults << where(word) + QStringLiteral(" overlaps ") + where(other);
        }
        bool owned = false, inside = false;
        QString owners;
        for (const PlacedItem &item : placed) {
            if (item.page != word.page)
                continue;
            if (isText(item.kind)) {
                if (item.box.contains(word.box.center())) {
                    owned = true;
                    inside = inside || outer(item.box).contains(word.box);
                    owners += QStringLiteral(" «%1» %2").arg(item.name, span(item.box));
                }
            } else if (item.kind == report::ItemKind::Box) {
                // Inside the frame, clear of its border, or outside it.
                const double pen = item.border / 2;
                const QRectF within = item.box.adjusted(pen, pen, -pen, -pen);
                const QRectF without = item.box.adjusted(-pen, -pen, pen, pen);
                if (inner(word.box).intersects(without) && !outer(within).contains(word.box))
                    faults << where(word) + QStringLiteral(" lies on the frame ") + span(item.box);
            } else if (item.kind == report::ItemKind::Line) {
                const double pen = item.border / 2;
                const QRectF rule = item.box.normalized().adjusted(-pen, -pen, pen, pen);
                if (inner(word.box).intersects(rule))
                    faults << where(word) + QStringLiteral(" crosses a rule at %1 mm").arg(rule.center().y(), 0, 'f', 1);
            }
        }
        if (!owned)
            faults << where(word) + QStringLiteral(" lies in no text item");
        else if (!inside)
            faults << where(word) + QStringLiteral(" leaves its item:") + owners;
    }
    return faults;
}

} // namespace testing
