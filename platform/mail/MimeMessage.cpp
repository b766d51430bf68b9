// GMime (through GLib) first: Qt's keyword macros would rewrite its headers.
#include <gmime/gmime.h>

#include "platform/mail/MimeMessage.h"

#include "platform/Error.h"

#include <QFile>
#include <QMimeDatabase>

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
