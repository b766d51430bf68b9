#include "platform/report/ReportRun.h"

#include "platform/Error.h"
#include "platform/db/DisplayFormat.h"
#include "platform/report/DataConnection.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace report {

namespace {

QRectF unitsRect(double x, double y, double width, double height)
{
    return {x * kUnitsPerMm, y * kUnitsPerMm, width * kUnitsPerMm, height * kUnitsPerMm};
}

// What a measure may exceed a box by and still fit it: rounding, not text.
constexpr double kSlackMm = 0.01;
constexpr double kSlackUnits = kSlackMm * kUnitsPerMm;
// How much wider than the sum of its characters' advances a shaped line may
// be (kerning rarely widens one): within this, a line is measured exactly.
constexpr double kKerningSlack = 1.03;

bool isTextual(ItemKind kind)
{
    return kind == ItemKind::Text || kind == ItemKind::Field || kind == ItemKind::PageNumber
        || kind == ItemKind::Date || kind == ItemKind::Variable || kind == ItemKind::Count;
}

// Each band kind of the report, for checks done once over all of them.
template <typename F>
void forEachBand(const DetailBand &detail, F &&visit)
{
    if (detail.header)
        visit(*detail.header, detail.connection);
    visit(detail.row, detail.connection);
    for (const DetailBand &sub : detail.subDetails)
        forEachBand(sub, visit);
    if (detail.footer)
        visit(*detail.footer, detail.connection);
}

template <typename F>
void forEachBand(const Report &report, F &&visit)
{
    for (const auto *band : {&report.pageHeader, &report.title, &report.summary, &report.pageFooter}) {
        if (*band)
            visit(**band, QString());
    }
    for (const DetailBand &detail : report.details)
        forEachBand(detail, visit);
}

} // namespace

struct ReportRun::Pass {
    PageSink &sink;
    int pageCount;
    int page = 0;
    double y = 0;       // mm from the top of the page
    double bodyTop = 0; // below the page header and the repeated headers
    double bottom = 0;  // above the page footer
    std::vector<const DetailBand *> continuing; // details whose rows may go on to the next page
    // The bands drawn on this page, kept only while pages are to be repeated.
    struct Placed {
        const Band *band;
        std::shared_ptr<const Rendered> rendered;
        double top;
    };
    std::vector<Placed> placed;
};

struct ReportRun::Rendered {
    struct Placed {
        QString text;                // empty for items without text
        const QFont *font = nullptr; // text items: the size the text fits at
        int flags = 0;               // text items: how the text is laid out in its box
        double top = 0, height = 0;  // mm from the band's top, as grown and pushed down
    };
    std::vector<Placed> items; // as the band's
    double height = 0;
};

struct ReportRun::Fitted {
    QString text;      // as drawn: the item's own, or its lines as cut to fit
    const QFont *font; // its size, shrunk where it had to
    double height;     // mm the text takes
    bool wrap;         // drawn wrapping at the item's width; otherwise its lines are given
    bool clip;         // not even one line fits the height: cut at the box
};

ReportRun::ReportRun(const Report &report, const FindConnection &find, Variables variables)
    : report_(report), today_(QDate::currentDate()), variables_(std::move(variables))
{
    forEachBand(report_, [&](const Band &band, const QString &connection) {
        for (const Item &item : band.items) {
            if (item.kind == ItemKind::PageNumber && item.text.contains(QLatin1String("%c")))
                needsPageCount_ = true;
            if (item.kind == ItemKind::Field || item.kind == ItemKind::Count) {
                const QString name = item.connection.isEmpty() ? connection : item.connection;
                if (name.isEmpty())
                    throw platform::Error(
                        item.kind == ItemKind::Field
                            ? QStringLiteral("El campo %1 (línea %2) no está en una banda de detalle ni indica su conexión de datos")
                                  .arg(item.field)
                                  .arg(item.line)
                            : QStringLiteral("La cuenta (línea %1) no está en una banda de detalle ni indica su conexión de datos")
                                  .arg(item.line));
                openConnection(name, find);
            }
        }
    });
    for (const DetailBand &detail : report_.details)
        openConnections(detail, find);
    forEachBand(report_, [&](const Band &band, const QString &connection) { checkFields(band, connection); });
}

ReportRun::~ReportRun() = default;

