/*
 * Turns the XML of a report project into a Project in one forward pass. loadProject opens the file
 * and runs a Parser whose methods descend with the elements: project, report, band or detail,
 * item. They share one stream reader, and each method starts on its element's start tag, reads the
 * attributes there, and leaves the reader on the matching end tag, so that the caller's nextChild
 * finds the next sibling. The first fault stops the parse as a ParseFault, which loadProject turns
 * into the error its callers see.
 */
#include "platform/report/ProjectFile.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <set>

namespace report {

namespace {

// A fault of the file's content, at a line; turned into the message that
// names the file by loadProject.
struct ParseFault {
    // Where the reader stood when the fault was noticed, counted from 1.
    qint64 line;
    QString what;
};

// Keeps a reference to the reader, which must outlive it, and the project's folder, against which
// image paths are resolved. An instance serves for one parse, since the reader cannot go back.
class Parser {
public:
    Parser(QXmlStreamReader &xml, QDir folder) : xml_(xml), folder_(std::move(folder)) {}

    Project parse()
    {
        Project project;
        // False without an XML error means the document ended with no element; malformed XML has
        // already been reported inside nextElement.
        if (!nextElement())
            fail(QStringLiteral("el archivo no contiene ningún proyecto"));
        if (xml_.name() != u"project")
            fail(QStringLiteral("se esperaba <project> y se encontró <%1>").arg(xml_.name()));
        // An empty set: <project> takes no attributes.
        allow({});
        while (nextChild())
            project.reports.push_back(parseReport());
        return project;
    }

    // Marked noreturn so that callers such as flag can end on it without returning a value.
    [[noreturn]] void fail(const QString &what) const { throw ParseFault{xml_.lineNumber(), what}; }

private:
    // The next start element below the current one; false at its end.
    bool nextChild()
    {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !xml_.isWhitespace())
                fail(QStringLiteral("texto fuera de lugar: «%1»").arg(xml_.text().trimmed()));
        }
        // A syntax error or a truncated file also ends the loop, because atEnd turns true on an
        // error; it must not pass for the end of the element.
        if (xml_.hasError())
            fail(xml_.errorString());
        return false;
    }

    // Finds the root: unlike nextChild it skips whatever precedes the first start tag, such as the
    // XML declaration and comments.
    bool nextElement()
    {
        while (!xml_.atEnd()) {
            if (xml_.readNext() == QXmlStreamReader::StartElement)
                return true;
        }
        if (xml_.hasError())
            fail(xml_.errorString());
        return false;
    }

    // Refuses an attribute the element does not take: a typing mistake
    // would otherwise be silently ignored.
    void allow(std::set<QString> names) const
    {
        for (const auto &attribute : xml_.attributes()) {
            if (!names.count(attribute.name().toString()))
                fail(QStringLiteral("atributo desconocido «%1» en <%2>").arg(attribute.name(), xml_.name()));
        }
    }

    // The fallback stands in for an absent attribute only; one written as empty gives an empty
    // string.
    QString text(const char *name, const QString &fallback = {}) const
    {
        const auto attributes = xml_.attributes();
        const QString key = QLatin1String(name);
        return attributes.hasAttribute(key) ? attributes.value(key).toString() : fallback;
    }

    // Checks presence, not content: an attribute written as empty passes.
    QString required(const char *name) const
    {
        if (!xml_.attributes().hasAttribute(QLatin1String(name)))
            fail(QStringLiteral("falta el atributo «%1» en <%2>").arg(QLatin1String(name), xml_.name()));
        return text(name);
    }

    // The fallback is returned unchecked, so a caller can pass a value the file cannot contain,
    // such as -1, to detect absence. The decimal sign is a point whatever the user's locale:
    // "12.5" is read, "12,5" is refused.
    double number(const char *name, double fallback) const
    {
        if (!xml_.attributes().hasAttribute(QLatin1String(name)))
            return fallback;
        bool ok = false;
        const double value = text(name).trimmed().toDouble(&ok);
        if (!ok || value < 0)
            fail(QStringLiteral("el atributo «%1» de <%2> no es un número válido: «%3»")
                     .arg(QLatin1String(name), xml_.name(), text(name)));
        return value;
    }

