/*
 * Turns the raw bytes of a mail message into plain Qt values that tests can compare. readMessage
 * goes over the bytes twice: it first unfolds the header block itself, keeping the text as sent,
 * then lets GMime build the message tree for the addresses, body and attachments. What GMime
 * returns is copied into Qt types before its objects are released. The GMime header comes before
 * the Qt ones because Qt's `signals` macro clashes with a name in GLib's headers.
 */
#include <gmime/gmime.h>

#include "tests/support/MimeReader.h"

#include <mutex>

namespace testing {

namespace {

// GMime gives null for a header or name that is absent; it becomes an empty string here.
QString fromUtf8(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

QByteArray decodedContents(GMimePart *part)
{
    // The wrapper still belongs to the part, so it is not released here. Writing it to the stream
    // undoes the transfer encoding, such as base64.
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, out);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The bytes are copied because the array belongs to the stream and goes away with it.
    QByteArray result(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
    g_object_unref(out);
    return result;
}

void mailbox(InternetAddressList *list, QString *name, QString *address)
{
    // With no address in the list, the caller's strings stay as they were. Of several addresses
    // only the first is read, and a group yields a name without an address.
    if (!list || internet_address_list_length(list) < 1)
        return;
    InternetAddress *first = internet_address_list_get_address(list, 0);
    *name = fromUtf8(internet_address_get_name(first));
    if (INTERNET_ADDRESS_IS_MAILBOX(first))
        *address = fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
}

} // namespace

QString ReadMessage::header(const QString &name) const
{
    for (const QString &line : headerLines) {
        // Only the first colon separates name from value: "Subject: Re: hello" gives "Re: hello".
        // When a header is repeated, the first one wins.
        if (line.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char(':'), 1).trimmed();
    }
    return {};
}

QStringList ReadMessage::bodyLines() const
{
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Just one final line break is dropped, so "a\r\nb\r\n" gives two lines and blank lines before
    // the end still count. An empty body gives one empty line.
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    return body.split(QLatin1Char('\n'));
}

namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

} // namespace

QString decodedHeaderText(const QByteArray &text)
{
    initialiseOnce();
    // The decoded text is newly allocated and belongs to the caller, hence the g_free after the
    // copy.
    char *decoded = g_mime_utils_header_decode_text(nullptr, text.constData());
    const QString result = fromUtf8(decoded);
    g_free(decoded);
    return result;
}

ReadMessage readMessage(const QByteArray &data)
{
    initialiseOnce();
    ReadMessage result;

    // The header block as sent, unfolded.
    const qsizetype end = data.indexOf("\r\n\r\n");
    for (const QByteArray &line : data.left(end).split('\n')) {
        const QByteArray clean = line.endsWith('\r') ? line.chopped(1) : line;
        // A line that begins with a space or tab continues the previous one: "Subject: a" followed
        // by " b" becomes "Subject: a b". A first line of that kind has nothing to join and stands
        // alone.
        if ((clean.startsWith(' ') || clean.startsWith('\t')) && !result.headerLines.isEmpty())
            result.headerLines.last() += QLatin1Char(' ') + QString::fromUtf8(clean.trimmed());
        else
            result.headerLines.append(QString::fromUtf8(clean));
    }

    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(data.constData(), data.size());
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    // Parser and stream are released before the null check, so neither return leaks them.
    g_object_unref(parser);
    g_object_unref(stream);
    // A failed parse still returns the header lines gathered above, with `parsed` left unset.
    if (!message)
        return result;
    result.parsed = true;
    mailbox(g_mime_message_get_from(message), &result.fromName, &result.fromAddress);
    mailbox(g_mime_message_get_to(message), &result.toName, &result.toAddress);
    result.subject = fromUtf8(g_mime_message_get_subject(message));
    result.messageId = fromUtf8(g_mime_message_get_message_id(message));
    // Taken from the unfolded header lines, so the date keeps the wording it was sent with.
    result.date = result.header(QStringLiteral("Date"));

    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    const auto visit = [&result](GMimeObject *object) {
        if (!GMIME_IS_PART(object))
            return;
        GMimePart *part = GMIME_PART(object);
        const QString type = fromUtf8(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
        const QString encoding =
            fromUtf8(g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(part)));
        // A text part with a file name counts as an attachment. If several have none, the last one
        // visited supplies the body text.
        if (GMIME_IS_TEXT_PART(object) && g_mime_part_get_filename(part) == nullptr) {
            char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
            result.text = fromUtf8(text);
            g_free(text);
            result.textEncoding = encoding;
            return;
        }
        result.attachments.append({fromUtf8(g_mime_part_get_filename(part)), type, encoding, decodedContents(part)});
    };
    GMimeObject *top = g_mime_message_get_mime_part(message);
    // A message without a multipart has one object to visit, so it is handed over directly instead
    // of through the iterator.
    if (GMIME_IS_MULTIPART(top)) {
        do {
            visit(g_mime_part_iter_get_current(iter));
        } while (g_mime_part_iter_next(iter));
    } else {
        visit(top);
    }
    g_mime_part_iter_free(iter);
    // The parts belong to the message, so it is released only after everything has been copied out
    // of them.
    g_object_unref(message);
    return result;
}

} // namespace testing