void ReportRun::openConnections(const DetailBand &detail, const FindConnection &find)
{
    openConnection(detail.connection, find);
    for (const DetailBand &sub : detail.subDetails)
        openConnections(sub, find);
}

void ReportRun::openConnection(const QString &name, const FindConnection &find)
{
    if (walks_.count(name))
        return;
    DataConnection *connection = find(name);
    if (!connection)
        throw platform::Error(QStringLiteral("No existe la conexión de datos %1").arg(name));
    walks_.emplace(name, std::make_unique<ConnectionWalk>(*connection));
    rows_[name] = 0;
}

void ReportRun::checkFields(const Band &band, const QString &connection) const
{
    for (const Item &item : band.items) {
        if (item.kind == ItemKind::Field)
            walks_.at(item.connection.isEmpty() ? connection : item.connection)->field(item.field);
    }
}

QSizeF ReportRun::pageSizeMm() const
{
    QSizeF size = QPageSize(report_.page.size).size(QPageSize::Millimeter);
    if (report_.page.orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

int ReportRun::run(PageSink &sink, int pageCount)
{
    for (auto &[name, row] : rows_)
        row = 0;
    Pass pass{sink, pageCount, 0, 0, 0, 0, {}, {}};
    startPage(pass);
    if (report_.title)
        place(pass, *report_.title, QString());
    for (std::size_t i = 0; i < report_.details.size(); ++i) {
        // The summary never stands alone on a page: the last rows go with it.
        const bool last = i + 1 == report_.details.size();
        placeDetail(pass, report_.details[i],
                    last && report_.summary ? render(pass, *report_.summary, QString()).height : 0);
    }
    if (report_.summary)
        place(pass, *report_.summary, QString());
    finishPage(pass);
    return pass.page;
}

void ReportRun::placeDetail(Pass &pass, const DetailBand &detail, double trailing) const
{
    ConnectionWalk &walk = *walks_.at(detail.connection);
    int &row = rows_[detail.connection];
    row = 0;
    if (!walk.hasRow(0))
        return;
    if (detail.header) {
        // A header never stays alone at the foot of a page.
        place(pass, *detail.header, detail.connection, render(pass, detail.row, detail.connection).height);
    }
    pass.continuing.push_back(&detail);
    const double footer = detail.footer ? render(pass, *detail.footer, detail.connection).height : 0;
    for (; walk.hasRow(row); ++row) {
        // The last row keeps what follows the rows with it.
        const bool keepsTheEnd = detail.subDetails.empty() && !walk.hasRow(row + 1);
        place(pass, detail.row, detail.connection, keepsTheEnd ? footer + trailing : 0);
        for (const DetailBand &sub : detail.subDetails)
            placeDetail(pass, sub);
    }
    pass.continuing.pop_back();
    row = std::max(0, row - 1); // later bands read the last row printed
    if (detail.footer)
        place(pass, *detail.footer, detail.connection);
}

void ReportRun::place(Pass &pass, const Band &band, const QString &connection, double keepWith) const
{
    Rendered rendered = render(pass, band, connection);
    if (pass.y + rendered.height + keepWith > pass.bottom + 1e-9 && pass.y > pass.bodyTop + 1e-9) {
        finishPage(pass);
        startPage(pass);
        // Texts that show the page number change with the page.
        rendered = render(pass, band, connection);
    }
    draw(pass, band, rendered, pass.y);
    pass.y += rendered.height;
}

void ReportRun::startPage(Pass &pass) const
{
    ++pass.page;
    pass.sink.beginPage(pass.page);
    painterFont_ = nullptr;
    painterColor_ = QColor();
    const QSizeF page = pageSizeMm();
    const QMarginsF &margins = report_.page.margins;
    pass.y = margins.top();
    pass.bottom = page.height() - margins.bottom() - (report_.pageFooter ? report_.pageFooter->height : 0);
    if (report_.pageHeader) {
        const Rendered rendered = render(pass, *report_.pageHeader, QString());
        draw(pass, *report_.pageHeader, rendered, pass.y);
        pass.y += rendered.height;
    }
    // The rows go on under their column titles.
    for (const DetailBand *detail : pass.continuing) {
        if (detail->header) {
            const Rendered rendered = render(pass, *detail->header, detail->connection);
            draw(pass, *detail->header, rendered, pass.y);
            pass.y += rendered.height;
        }
    }
    pass.bodyTop = pass.y;
}

void ReportRun::finishPage(Pass &pass) const
{
    if (report_.pageFooter) {
        const Rendered rendered = render(pass, *report_.pageFooter, QString());
        const double top = pageSizeMm().height() - report_.page.margins.bottom() - report_.pageFooter->height;
        draw(pass, *report_.pageFooter, rendered, top);
    }
    for (int copy = 1; copy < pass.sink.copiesPerPage(); ++copy) {
        pass.sink.repeatPage(pass.page);
        painterFont_ = nullptr;
        painterColor_ = QColor();
        for (const Pass::Placed &placed : pass.placed)
            drawItems(*pass.sink.painter(), *placed.band, *placed.rendered, placed.top);
    }
    pass.placed.clear();
    pass.sink.endPage(pass.page);
}

ReportRun::Rendered ReportRun::render(const Pass &pass, const Band &band, const QString &connection) const
{
    Rendered rendered;
    const std::size_t count = band.items.size();
    rendered.height = band.height;
    rendered.items.resize(count);
    // Laying out only, the texts that do not grow are not needed.
    const bool drawing = pass.sink.painter() != nullptr;
    bool grown = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Item &item = band.items[i];
        Rendered::Placed &placed = rendered.items[i];
        placed.top = item.y;
        placed.height = item.height;
        if (!isTextual(item.kind) || (!drawing && !item.grow))
            continue;
        const QString text = itemText(pass, item, connection);
        if (text.isEmpty())
            continue;
        const Fitted fitted = fit(item, text);
        placed.text = fitted.text;
        placed.font = fitted.font;
        placed.flags = static_cast<int>(item.alignment) | (fitted.wrap ? Qt::TextWordWrap : 0)
            | (fitted.clip ? 0 : Qt::TextDontClip);
        if (item.grow && fitted.height > item.height + kSlackMm) {
            placed.height = fitted.height;
            grown = true;
        }
    }
    if (grown)
        pushDown(band, rendered);
    return rendered;
}

// A grown item moves down what lies wholly below it by as much as it grew,
// and stretches what spans it (its frame, a column's rule); items beside it
// stay. Shifts add up down the band.
void ReportRun::pushDown(const Band &band, Rendered &rendered) const
{
    struct Growth {
        double bottom; // where the item ended, as the band was drawn
        double shift;  // how far what lies below it moves
    };
    std::vector<Growth> growths;
    const auto shiftAt = [&growths](double y) {
        double shift = 0;
        for (const Growth &growth : growths) {
            if (growth.bottom <= y + kSlackMm)
                shift = std::max(shift, growth.shift);
        }
        return shift;
    };
    std::vector<std::size_t> grown;
    for (std::size_t i = 0; i < band.items.size(); ++i) {
        if (rendered.items[i].height > band.items[i].height)
            grown.push_back(i);
    }
    // From the top: an item's own shift comes from those above it.
    std::sort(grown.begin(), grown.end(), [&band](std::size_t a, std::size_t b) { return band.items[a].y < band.items[b].y; });
    for (const std::size_t i : grown) {
        const Item &item = band.items[i];
        growths.push_back({item.y + item.height, shiftAt(item.y) + rendered.items[i].height - item.height});
    }
    for (std::size_t i = 0; i < band.items.size(); ++i) {
        const Item &item = band.items[i];
        Rendered::Placed &placed = rendered.items[i];
        placed.top = item.y + shiftAt(item.y);
        if (placed.height > item.height) {
            rendered.height = std::max(rendered.height, placed.top + placed.height);
        } else {
            const double bottom = item.y + item.height;
            placed.height = bottom + shiftAt(bottom) - placed.top;
        }
    }
    rendered.height = std::max(rendered.height, band.height + shiftAt(band.height));
}

QString ReportRun::itemText(const Pass &pass, const Item &item, const QString &connection) const
{
    switch (item.kind) {
    case ItemKind::Text:
        return item.text;
    case ItemKind::Field: {
        auto found = resolved_.find(&item);
        if (found == resolved_.end()) {
            const QString name = item.connection.isEmpty() ? connection : item.connection;
            ConnectionWalk *walk = walks_.at(name).get();
            found = resolved_.emplace(&item, Resolved{walk, &walk->field(item.field), &rows_.at(name)}).first;
        }
        const Resolved &field = found->second;
        // Fixed-length columns and edit masks pad values with blanks.
        return field.walk->text(*field.field, *field.row, item.format).trimmed();
    }
    case ItemKind::PageNumber: {
        QString text = item.text;
        text.replace(QLatin1String("%p"), QString::number(pass.page));
        // The counting pass does not know the count yet: the widest it can be.
        text.replace(QLatin1String("%c"), pass.pageCount > 0 ? QString::number(pass.pageCount) : QString::number(pass.page));
        return text;
    }
    case ItemKind::Date:
        return db::formatDate(today_, item.text);
    case ItemKind::Variable: {
        const auto found = variables_.find(item.field);
        return found == variables_.end() ? QString() : found->second;
    }
    case ItemKind::Count: {
        ConnectionWalk &walk = *walks_.at(item.connection.isEmpty() ? connection : item.connection);
        QString text = item.text;
        return text.replace(QLatin1String("%n"), QString::number(walk.rowCount()));
    }
    default:
        return {};
    }
}

// The text at the item's size when it fits the box (across, and down
// unless the item grows); else at a smaller size, down to the item's floor;
// else cut there. Measured with the metrics the drawing uses, in layout
// units.
ReportRun::Fitted ReportRun::fit(const Item &item, const QString &text) const
{
    const double width = item.width * kUnitsPerMm + kSlackUnits;
    const double height = item.height * kUnitsPerMm + kSlackUnits;
    const int flags = static_cast<int>(item.alignment) | (item.wrap ? Qt::TextWordWrap : 0);
    const double floor = item.minSize > 0 ? std::min(item.minSize, item.font.size) : item.font.size;
    const bool oneParagraph = !text.contains(QLatin1Char('\n'));
    for (double size = item.font.size;; size -= 0.5) {
        const QFont &font = fontOf(item, size);
        const QFontMetricsF &metrics = metricsOf(font);
        // Most texts are one line that fits: no line breaking to measure.
        QSizeF needed;
        if (oneParagraph) {
            const double quick = advancesOf(font, text);
            needed = QSizeF(quick >= 0 && quick * kKerningSlack <= width ? quick : metrics.horizontalAdvance(text),
                            metrics.height());
        }
        if (!oneParagraph || (item.wrap && needed.width() > width))
            needed = metrics.boundingRect(QRectF(0, 0, item.width * kUnitsPerMm, 1e7), flags, text).size();
        if (needed.width() <= width && (item.grow || needed.height() <= height))
            return {text, &font, needed.height() / kUnitsPerMm, item.wrap, false};
        if (size - 0.5 < floor - 1e-9)
            return cut(item, font, text);
    }
}

// The sum of the characters' own advances: what a line takes before kerning
// narrows it, without shaping it (shaping every field twice, to measure and
// to draw, would slow long listings down by a third). -1 when a character
// is outside the table kept.
double ReportRun::advancesOf(const QFont &font, const QString &text) const
{
    std::vector<double> &advances = advances_[&font];
    if (advances.empty())
        advances.assign(256, -1);
    double width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= advances.size())
            return -1;
        double &advance = advances[c.unicode()];
        if (advance < 0)
            advance = metricsOf(font).horizontalAdvance(c);
        width += advance;
    }
    return width;
}

