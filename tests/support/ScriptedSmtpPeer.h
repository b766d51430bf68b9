#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

// An SMTP server whose replies a test writes, for the refusals a real
// server is hard to provoke into: on 127.0.0.1, one client at a time, in
// this thread (the client under test waits on the event loop, so both run).
// By default it accepts everything and offers AUTH LOGIN; `replies` replaces
// the reply to a command by its first word ("EHLO", "MAIL", "RCPT", "DATA",
// "." for the end of the data; "AUTH" answers the password of AUTH LOGIN, or
// AUTH PLAIN with its credentials);
// an empty reply leaves the command unanswered.
class ScriptedSmtpPeer : public QObject {
    Q_OBJECT
public:
    ScriptedSmtpPeer();

    quint16 port() const { return server_.serverPort(); }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    QByteArray greeting = "220 scripted peer ready\r\n";
    QByteArray ehlo = "250-scripted\r\n250 AUTH LOGIN\r\n";
    QMap<QByteArray, QByteArray> replies;

    // Every command line received (data lines excluded), and the data.
    QList<QByteArray> commands;
    QByteArray data;
    // Connections accepted so far; whether the last one is still up.
    int connections = 0;
    bool clientConnected() const { return client_ && client_->state() == QAbstractSocket::ConnectedState; }

private:
    void accept();
    void read();
    QByteArray replyTo(const QByteArray &line);

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray buffer_;
    bool inData_ = false;
    int authStep_ = 0;
};

} // namespace testing
