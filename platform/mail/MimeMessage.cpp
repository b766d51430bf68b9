// GMime (through GLib) first: Qt's keyword macros would rewrite its headers.
#include <gmime/gmime.h>

#include "platform/mail/MimeMessage.h"

#include "platform/Error.h"

#include <QFile>
#include <QMimeDatabase>

#include <cctype>
#include <memory>
#include <mutex>

namespace mail {

namespace {

const QString kUnreadable = QStringLiteral("No se puede leer el fichero adjunto %1: %2");
const QString kBadAddress = QStringLiteral("La dirección de correo electrónico no es válida: %1");

template <typename T>
struct Unref {
    void operator()(T *object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A value that goes into a header: line breaks (and any other control
// character) become blanks.
QByteArray headerText(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return clean.toUtf8();
}

QByteArray checkedAddress(const QString &address)
{
    if (!isSafeAddress(address))
        throw platform::Error(kBadAddress.arg(QString(address).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                                  .replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return address.toUtf8();
}

GMimeObject *textPart(const QStringList &lines)
{
    // UTF-8 as it is: GMime's own set_text would pick another charset.
    GMimeTextPart *text = g_mime_text_part_new_with_subtype("plain");
    const QByteArray utf8 = lines.join(QStringLiteral("\r\n")).append(QStringLiteral("\r\n")).toUtf8();
    GMimePart *part = GMIME_PART(text);
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
    Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_text_part_set_charset(text, "utf-8");
    g_mime_part_set_content_encoding(part, g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(text);
}

// A file name outside ASCII, written as common mail programs write it, so
// that new and old readers alike decode it: `filename*` in the disposition
// as RFC 2231 UTF-8 sections, and `name` in the type as RFC 2047 encoded
// words for readers that know only that form. Sections and words are cut
// between characters, never inside one (readers that decode each piece on
// its own would garble it), and each stays within a header line.
bool isAscii(const QByteArray &text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The name cut into pieces of whole characters, each piece no longer than
// `room` once `encode` has written it (one piece when `room` is 0).
QList<QByteArray> encodedPieces(const QString &name, qsizetype room, QByteArray (*encode)(const QByteArray &))
{
    QList<QByteArray> pieces;
    QByteArray piece;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray encoded = encode(name.mid(i, length).toUtf8());
        if (room > 0 && !piece.isEmpty() && piece.size() + encoded.size() > room) {
            pieces.append(piece);
            piece.clear();
        }
        piece += encoded;
        i += length;
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

QByteArray hexEscaped(const QByteArray &utf8, char escape)
{
    QByteArray out;
    for (const char c : utf8)
        out += escape + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
    return out;
}

// RFC 2231 value characters: letters, digits and a few marks stay; the rest
// is %XX.
QByteArray percentEncoded(const QByteArray &utf8)
{
    const char c = utf8.size() == 1 ? utf8.at(0) : '\0';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~')
        return utf8;
    return hexEscaped(utf8, '%');
}

// RFC 2047 "Q" text as allowed in a phrase, with only letters, digits and '-'
// left as they are and a blank as '_'.
QByteArray qEncoded(const QByteArray &utf8)
{
    const char c = utf8.size() == 1 ? utf8.at(0) : '\0';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
        return utf8;
    if (c == ' ')
        return "_";
    return hexEscaped(utf8, '=');
}

void setRawHeader(GMimeObject *object, const char *name, const QByteArray &value)
{
    GMimeHeader *header = g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    // GMime's raw form: a blank after the colon, LF line ends (made CRLF on
    // output).
    g_mime_header_set_raw_value(header, (" " + value + "\n").constData());
}

void writeFileNameForEveryReader(GMimePart *part, const QString &name)
{
    GMimeObject *object = GMIME_OBJECT(part);
    const QByteArray media = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));

    // Lines within 78 characters: the first, '\tname="=?UTF-8?Q?' and '?="',
    // leaves 58 for the text (an encoded word is at most 75 anyway).
    QList<QByteArray> words;
    for (const QByteArray &text : encodedPieces(name, 58, qEncoded))
        words.append("=?UTF-8?Q?" + text + "?=");
    setRawHeader(object, "Content-Type", media + ";\n\tname=\"" + words.join("\n\t") + '"');

    const QByteArray whole = "UTF-8''" + encodedPieces(name, 0, percentEncoded).join();
    QByteArray disposition = "attachment;\n\t";
    if (whole.size() <= 60) {
        disposition += "filename*=" + whole;
    } else {
        const QList<QByteArray> sections = encodedPieces(name, 52, percentEncoded);
        for (qsizetype i = 0; i < sections.size(); ++i) {
            disposition += (i > 0 ? ";\n\tfilename*" : "filename*") + QByteArray::number(i) + "*=" +
                           (i == 0 ? "UTF-8''" : "") + sections.at(i);
        }
    }
    setRawHeader(object, "Content-Disposition", disposition);
}

GMimeObject *filePart(const Attachment &attachment)
{
    QFile file(attachment.path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(kUnreadable.arg(attachment.path, file.errorString()));
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(kUnreadable.arg(attachment.path, file.errorString()));

    const QString type = QMimeDatabase().mimeTypeForFile(attachment.name, QMimeDatabase::MatchExtension).name();
    const QByteArray media = type.section(QLatin1Char('/'), 0, 0).toLatin1();
    const QByteArray subtype = type.section(QLatin1Char('/'), 1).toLatin1();
    GMimePart *part = g_mime_part_new_with_type(media.constData(), subtype.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, headerText(attachment.name).constData());
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(contents.constData(), static_cast<size_t>(contents.size())));
    Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    const QString name = QString::fromUtf8(headerText(attachment.name));
    if (!isAscii(name.toUtf8()))
        writeFileNameForEveryReader(part, name);
    return GMIME_OBJECT(part);
}

QByteArray domainOf(const QString &address)
{
    const QString domain = address.section(QLatin1Char('@'), -1);
    return (address.contains(QLatin1Char('@')) && !domain.isEmpty() ? domain : QStringLiteral("localhost")).toUtf8();
}

} // namespace

bool isSafeAddress(const QString &address)
{
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control || c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

QByteArray composeMessage(const Message &message, const QDateTime &date)
{
    initialiseOnce();
    const QByteArray fromAddress = checkedAddress(message.from.address);
    const QByteArray toAddress = checkedAddress(message.to.address);

    Ref<GMimeMessage> mime(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_FROM, headerText(message.from.name).constData(),
                               fromAddress.constData());
    g_mime_message_add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_TO, headerText(message.to.name).constData(),
                               toAddress.constData());
    g_mime_message_set_subject(mime.get(), headerText(message.subject).constData(), "utf-8");

    GDateTime *when = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
    g_mime_message_set_date(mime.get(), when);
    g_date_time_unref(when);
    char *id = g_mime_utils_generate_message_id(domainOf(message.from.address).constData());
    g_mime_message_set_message_id(mime.get(), id);
    g_free(id);

    Ref<GMimeObject> text(textPart(message.body));
    if (message.attachments.isEmpty()) {
        g_mime_message_set_mime_part(mime.get(), text.get());
    } else {
        Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), text.get());
        for (const Attachment &attachment : message.attachments) {
            Ref<GMimeObject> part(filePart(attachment));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions *options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(mime.get()), options, out.get());
    g_mime_format_options_free(options);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
}

} // namespace mail
