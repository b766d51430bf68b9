/*
 * Turns bytes, however the network cuts them, into whole server replies. feed() collects them in
 * pending_, takes off each finished line and gathers lines in partial_ until the last one closes
 * the reply; next() hands closed replies out in order of arrival. clear() empties all three
 * stages, so nothing from before a new connection or STARTTLS is taken for a later answer.
 */
#include "platform/mail/SmtpReply.h"

#include "platform/Error.h"

#include <cctype>

namespace mail {

namespace {

const QString kLineTooLong =
    QStringLiteral("El servidor de correo ha enviado una línea de respuesta de más de %1 caracteres");
const QString kMalformed = QStringLiteral("Respuesta del servidor de correo no válida: %1");

bool isCode(const QByteArray &line)
{
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

} // namespace

void ReplyReader::feed(const QByteArray &bytes)
{
    pending_.append(bytes);
    for (;;) {
        const qsizetype end = pending_.indexOf('\n');
        if (end < 0) {
            // The limit also holds for a line still without its end, so pending_ cannot grow while
            // waiting for one.
            if (pending_.size() > kMaxLine)
                throw platform::Error(kLineTooLong.arg(kMaxLine));
            return;
        }
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kMaxLine)
            throw platform::Error(kLineTooLong.arg(kMaxLine));
        const QString shown = QString::fromUtf8(line);
        if (!isCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            throw platform::Error(kMalformed.arg(shown));
        const int code = line.left(3).toInt();
        if (!partial_.lines.isEmpty() && code != partial_.code)
            throw platform::Error(kMalformed.arg(shown));
        partial_.code = code;
        partial_.lines.append(shown);
        // "250-SIZE" leaves the reply open; "250 OK" or a bare "250" closes it.
        if (line.size() == 3 || line[3] == ' ') {
            complete_.append(partial_);
            partial_ = Reply();
        }
    }
}

std::optional<Reply> ReplyReader::next()
{
    if (complete_.isEmpty())
        return std::nullopt;
    return complete_.takeFirst();
}

void ReplyReader::clear()
{
    pending_.clear();
    partial_ = Reply();
    complete_.clear();
}

} // namespace mail
