#pragma once

#include <QList>
#include <QSslCertificate>

namespace mail {

// How long the SMTP dialogue waits, in milliseconds, and which authorities
// it trusts besides the system's. The waits are those RFC 5321 (4.5.3.2)
// recommends: a server that stops answering ends the sending instead of
// freezing the program. Tests shorten them and add their own authority.
struct Limits {
    int connectMs = 60000;
    int replyMs = 5 * 60 * 1000;
    int dataEndMs = 10 * 60 * 1000;
    QList<QSslCertificate> extraAuthorities;
};

// The limits every new SMTP client takes.
Limits &limits();

} // namespace mail