const QFontMetricsF &ReportRun::metricsOf(const QFont &font) const
{
    auto found = metrics_.find(&font);
    if (found == metrics_.end())
        found = metrics_.emplace(&font, QFontMetricsF(font)).first;
    return found->second;
}

// The text broken into the lines the box holds: at the width, inside a word
// longer than the width; the last line kept ends with "…" when some of the
// text is left out, and a line that does not wrap is cut with "…" at the
// width. Only a box lower than one line clips what it holds.
ReportRun::Fitted ReportRun::cut(const Item &item, const QFont &font, const QString &text) const
{
    const QFontMetricsF &metrics = metricsOf(font);
    const double width = item.width * kUnitsPerMm;
    QStringList lines;
    std::vector<qsizetype> starts; // of each line in the text
    qsizetype offset = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (!item.wrap || paragraph.isEmpty()) {
            lines.append(paragraph);
            starts.push_back(offset);
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
                starts.push_back(offset + line.textStart());
            }
            layout.endLayout();
        }
        offset += paragraph.size() + 1;
    }
    qsizetype keep = lines.size();
    if (!item.grow) {
        const auto fitting = static_cast<qsizetype>((item.height * kUnitsPerMm + kSlackUnits + metrics.leading())
                                                    / metrics.lineSpacing());
        keep = std::clamp<qsizetype>(fitting, 1, lines.size());
    }
    if (keep < lines.size()) {
        lines.resize(keep);
        lines.back() = text.mid(starts[keep - 1]).simplified() + QChar(0x2026);
    }
    for (QString &line : lines) {
        if (metrics.horizontalAdvance(line) > width)
            line = metrics.elidedText(line, Qt::ElideRight, width);
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    const double height = metrics.boundingRect(QRectF(0, 0, width, 1e7), static_cast<int>(item.alignment), joined).height()
        / kUnitsPerMm;
    return {joined, &font, height, false, !item.grow && height > item.height + kSlackMm};
}

