/*
 * Adds author, subject and subset font names to a finished PDF by appending to it, leaving its
 * existing bytes as they are. Reader finds the objects through the cross-reference table, and
 * completeArchivalPdf() builds new versions of some of them in a map keyed by object number. Only
 * when all are ready does it write them in one piece, followed by a new table and trailer, so a
 * structure it does not recognise is reported before anything is written. Functions that return a
 * QString give the reason of a failure, or an empty string on success.
 */
#include "platform/report/ArchivalPdf.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <map>

namespace report {

namespace {

// The last bytes hold startxref and its offset.
constexpr qint64 kTailBytes = 1024;
// An object's dictionary (fonts, the catalog, the information) fits in this;
// a font program's stream that follows is not read.
constexpr qint64 kDictionaryBytes = 64 * 1024;

// A failed seek gives no bytes, which callers notice when the keyword they look for is absent.
QByteArray readAt(QFile &file, qint64 at, qint64 length)
{
    return file.seek(at) ? file.read(length) : QByteArray();
}

// A text string as the PDF's own are written: UTF-16BE with its mark, in hex.
QByteArray pdfText(const QString &text)
{
    QByteArray utf16("\xfe\xff", 2);
    // A QChar is one UTF-16 unit, so a character outside the basic plane comes as its two
    // surrogates, just as UTF-16BE wants. "Ñ" alone gives the bytes FE FF 00 D1.
    for (const QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xff));
    }
    return '<' + utf16.toHex() + '>';
}