    // An absent attribute counts as false. The comparison is exact, so "True" or "1" is refused.
    bool flag(const char *name) const
    {
        const QString value = text(name, QStringLiteral("false"));
        if (value == u"true")
            return true;
        if (value == u"false")
            return false;
        fail(QStringLiteral("el atributo «%1» debe ser true o false: «%2»").arg(QLatin1String(name), value));
    }

    // The fallback may be an invalid colour, which is how a box without a fill is expressed; a
    // colour that is written must be valid.
    QColor color(const char *name, const QColor &fallback) const
    {
        if (!xml_.attributes().hasAttribute(QLatin1String(name)))
            return fallback;
        const QColor value = QColor::fromString(text(name));
        if (!value.isValid())
            fail(QStringLiteral("color no válido en «%1»: «%2»").arg(QLatin1String(name), text(name)));
        return value;
    }

    Report parseReport()
    {
        if (xml_.name() != u"report")
            fail(QStringLiteral("se esperaba <report> y se encontró <%1>").arg(xml_.name()));
        allow({QStringLiteral("name"), QStringLiteral("fullName")});
        Report report;
        report.name = required("name");
        // Read after the name, which stands in when no full name is given.
        report.fullName = text("fullName", report.name);
        // Bands may come in any order. Details add up in the order of the file, while a repeated
        // band of another kind replaces the earlier one.
        while (nextChild()) {
            const auto name = xml_.name();
            if (name == u"page")
                report.page = parsePage();
            else if (name == u"pageHeader")
                report.pageHeader = parseBand();
            else if (name == u"title")
                report.title = parseBand();
            else if (name == u"detail")
                report.details.push_back(parseDetail());
            else if (name == u"summary")
                report.summary = parseBand();
            else if (name == u"pageFooter")
                report.pageFooter = parseBand();
            else
                fail(QStringLiteral("banda desconocida <%1>").arg(name));
        }
        return report;
    }

