#pragma once

#include "tests/support/PeerProcess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

// Debian's postfix on 127.0.0.1 as a provider runs it, with Dovecot's SASL
// for one user and delivery into Maildirs, configured in a folder of its own
// and run by tests/peers/postfix_peer.py (which says what each listener
// offers); it stops with this object, and nothing of it stays running or in
// the system's store of authorities. Postfix's master needs root.
class PostfixPeer {
public:
    // addresses: those that get a Maildir.
    PostfixPeer(const QString &user, const QString &password, const QStringList &addresses);

    // Why these servers cannot run here; empty when they can.
    static QString unavailable();

    bool started() const { return process_.started(); }
    // "submission" (as 587), "smtps" (as 465), "plain-only", "cram-only".
    quint16 port(const QString &listener) const;
    // "localhost:PORT" of a listener, as an installer writes its server.
    QString server(const QString &listener) const;

    // Puts the throw-away authority into the system's store, or takes it out
    // again (update-ca-certificates; slow, so only when it changes).
    bool trust(bool trusted);

    // The messages delivered into the address's Maildir, oldest first, with
    // the headers postfix added (Return-Path, Delivered-To, Received).
    QList<QByteArray> delivered(const QString &address) const;
    // One line per finished SMTP session, as postfix logs its end: the
    // commands it took ("ehlo=2 starttls=1 auth=1 mail=1 rcpt=1 data=1
    // quit=1 commands=8").
    QStringList sessions() const;
    // Whether every SMTP session it has logged has ended.
    bool quiet() const;
    // What postfix logged, to show when a check fails.
    QString log() const;

private:
    QTemporaryDir dir_;
    PeerProcess process_;
    bool trusted_ = false;
};

} // namespace testing
