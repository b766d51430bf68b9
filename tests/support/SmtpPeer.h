#pragma once

#include "tests/support/PeerProcess.h"

#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

namespace testing {

// The real SMTP server of the tests: aiosmtpd on 127.0.0.1, started for
// one test suite by tests/peers/smtp_peer.py, with AUTH LOGIN for one user
// and TLS under a throw-away authority; it stops with this object.
class SmtpPeer {
public:
    struct Received {
        QByteArray data;   // the message as it arrived, after DATA
        QJsonObject meta;  // listener, mail_from, rcpt_tos, tls, login, password, greeting
    };

    SmtpPeer(const QString &user, const QString &password);

    bool started() const { return process_.started(); }
    // "starttls", "implicit", "badcert", "plain".
    quint16 port(const QString &listener) const;
    // "localhost:PORT" of a listener, as an installer writes its server.
    QString server(const QString &listener) const;
    // The authority that signed the good certificate.
    QList<QSslCertificate> authority() const;

    // Every message received so far, in order.
    QList<Received> received() const;

private:
    QTemporaryDir dir_;
    PeerProcess process_;
};

} // namespace testing
