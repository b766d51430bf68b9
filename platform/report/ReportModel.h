#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <optional>
#include <vector>

// A report project as the engine holds it once its file is loaded: reports
// made of page settings and bands of items. Positions and sizes are in
// millimetres, from the top left corner of the band; the format of the file
// is described in reports/README.md.
namespace report {

struct FontSpec {
    QString family = QStringLiteral("Liberation Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class ItemKind { Text, Field, Line, Box, Image, PageNumber, Date, Variable, Count };

struct Item {
    ItemKind kind = ItemKind::Text;
    int line = 0; // in the project file, for messages
    double x = 0, y = 0, width = 0, height = 0;
    QString text;       // static text; for pageNumber, date and count, the pattern
    QString field;      // a data field: the field name in the band's connection; a variable: its name
    QString connection; // a data field or a count of another connection than the band's
    QString format;     // display format; empty: the field's own
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;  // words wrap at the item's width
    // The item grows downwards to hold its text; what lies below it in its
    // band moves down as much, and the boxes around it stretch.
    bool grow = false;
    double minSize = 0; // points the font may shrink to so the text fits its box; 0: it keeps its size
    FontSpec font;
    QColor color = Qt::black;
    QColor fill;        // boxes: invalid means no fill
    double thickness = 0.2; // lines and box borders, mm
    QString source;     // images: the file, resolved against the project's folder
};

struct Band {
    double height = 0;
    std::vector<Item> items;
};

// A band printed once for each row of a data connection, with an optional
// header (printed before the first row and again at the top of every page the
// rows continue on) and footer (after the last row), and sub-detail bands
// printed in full after each row.
struct DetailBand {
    QString connection;
    Band row;
    std::optional<Band> header;
    std::optional<Band> footer;
    std::vector<DetailBand> subDetails;
};

struct PageSettings {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // left, top, right, bottom, mm
};

struct Report {
    QString name;     // the component name
    QString fullName; // the name users read
    PageSettings page;
    std::optional<Band> pageHeader; // at the top of every page
    std::optional<Band> title;      // once, before the details
    std::vector<DetailBand> details; // one after the other
    std::optional<Band> summary;    // once, after the details
    std::optional<Band> pageFooter; // at the foot of every page
};

struct Project {
    QString fileName;
    std::vector<Report> reports;
};

// The report a name selects: the reports in their order, each compared
// without regard to case first by its full name and then by its component
// name; the first match. Null when none matches.
const Report *findReport(const Project &project, const QString &name);

} // namespace report