const QFont &ReportRun::fontOf(const Item &item, double size) const
{
    const bool own = size <= 0 || size == item.font.size;
    if (own) {
        const auto found = fonts_.find(&item);
        if (found != fonts_.end())
            return found->second;
    } else {
        const auto found = shrunkFonts_.find({&item, qRound(size * 2)});
        if (found != shrunkFonts_.end())
            return found->second;
    }
    QFont font(item.font.family);
    // Pixels in layout units: the same size on every device.
    font.setPixelSize(std::max(1, qRound((own ? item.font.size : size) * kLayoutDpi / 72.0)));
    font.setBold(item.font.bold);
    font.setItalic(item.font.italic);
    font.setUnderline(item.font.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (own)
        return fonts_.emplace(&item, font).first->second;
    return shrunkFonts_.emplace(std::make_pair(&item, qRound(size * 2)), font).first->second;
}

void ReportRun::draw(Pass &pass, const Band &band, const Rendered &rendered, double top) const
{
    if (observer_) {
        const double left = report_.page.margins.left();
        for (std::size_t i = 0; i < band.items.size(); ++i) {
            const Item &item = band.items[i];
            const Rendered::Placed &placed = rendered.items[i];
            observer_(pass.page, item, QRectF(left + item.x, top + placed.top, item.width, placed.height));
        }
    }
    QPainter *painter = pass.sink.painter();
    if (!painter)
        return;
    if (pass.sink.copiesPerPage() > 1)
        pass.placed.push_back({&band, std::make_shared<const Rendered>(rendered), top});
    drawItems(*painter, band, rendered, top);
}

void ReportRun::drawItems(QPainter &painterRef, const Band &band, const Rendered &rendered, double top) const
{
    QPainter *painter = &painterRef;
    const double left = report_.page.margins.left();
    for (std::size_t i = 0; i < band.items.size(); ++i) {
        const Item &item = band.items[i];
        const Rendered::Placed &placed = rendered.items[i];
        const QRectF rect = unitsRect(left + item.x, top + placed.top, item.width, placed.height);
        switch (item.kind) {
        case ItemKind::Text:
        case ItemKind::Field:
        case ItemKind::PageNumber:
        case ItemKind::Date:
        case ItemKind::Variable:
        case ItemKind::Count: {
            const QString &text = placed.text;
            if (text.isEmpty())
                break;
            const QFont *font = placed.font;
            if (painterFont_ != font) {
                painter->setFont(*font);
                painterFont_ = font;
            }
            if (painterColor_ != item.color) {
                painter->setPen(item.color);
                painterColor_ = item.color;
            }
            painter->drawText(rect, placed.flags, text);
            break;
        }
        case ItemKind::Line:
            painter->setPen(QPen(item.color, item.thickness * kUnitsPerMm));
            painterColor_ = QColor(); // the text pen must be set again
            painter->drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ItemKind::Box:
            if (item.fill.isValid())
                painter->fillRect(rect, item.fill);
            if (item.thickness > 0) {
                painter->setPen(QPen(item.color, item.thickness * kUnitsPerMm));
                painterColor_ = QColor();
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(rect);
            }
            break;
        case ItemKind::Image: {
            auto found = images_.find(item.source);
            if (found == images_.end()) {
                QImage image(item.source);
                if (image.isNull())
                    throw platform::Error(
                        QStringLiteral("No se puede leer la imagen %1 (línea %2)").arg(item.source).arg(item.line));
                found = images_.emplace(item.source, image).first;
            }
            const QImage &image = found->second;
            QSizeF size = image.size();
            size.scale(rect.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRectF(rect.topLeft(), size), image);
            break;
        }
        }
    }
}

} // namespace report
