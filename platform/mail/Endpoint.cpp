/*
 * Parses an SMTP server setting into host, port and kind of TLS, or returns nothing when it
 * cannot. The text is split first, by brackets or a single colon; then host and port are checked,
 * and last the TLS kind is chosen from the final port. limits() is consulted at each successful
 * parse, so a change to its table affects only later ones.
 */
#include "platform/mail/Endpoint.h"

#include "platform/mail/MailLimits.h"

namespace mail {

namespace {

Tls tlsFor(quint16 port)
{
    // The table comes first, so an entry for 587 or 465 overrides the rule below.
    const QMap<quint16, Tls> &named = limits().portProtection;
    if (named.contains(port))
        return named.value(port);
    switch (port) {
    case 587:
        return Tls::Required;
    case 465:
        return Tls::Implicit;
    default:
        return Tls::WhenOffered;
    }
}

} // namespace

std::optional<Endpoint> parseEndpoint(const QString &server)
{
    const QString text = server.trimmed();
    Endpoint endpoint;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // In "[::1]:465" the bracket closes at 4, so mid(1, 3) gives "::1" and the rest is ":465".
        endpoint.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        endpoint.host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    } else {
        // A bare name, or a bare IPv6 address: port 25.
        endpoint.host = text;
    }
    if (endpoint.host.isEmpty())
        return std::nullopt;
    for (const QChar c : endpoint.host) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    if (!portText.isNull()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // Checked before the cast, which would wrap 65536 to 0.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        endpoint.port = static_cast<quint16>(port);
    }
    endpoint.tls = tlsFor(endpoint.port);
    return endpoint;
}

} // namespace mail
