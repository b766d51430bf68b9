#pragma once

#include "platform/report/ReportModel.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace db {
class Field;
}

namespace report {

class ConnectionWalk;
class DataConnection;

// Layout units: the painter a page sink hands out draws at 1200 dots per
// inch, whatever its device, so that text is measured at the same size for
// the layout and for every output.
constexpr double kLayoutDpi = 1200.0;
constexpr double kUnitsPerMm = kLayoutDpi / 25.4;

// Where a run puts its pages. A sink without a painter only counts them: a
// layout pass that keeps nothing but the page breaks.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void beginPage(int page) = 0; // 1-based
    virtual void endPage(int page) = 0;
    // The painter of the current page, in layout units; null when laying out only.
    virtual QPainter *painter() = 0;
    // Uncollated copies the device cannot make itself: each page is drawn
    // that many times, on a new sheet each time (repeatPage).
    virtual int copiesPerPage() const { return 1; }
    virtual void repeatPage(int /*page*/) {}
};

// One run of a report over its data connections. The connections are
// opened for the run's life and left as found when it ends; each call of
// run() lays the report out from its first row, drawing page by page onto
// the sink, and returns the number of pages. Text is measured by the same
// code for the layout and for the drawing.
class ReportRun {
public:
    using FindConnection = std::function<DataConnection *(const QString &name)>;
    // Texts the caller gives the report, printed by its variable items.
    using Variables = std::map<QString, QString>;

    ReportRun(const Report &report, const FindConnection &find, Variables variables = {});
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // Whether an item shows the page count, so a counting pass must come first.
    bool needsPageCount() const { return needsPageCount_; }
    int run(PageSink &sink, int pageCount = 0);

    // The page's size in millimetres, turned as the report says.
    QSizeF pageSizeMm() const;

    // Told of every item as its band is placed, drawn or only laid out: the
    // page and the item's box on it, in millimetres from the page's top left
    // corner, as grown.
    using Placement = std::function<void(int page, const Item &item, const QRectF &box)>;
    void setPlacementObserver(Placement observer) { observer_ = std::move(observer); }

    const Report &report() const { return report_; }

private:
    struct Pass;
    struct Rendered; // one band's item texts, fonts and boxes as grown
    struct Fitted;   // one text as it fits its item's box

    void openConnections(const DetailBand &detail, const FindConnection &find);
    void openConnection(const QString &name, const FindConnection &find);
    void checkFields(const Band &band, const QString &connection) const;

    // trailing: the height of what must follow the detail's last row on its page.
    void placeDetail(Pass &pass, const DetailBand &detail, double trailing = 0) const;
    void place(Pass &pass, const Band &band, const QString &connection, double keepWith = 0) const;
    void startPage(Pass &pass) const;
    void finishPage(Pass &pass) const;
    Rendered render(const Pass &pass, const Band &band, const QString &connection) const;
    void draw(Pass &pass, const Band &band, const Rendered &rendered, double top) const;
    void drawItems(QPainter &painter, const Band &band, const Rendered &rendered, double top) const;
    QString itemText(const Pass &pass, const Item &item, const QString &connection) const;
    Fitted fit(const Item &item, const QString &text) const;
    Fitted cut(const Item &item, const QFont &font, const QString &text) const;
    void pushDown(const Band &band, Rendered &rendered) const;
    const QFont &fontOf(const Item &item, double size = 0) const;
    const QFontMetricsF &metricsOf(const QFont &font) const;
    double advancesOf(const QFont &font, const QString &text) const;

    const Report &report_;
    std::map<QString, std::unique_ptr<ConnectionWalk>> walks_;
    mutable std::map<QString, int> rows_; // the row each connection stands on
    mutable std::unordered_map<const Item *, QFont> fonts_;
    // Fonts shrunk to fit, by item and size in half points.
    mutable std::map<std::pair<const Item *, int>, QFont> shrunkFonts_;
    mutable std::unordered_map<const QFont *, QFontMetricsF> metrics_;
    mutable std::unordered_map<const QFont *, std::vector<double>> advances_; // by character, Latin-1
    mutable std::unordered_map<QString, QImage> images_;
    // Each field item's connection, field and row, resolved once.
    struct Resolved {
        ConnectionWalk *walk;
        const db::Field *field;
        const int *row;
    };
    mutable std::unordered_map<const Item *, Resolved> resolved_;
    // What the painter holds, so that a long listing does not set it again for every item.
    mutable const QFont *painterFont_ = nullptr;
    mutable QColor painterColor_;
    QDate today_;
    Variables variables_;
    Placement observer_;
    bool needsPageCount_ = false;
};

} // namespace report