QByteArray xmlText(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// The number of an indirect reference "/Key n 0 R" in a dictionary; -1.
int reference(const QByteArray &dictionary, const char *key)
{
    // Only generation 0 is recognised, and the number must follow the key directly: "/Root 12 0 R"
    // gives 12.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s+0\\s+R"));
    const qsizetype at = dictionary.indexOf(key);
    if (at < 0)
        return -1;
    const auto match = pattern.match(QString::fromLatin1(dictionary.mid(at + qstrlen(key), 32)));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Reads a PDF with a classic cross-reference table, using only the section that the last startxref
// points to. load() must succeed before the other methods are used, and the file must outlive the
// reader.
class Reader {
public:
    explicit Reader(QFile &file) : file_(file) {}

    QString load()
    {
        const qint64 size = file_.size();
        // A file shorter than the tail is read from its start.
        const QByteArray tail = readAt(file_, std::max<qint64>(0, size - kTailBytes), kTailBytes);
        const qsizetype startxref = tail.lastIndexOf("startxref");
        if (startxref < 0)
            return QStringLiteral("falta startxref");
        // Skips the nine letters of the keyword and takes the first line after it. Text that is
        // not a number gives 0, where the test for "xref" below then fails.
        xref_ = tail.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
        const QByteArray table = readAt(file_, xref_, size - xref_);
        // A cross-reference stream begins with an object header instead and is refused here.
        if (!table.startsWith("xref"))
            return QStringLiteral("la tabla de referencias cruzadas no es la esperada");
        QList<QByteArray> lines = table.split('\n');
        qsizetype line = 1;
        // Each section has a header with its first object number and its count. "0 3" is followed
        // by the entries of objects 0, 1 and 2, so the next header is 4 lines further on.
        while (line < lines.size() && !lines[line].startsWith("trailer")) {
            const QList<QByteArray> header = lines[line].trimmed().split(' ');
            if (header.size() != 2)
                return QStringLiteral("la tabla de referencias cruzadas no es la esperada");
            const int first = header[0].toInt();
            const int count = header[1].toInt();
            for (int i = 0; i < count && line + 1 + i < lines.size(); ++i) {
                const QList<QByteArray> entry = lines[line + 1 + i].trimmed().split(' ');
                // Entries marked "f" are free numbers without an object and are left out.
                if (entry.size() == 3 && entry[2] == "n")
                    offsets_[first + i] = entry[0].toLongLong();
            }
            line += 1 + count;
        }
        const qsizetype trailer = table.indexOf("trailer");
        if (trailer < 0)
            return QStringLiteral("falta el trailer");
        trailer_ = table.mid(trailer, table.indexOf(">>", trailer) + 2 - trailer);
        root_ = reference(trailer_, "/Root");
        info_ = reference(trailer_, "/Info");
        static const QRegularExpression sizePattern(QStringLiteral("/Size\\s+(\\d+)"));
        size_ = sizePattern.match(QString::fromLatin1(trailer_)).captured(1).toInt();
        static const QRegularExpression idPattern(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
        // Kept as the whole "/ID [...]" text, because the new trailer repeats it unchanged.
        id_ = idPattern.match(QString::fromLatin1(trailer_)).captured(0).toLatin1();
        if (root_ < 0 || info_ < 0 || size_ <= 0 || id_.isEmpty())
            return QStringLiteral("el trailer no es el esperado");
        return {};
    }

    // The object's text from "n 0 obj" on: its dictionary, and its stream
    // when `whole`.
    QByteArray object(int number, bool whole = false)
    {
        // An unknown number, including the -1 of reference(), gives an empty text, so lookups can
        // be chained and tested at the end.
        if (!offsets_.contains(number))
            return {};
        const qint64 at = offsets_.value(number);
        QByteArray text = readAt(file_, at, whole ? file_.size() - at : kDictionaryBytes);
        const qsizetype end = text.indexOf("endobj");
        if (end >= 0)
            text.truncate(end);
        if (!whole) {
            const qsizetype stream = text.indexOf("stream");
            if (stream >= 0)
                text.truncate(stream);
        }
        return text;
    }

    // The dictionary of an object: from its first "<<" to the matching ">>".
    QByteArray dictionary(int number)
    {
        const QByteArray text = object(number);
        const qsizetype start = text.indexOf("<<");
        if (start < 0)
            return {};
        // Nested dictionaries are counted: in "<< /A << /B 1 >> >>" the depth goes 1, 2, 1, 0, and
        // the text ends at the last pair. Stepping over the second character keeps ">>>>" as two
        // closings.
        int depth = 0;
        for (qsizetype i = start; i + 1 < text.size(); ++i) {
            if (text[i] == '<' && text[i + 1] == '<') {
                ++depth;
                ++i;
            } else if (text[i] == '>' && text[i + 1] == '>') {
                if (--depth == 0)
                    return text.mid(start, i + 2 - start);
                ++i;
            }
        }
        return {};
    }

    QList<int> numbers() const { return offsets_.keys(); }
    int root() const { return root_; }
    int info() const { return info_; }
    int size() const { return size_; }
    const QByteArray &id() const { return id_; }
    qint64 xref() const { return xref_; }

private:
    QFile &file_;
    QMap<int, qint64> offsets_;
    QByteArray trailer_;
    QByteArray id_;
    qint64 xref_ = -1;
    int root_ = -1;
    int info_ = -1;
    int size_ = 0;
};

// "/BaseFont /Name" of a font dictionary, the name alone.
QByteArray baseFont(const QByteArray &dictionary)
{
    static const QRegularExpression pattern(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
    return pattern.match(QString::fromLatin1(dictionary)).captured(1).toLatin1();
}

// Gives an empty name when there is no descriptor, which isSubsetTag() then rejects.
QByteArray fontName(const QByteArray &descriptor)
{
    static const QRegularExpression pattern(QStringLiteral("/FontName\\s*/([^\\s/<>\\[\\]()]+)"));
    return pattern.match(QString::fromLatin1(descriptor)).captured(1).toLatin1();
}

// Six capitals, a plus sign and at least one more character: "ABCDEF+Sans" passes, "Sans" does
// not.
bool isSubsetTag(const QByteArray &name)
{
    if (name.size() < 8 || name[6] != '+')
        return false;
    for (int i = 0; i < 6; ++i) {
        if (name[i] < 'A' || name[i] > 'Z')
            return false;
    }
    return true;
}

// The dictionary must contain /BaseFont, which the callers check beforehand.
QByteArray withBaseFont(const QByteArray &dictionary, const QByteArray &name)
{
    QByteArray changed = dictionary;
    const qsizetype at = changed.indexOf("/BaseFont");
    // Starts after the nine characters of the key, so this finds the slash of the name itself. The
    // name runs to the next delimiter: "/BaseFont /Sans /Encoding" has only "Sans" replaced.
    const qsizetype start = changed.indexOf('/', at + 9);
    qsizetype end = start + 1;
    while (end < changed.size() && !QByteArray(" \t\r\n/<>[]()").contains(changed[end]))
        ++end;
    return changed.replace(start + 1, end - start - 1, name);
}

// The XMP packet with dc:creator and dc:description beside dc:title.
QByteArray completedXmp(const QByteArray &xmp, const DocumentProperties &properties)
{
    const QByteArray after = "</dc:title>";
    const qsizetype at = xmp.indexOf(after);
    // Without a title there is no known place to insert; the empty result makes the caller stop.
    if (at < 0)
        return {};
    QByteArray added;
    if (!properties.author.isEmpty())
        added += "\n      <dc:creator>\n        <rdf:Seq>\n          <rdf:li>" + xmlText(properties.author) +
                 "</rdf:li>\n        </rdf:Seq>\n      </dc:creator>";
    if (!properties.subject.isEmpty())
        added += "\n      <dc:description>\n        <rdf:Alt>\n          <rdf:li xml:lang=\"x-default\">" +
                 xmlText(properties.subject) + "</rdf:li>\n        </rdf:Alt>\n      </dc:description>";
    return QByteArray(xmp).insert(at + after.size(), added);
}

} // namespace

QString completeArchivalPdf(QFile &file, const DocumentProperties &properties)
{
    Reader pdf(file);
    const QString loaded = pdf.load();
    if (!loaded.isEmpty())
        return loaded;
    // Object number to new body, without the "obj" and "endobj" lines. Being ordered, it also
    // writes the objects in rising order.
    std::map<int, QByteArray> changed;

    // The document information: Author and Subject beside Title and Creator.
    // (Its strings are UTF-16 bytes as they are: the dictionary ends at its
    // last ">>", whatever they hold.)
    QByteArray info = pdf.object(pdf.info());
    const qsizetype infoStart = info.indexOf("<<");
    const qsizetype infoEnd = info.lastIndexOf(">>");
    if (infoStart < 0 || infoEnd < infoStart)
        return QStringLiteral("falta la información del documento");
    info = info.mid(infoStart, infoEnd + 2 - infoStart);
    QByteArray added = "\n";
    if (!properties.author.isEmpty())
        added += "/Author " + pdfText(properties.author) + '\n';
    if (!properties.subject.isEmpty())
        added += "/Subject " + pdfText(properties.subject) + '\n';
    // Inserted just before the closing ">>", hence the 2.
    changed[pdf.info()] = info.insert(info.size() - 2, added);

    // The same in the XMP metadata, as PDF/A requires the two to agree.
    const int metadata = reference(pdf.dictionary(pdf.root()), "/Metadata");
    const QByteArray stream = pdf.object(metadata, true);
    const qsizetype begin = stream.indexOf("<?xpacket begin");
    const qsizetype end = stream.indexOf("<?xpacket end");
    const qsizetype close = end < 0 ? -1 : stream.indexOf("?>", end);
    // One test for everything that can be absent: a missing reference or object leaves an empty
    // stream, in which neither marker is found. The packet must be stored uncompressed to be found
    // at all.
    if (metadata < 0 || begin < 0 || close < 0)
        return QStringLiteral("faltan los metadatos XMP");
    const QByteArray xmp = completedXmp(stream.mid(begin, close + 2 - begin), properties);
    if (xmp.isEmpty())
        return QStringLiteral("los metadatos XMP no son los esperados");
    // The stream gets a fresh dictionary, since /Length must match the longer packet.
    changed[metadata] = "<<\n/Type /Metadata\n/Subtype /XML\n/Length " + QByteArray::number(xmp.size()) +
                        "\n>>\nstream\n" + xmp + "\nendstream";

    // Each font named by its subset's tag: a descendant CID font by its
    // descriptor's /FontName, its Type 0 font by its descendant's.
    std::map<int, QByteArray> tagged; // font object -> tagged name
    QList<int> type0;
    for (const int number : pdf.numbers()) {
        const QByteArray font = pdf.dictionary(number);
        // "/Type /Font" is also the beginning of "/Type /FontDescriptor"; asking for /BaseFont as
        // well rules the descriptors out.
        if (!font.contains("/Type /Font") || !font.contains("/BaseFont"))
            continue;
        if (font.contains("/Subtype /Type0")) {
            // Put off to a second pass, because the descendant may have a higher number and its
            // new name must be known first.
            type0.append(number);
            continue;
        }
        const QByteArray name = fontName(pdf.dictionary(reference(font, "/FontDescriptor")));
        // Fonts without a tag, or already named by it, are not written again.
        if (isSubsetTag(name) && baseFont(font) != name) {
            tagged[number] = name;
            changed[number] = withBaseFont(font, name);
        }
    }
    for (const int number : type0) {
        const QByteArray font = pdf.dictionary(number);
        // The bracket is part of the key, so that the number of the first descendant follows
        // directly.
        const int descendant = reference(font, "/DescendantFonts [");
        const auto found = tagged.find(descendant);
        if (found != tagged.end())
            changed[number] = withBaseFont(font, found->second);
    }

    // The update: the objects again, their cross-reference section, and a
    // trailer that goes back to the first one.
    if (!file.seek(file.size()))
        return file.errorString();
    QByteArray update;
    // Offsets count from the start of the file, so each is the old size plus what the update holds
    // so far.
    qint64 at = file.size();
    QByteArray table = "xref\n";
    for (const auto &[number, body] : changed) {
        const QByteArray object = QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
        // Each object gets a section of its own with a count of 1, so the numbers need not be
        // consecutive. The blank before the line end brings the entry to the 20 bytes the format
        // fixes.
        table += QByteArray::number(number) + " 1\n" + QByteArray::number(at + update.size()).rightJustified(10, '0') +
                 " 00000 n \n";
        update += object;
    }
    const qint64 xref = at + update.size();
    // /Size stays as it was because only existing numbers are used. /Prev leads to the earlier
    // table, where readers find the objects not repeated here.
    update += table + "trailer\n<<\n/Size " + QByteArray::number(pdf.size()) + "\n/Root " +
              QByteArray::number(pdf.root()) + " 0 R\n/Info " + QByteArray::number(pdf.info()) + " 0 R\n" + pdf.id() +
              "\n/Prev " + QByteArray::number(pdf.xref()) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
              "\n%%EOF\n";
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file.write(update) != update.size() || !file.flush())
        return file.errorString();
    return {};
}

} // namespace report