    PageSettings parsePage()
    {
        allow({QStringLiteral("size"), QStringLiteral("orientation"), QStringLiteral("left"), QStringLiteral("top"),
               QStringLiteral("right"), QStringLiteral("bottom")});
        PageSettings page;
        // Upper case to match the table, so "a4" and "Letter" are accepted; the orientation below
        // is compared as written.
        const QString size = text("size", QStringLiteral("A4")).toUpper();
        static const std::pair<const char *, QPageSize::PageSizeId> sizes[] = {
            {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"A3", QPageSize::A3},
            {"LETTER", QPageSize::Letter}, {"LEGAL", QPageSize::Legal}};
        bool known = false;
        for (const auto &[sizeName, id] : sizes) {
            if (size == QLatin1String(sizeName)) {
                page.size = id;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("tamaño de página desconocido: «%1»").arg(size));
        const QString orientation = text("orientation", QStringLiteral("portrait"));
        if (orientation == u"landscape")
            page.orientation = QPageLayout::Landscape;
        else if (orientation != u"portrait")
            fail(QStringLiteral("orientación desconocida: «%1»").arg(orientation));
        // Margins are in millimetres, in the order QMarginsF takes: left, top, right, bottom. A
        // side left out gets 10.
        page.margins = QMarginsF(number("left", 10), number("top", 10), number("right", 10), number("bottom", 10));
        // Besides refusing children, this call moves the reader to the end tag of <page>, which
        // parseReport's loop depends on.
        if (nextChild())
            fail(QStringLiteral("<page> no admite elementos dentro"));
        return page;
    }

    Band parseBand()
    {
        allow({QStringLiteral("height")});
        Band band;
        // number refuses negative values in the file, so -1 can only mean the attribute is absent.
        // A height of 0 is accepted.
        band.height = number("height", -1);
        if (band.height < 0)
            fail(QStringLiteral("falta el atributo «height» en <%1>").arg(xml_.name()));
        while (nextChild())
            band.items.push_back(parseItem());
        return band;
    }

    // Calls itself for a nested <detail>, so sub-details can go to any depth. The items of the row
    // stand directly inside the element, beside its header, footer and sub-details.
    DetailBand parseDetail()
    {
        allow({QStringLiteral("connection"), QStringLiteral("height")});
        DetailBand detail;
        detail.connection = required("connection");
        detail.row.height = number("height", -1);
        if (detail.row.height < 0)
            fail(QStringLiteral("falta el atributo «height» en <detail>"));
        while (nextChild()) {
            const auto name = xml_.name();
            if (name == u"header")
                detail.header = parseBand();
            else if (name == u"footer")
                detail.footer = parseBand();
            else if (name == u"detail")
                detail.subDetails.push_back(parseDetail());
            else
                detail.row.items.push_back(parseItem());
        }
        return detail;
    }

    // Works in a fixed order: the kind from the element's name, the attributes that kind allows,
    // their values, and last the content, since reading the content moves the reader off the start
    // tag.
    Item parseItem()
    {
        static const std::pair<const char *, ItemKind> kinds[] = {
            {"text", ItemKind::Text}, {"field", ItemKind::Field}, {"line", ItemKind::Line},
            {"box", ItemKind::Box}, {"image", ItemKind::Image}, {"pageNumber", ItemKind::PageNumber},
            {"date", ItemKind::Date}, {"variable", ItemKind::Variable}, {"count", ItemKind::Count}};
        Item item;
        // Taken now because reading the text of a <text> element can carry the reader several
        // lines further.
        item.line = static_cast<int>(xml_.lineNumber());
        bool known = false;
        for (const auto &[kindName, kind] : kinds) {
            if (xml_.name() == QLatin1String(kindName)) {
                item.kind = kind;
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("elemento desconocido <%1>").arg(xml_.name()));

        // The allowed set grows with the kind. A <date> ends up with these five, the eight of
        // textual items and format; "fill" on a <line> is refused because only a box adds it.
        std::set<QString> attributes{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                                     QStringLiteral("height"), QStringLiteral("color")};
        const bool textual = item.kind == ItemKind::Text || item.kind == ItemKind::Field
            || item.kind == ItemKind::PageNumber || item.kind == ItemKind::Date || item.kind == ItemKind::Variable
            || item.kind == ItemKind::Count;
        if (textual)
            attributes.insert({QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("style"),
                               QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
                               QStringLiteral("grow"), QStringLiteral("minSize")});
        if (item.kind == ItemKind::Field)
            attributes.insert({QStringLiteral("name"), QStringLiteral("connection"), QStringLiteral("format")});
        if (item.kind == ItemKind::PageNumber || item.kind == ItemKind::Date)
            attributes.insert(QStringLiteral("format"));
        if (item.kind == ItemKind::Variable)
            attributes.insert(QStringLiteral("name"));
        if (item.kind == ItemKind::Count)
            attributes.insert({QStringLiteral("connection"), QStringLiteral("format")});
        if (item.kind == ItemKind::Line || item.kind == ItemKind::Box)
            attributes.insert(QStringLiteral("thickness"));
        if (item.kind == ItemKind::Box)
            attributes.insert(QStringLiteral("fill"));
        if (item.kind == ItemKind::Image)
            attributes.insert(QStringLiteral("src"));
        allow(attributes);

        item.x = number("x", 0);
        item.y = number("y", 0);
        item.width = number("width", 0);
        item.height = number("height", 0);
        item.color = color("color", Qt::black);
        // Comes before the switch but does not touch item.text, which the switch or the element's
        // content fills in.
        if (textual)
            parseText(item);
        switch (item.kind) {
        case ItemKind::Field:
            item.field = required("name");
            item.connection = text("connection");
            // Stays empty when absent, which leaves the field its own format. The page number,
            // date and count keep their pattern in item.text instead, with a default.
            item.format = text("format");
            break;
        case ItemKind::PageNumber:
            item.text = text("format", QStringLiteral("%p"));
            break;
        case ItemKind::Date:
            item.text = text("format", QStringLiteral("dd/mm/yyyy"));
            break;
        case ItemKind::Variable:
            item.field = required("name");
            break;
        case ItemKind::Count:
            item.connection = text("connection");
            item.text = text("format", QStringLiteral("%n"));
            break;
        case ItemKind::Line:
        case ItemKind::Box:
            item.thickness = number("thickness", 0.2);
            // Shared with lines, for which allow has already refused "fill"; they get the invalid
            // colour.
            item.fill = color("fill", QColor());
            break;
        case ItemKind::Image:
            // A relative path is taken from the project's folder, not the working directory:
            // "logo.png" beside /data/project.rav becomes /data/logo.png. An absolute path is
            // kept. Whether the file exists is not checked here.
            item.source = folder_.absoluteFilePath(required("src"));
            break;
        case ItemKind::Text:
            break;
        }
        if (item.kind == ItemKind::Text) {
            // Reads up to the end tag, as the nextChild branch does for the other kinds. The text
            // is kept untrimmed, line breaks and indentation included.
            item.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml_.hasError())
                fail(QStringLiteral("<text> solo admite texto dentro"));
        } else if (nextChild()) {
            fail(QStringLiteral("<%1> no admite elementos dentro").arg(xml_.name()));
        }
        return item;
    }

    // The item's initial font supplies the defaults, so an item with no font attributes prints at
    // 10 points.
    void parseText(Item &item) const
    {
        item.font.family = text("font", item.font.family);
        item.font.size = number("size", item.font.size);
        // Negative sizes were refused by number, so this catches zero.
        if (item.font.size <= 0)
            fail(QStringLiteral("el tamaño de letra debe ser mayor que cero"));
        item.minSize = number("minSize", 0);
        // With size 8, a minSize of 9 is refused and one of 8 is accepted. The default 0 always
        // passes, and means no shrinking.
        if (item.minSize > item.font.size)
            fail(QStringLiteral("el tamaño mínimo de letra (%1) es mayor que el tamaño (%2)")
                     .arg(item.minSize)
                     .arg(item.font.size));
        // A list separated by spaces, in any order: "bold italic" sets both flags. Extra spaces
        // are skipped, and an absent attribute gives no styles.
        for (const QString &style : text("style").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (style == u"bold")
                item.font.bold = true;
            else if (style == u"italic")
                item.font.italic = true;
            else if (style == u"underline")
                item.font.underline = true;
            else
                fail(QStringLiteral("estilo de letra desconocido: «%1»").arg(style));
        }
        Qt::Alignment horizontal = Qt::AlignLeft;
        const QString align = text("align", QStringLiteral("left"));
        if (align == u"center")
            horizontal = Qt::AlignHCenter;
        else if (align == u"right")
            horizontal = Qt::AlignRight;
        else if (align == u"justify")
            horizontal = Qt::AlignJustify;
        else if (align != u"left")
            fail(QStringLiteral("alineación desconocida: «%1»").arg(align));
        Qt::Alignment vertical = Qt::AlignTop;
        const QString valign = text("valign", QStringLiteral("top"));
        if (valign == u"middle")
            vertical = Qt::AlignVCenter;
        else if (valign == u"bottom")
            vertical = Qt::AlignBottom;
        else if (valign != u"top")
            fail(QStringLiteral("alineación vertical desconocida: «%1»").arg(valign));
        // One horizontal and one vertical flag joined: align "right" with valign "middle" gives
        // AlignRight | AlignVCenter.
        item.alignment = horizontal | vertical;
        item.wrap = flag("wrap");
        item.grow = flag("grow");
    }

    QXmlStreamReader &xml_;
    QDir folder_;
};

} // namespace

Project loadProject(const QString &fileName)
{
    QFile file(fileName);
    // Tested apart from open so that a wrong path gets its own message instead of a general read
    // failure.
    if (!file.exists())
        throw platform::Error(QStringLiteral("No existe el proyecto de informes %1").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("No se puede leer el proyecto de informes %1: %2").arg(fileName, file.errorString()));
    // The reader uses the file and the parser uses the reader, so they are declared in this order
    // and destroyed in reverse.
    QXmlStreamReader xml(&file);
    Parser parser(xml, QFileInfo(fileName).absoluteDir());
    try {
        Project project = parser.parse();
        project.fileName = fileName;
        return project;
    } catch (const ParseFault &fault) {
        // The parser knows the line but not the file name, so the two are joined here. ParseFault
        // never leaves this source file.
        throw platform::Error(QStringLiteral("El proyecto de informes %1 no es válido, línea %2: %3")
                                  .arg(fileName)
                                  .arg(fault.line)
                                  .arg(fault.what));
    }
}

} // namespace report
