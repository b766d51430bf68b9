#pragma once

#include "platform/mail/Endpoint.h"

#include <QList>
#include <QMap>
#include <QSslCertificate>

namespace mail {

// How long the SMTP dialogue waits, in milliseconds, which authorities it
// trusts besides the system's, and which other ports are protected as 587
// and 465 are. The waits are those RFC 5321 (4.5.3.2) recommends: a server
// that stops answering ends the sending instead of freezing the program.
// Tests shorten them, add their own authority, and name the free ports their
// servers listen on in place of 587 and 465; they turn clearAuthOnLoopback
// off to let a server on 127.0.0.1 stand for a distant one.
struct Limits {
    int connectMs = 60000;
    int replyMs = 5 * 60 * 1000;
    int dataEndMs = 10 * 60 * 1000;
    QList<QSslCertificate> extraAuthorities;
    QMap<quint16, Tls> portProtection;
    // Whether a password may go in clear to a server on this machine's own
    // loopback (see SmtpClient::login).
    bool clearAuthOnLoopback = true;
};

// The limits every new SMTP client takes.
Limits &limits();

} // namespace mail
