#include "platform/report/ReportRun.h"

#include "platform/Error.h"
#include "platform/db/DisplayFormat.h"
#include "platform/report/DataConnection.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace report {

namespace {

QRectF unitsRect(double x, double y, double width, double height)
{
    return {x * kUnitsPerMm, y * kUnitsPerMm, width * kUnitsPerMm, height * kUnitsPerMm};
}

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
    std::vector<QString> texts;   // per item; empty for items without text
    std::vector<double> heights;  // per item, mm, grown where the item grows
    double height = 0;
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
    for (const DetailBand &detail : report_.details)
        placeDetail(pass, detail);
    if (report_.summary)
        place(pass, *report_.summary, QString());
    finishPage(pass);
    return pass.page;
}

void ReportRun::placeDetail(Pass &pass, const DetailBand &detail) const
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
    for (; walk.hasRow(row); ++row) {
        place(pass, detail.row, detail.connection);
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
    rendered.height = band.height;
    rendered.texts.resize(band.items.size());
    rendered.heights.resize(band.items.size());
    // Laying out only, the texts that do not grow are not needed.
    const bool drawing = pass.sink.painter() != nullptr;
    for (std::size_t i = 0; i < band.items.size(); ++i) {
        const Item &item = band.items[i];
        rendered.heights[i] = item.height;
        if (!isTextual(item.kind) || (!drawing && !item.grow))
            continue;
        rendered.texts[i] = itemText(pass, item, connection);
        if (item.grow) {
            rendered.heights[i] = std::max(item.height, measure(item, rendered.texts[i]));
            rendered.height = std::max(rendered.height, item.y + rendered.heights[i]);
        }
    }
    return rendered;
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
            const ConnectionWalk *walk = walks_.at(name).get();
            found = resolved_.emplace(&item, Resolved{walk, &walk->field(item.field), &rows_.at(name)}).first;
        }
        const Resolved &field = found->second;
        return field.walk->text(*field.field, *field.row, item.format);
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

int ReportRun::textFlags(const Item &item) const
{
    return static_cast<int>(item.alignment) | (item.wrap ? Qt::TextWordWrap : 0);
}

// The height, in mm, the text takes at the item's width: the same metrics
// the drawing uses, in layout units.
double ReportRun::measure(const Item &item, const QString &text) const
{
    if (text.isEmpty())
        return item.height;
    const QFontMetricsF metrics(fontOf(item));
    const QRectF bounds = metrics.boundingRect(unitsRect(0, 0, item.width, 1e5), textFlags(item), text);
    return bounds.height() / kUnitsPerMm;
}

const QFont &ReportRun::fontOf(const Item &item) const
{
    auto found = fonts_.find(&item);
    if (found != fonts_.end())
        return found->second;
    QFont font(item.font.family);
    // Pixels in layout units: the same size on every device.
    font.setPixelSize(std::max(1, qRound(item.font.size * kLayoutDpi / 72.0)));
    font.setBold(item.font.bold);
    font.setItalic(item.font.italic);
    font.setUnderline(item.font.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return fonts_.emplace(&item, font).first->second;
}

void ReportRun::draw(Pass &pass, const Band &band, const Rendered &rendered, double top) const
{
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
        const QRectF rect = unitsRect(left + item.x, top + item.y, item.width, rendered.heights[i]);
        switch (item.kind) {
        case ItemKind::Text:
        case ItemKind::Field:
        case ItemKind::PageNumber:
        case ItemKind::Date:
        case ItemKind::Variable:
        case ItemKind::Count: {
            const QString &text = rendered.texts[i];
            if (text.isEmpty())
                break;
            const QFont &font = fontOf(item);
            if (painterFont_ != &font) {
                painter->setFont(font);
                painterFont_ = &font;
            }
            if (painterColor_ != item.color) {
                painter->setPen(item.color);
                painterColor_ = item.color;
            }
            // Only wrapped text that does not grow is cut at the item's foot.
            const bool clip = item.wrap && !item.grow;
            painter->drawText(rect, textFlags(item) | (clip ? 0 : Qt::TextDontClip), text);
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
