#pragma once

#include "platform/mail/Endpoint.h"
#include "platform/mail/MailLimits.h"
#include "platform/mail/SmtpReply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSslSocket>
#include <QStringList>

#include <functional>

namespace mail {

// The SMTP dialogue (RFC 5321) with one server, on Qt Network. Each step
// waits for the server on a local event loop, so the program keeps painting
// (and its timers run) while the exchange goes on; the user cannot act,
// because the caller's window is modal. Every step throws platform::Error
// with the reason, a refusal carrying the server's reply.
class SmtpClient : public QObject {
    Q_OBJECT
public:
    explicit SmtpClient(QObject *parent = nullptr);
    ~SmtpClient() override;

    // Connects (within the connection limit), reads the greeting, greets with
    // EHLO (HELO when EHLO is refused) and greetingName(), and secures the
    // connection as the endpoint asks: STARTTLS (RFC 3207) whenever the
    // server offers it, before anything else is sent, with the certificate
    // checked against the system's trusted authorities (and those
    // limits().extraAuthorities adds) and the name of the host.
    void open(const Endpoint &endpoint);
    bool isOpen() const { return open_; }
    // Whether the dialogue is under TLS now.
    bool encrypted() const { return socket_.isEncrypted(); }
    // Whether the server listed this AUTH mechanism in its last EHLO reply.
    bool offersAuth(const QString &mechanism) const;

    // Authenticates, or fails: AUTH LOGIN (RFC 4954) when the server lists
    // LOGIN, else AUTH PLAIN (RFC 4616) when it lists PLAIN; a server that
    // lists neither is refused before anything is sent. Only under TLS (a
    // server on the loopback excepted): on a connection in clear it fails
    // before any AUTH, naming 587 and 465. The
    // password is asked for only once a mechanism is chosen, and forgotten
    // once sent.
    void login(const QString &user, const std::function<QString()> &password);

    // RSET, MAIL FROM, RCPT TO and DATA with the message (dot-stuffed, CRLF
    // line ends). Without a connection it fails, saying why open() failed;
    // without a recipient address it fails before sending anything. Returns
    // the server's acceptance of the data ("250 2.0.0 Ok: queued as ..."),
    // the sender's proof that the message was taken.
    Reply send(const QString &from, const QString &to, const QByteArray &message);

    // QUIT when the dialogue is still in order, then the connection is closed.
    void close();

    // Ends the dialogue at once, from a handler that runs while a step waits
    // (the user's cancel, the end of the run): the connection is dropped
    // without another word, and the step under way, like any later one
    // until the next open(), ends with platform::Abort. A message whose data
    // the server has not acknowledged is not delivered (RFC 5321, 4.1.1.4).
    void abort();
    bool aborted() const { return aborted_; }

    // The data of DATA as it goes on the wire, ended by "." alone on a line.
    static QByteArray dataBlock(const QByteArray &message);

    // The name EHLO and HELO give (RFC 5321, 4.1.1.1 and 4.1.3): the local
    // computer's fully qualified domain name (the host name, completed by the
    // domain name when it has no dot of its own) when it has one; else the
    // address literal of the connection's local address, "[192.0.2.5]" or
    // "[IPv6:2001:db8::5]".
    static QString greetingName(const QString &hostName, const QString &domainName, const QHostAddress &local);

signals:
    // Told by abort(), to end the wait under way.
    void abortRequested();

private:
    Reply command(const QByteArray &line, int waitMs = -1);
    Reply expect(const QByteArray &line, const QString &name, int code, int waitMs = -1);
    Reply waitReply(int waitMs);
    bool waitFor(const std::function<bool()> &done, int waitMs);
    void greet();
    void startTls();
    [[noreturn]] void fail(const QString &message);
    // Refuses a step without a connection (or after abort()).
    void requireOpen();
    QString socketFailure() const;

    Limits limits_;
    QSslSocket socket_;
    ReplyReader reader_;
    Endpoint endpoint_;
    QStringList extensions_;
    QByteArray greeting_;
    bool open_ = false;
    bool aborted_ = false;
    // The dialogue can still end with QUIT: the server answered the last step.
    bool inOrder_ = false;
    QString openFailure_;
};

} // namespace mail
