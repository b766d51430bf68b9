/*
 * Carries on an SMTP dialogue one command at a time, each waiting for its reply in a local event
 * loop. open() has to come first: it connects, greets, moves to TLS where the server offers it,
 * and only then lets login() and send() work. Commands go out through command(), and replies come
 * back through waitReply(), which reads the socket into reader_. inOrder_ is false while a reply
 * is due and tells close() whether QUIT still makes sense. aborted_ ends each wait and stays set
 * until the next open().
 */
#include "platform/mail/SmtpClient.h"

#include "platform/Error.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QTimer>

namespace mail {

namespace {

const QString kNotConnected = QStringLiteral("No hay conexión con el servidor de correo");
const QString kCannotConnect = QStringLiteral("No se ha podido conectar con %1, puerto %2: %3");
const QString kConnectTimeout =
    QStringLiteral("El servidor de correo %1 no ha aceptado la conexión en el puerto %2 en %3 segundos");
const QString kNoAnswer = QStringLiteral("El servidor de correo no ha respondido en %1 segundos");
const QString kClosed = QStringLiteral("El servidor de correo ha cerrado la conexión");
const QString kRefused = QStringLiteral("El servidor de correo ha rechazado %1: %2");
const QString kNoStartTls = QStringLiteral(
    "El servidor de correo no ofrece STARTTLS, necesario en el puerto %1; no se ha enviado nada");
const QString kCertificate = QStringLiteral(
    "El certificado del servidor de correo %1 no es de confianza (%2); no se ha enviado la contraseña ni el mensaje");
const QString kNoRecipient = QStringLiteral("El mensaje no tiene dirección de destinatario");
const QString kTlsFailed = QStringLiteral("No se ha podido cifrar la conexión con el servidor de correo: %1");
const QString kClearPassword = QStringLiteral(
    "El servidor de correo no ofrece STARTTLS en el puerto %1 y la contraseña no se envía sin cifrar; "
    "escriba el servidor con el puerto 587 (STARTTLS) o 465 (TLS); no se ha enviado nada");
const QString kNoMechanism = QStringLiteral("El servidor de correo no ofrece un método de autenticación admitido "
                                            "(LOGIN o PLAIN); no se ha enviado nada");

// Rounds up, so a limit of 1500 ms is reported as 2 seconds and one of 200 ms as 1, not 0.
int seconds(int ms) { return (ms + 999) / 1000; }

// A name of two labels or more, each of letters, digits and inner hyphens,
// the last not all digits (RFC 1123, 2.1): what a server can look up.
bool isDomainName(const QString &name)
{
    if (name.size() > 253)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    // An empty label comes from two dots in a row or from a dot at either end, which is why
    // greetingName() removes a final dot before asking.
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            // The ASCII limit is needed because isLetterOrNumber() also accepts letters of other
            // alphabets. An underscore fails too, so "pc_1.example.org" is no domain name here.
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return false;
        }
    }
    bool digitsOnly = true;
    for (const QChar c : labels.last())
        digitsOnly = digitsOnly && c.isDigit();
    return !digitsOnly;
}

} // namespace

// The limits are copied once, so a client keeps the ones in force when it was built.
SmtpClient::SmtpClient(QObject *parent) : QObject(parent), limits_(limits()) {}

// No QUIT here, since close() would run an event loop and could wait for the server during
// destruction.
SmtpClient::~SmtpClient() { socket_.abort(); }

void SmtpClient::fail(const QString &message) { throw platform::Error(message); }

// Certificate errors are looked at first because they say more than the general socket error a
// failed handshake also leaves.
QString SmtpClient::socketFailure() const
{
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    if (!errors.isEmpty()) {
        QStringList reasons;
        for (const QSslError &error : errors)
            reasons.append(error.errorString());
        return kCertificate.arg(endpoint_.host, reasons.join(QStringLiteral("; ")));
    }
    if (socket_.error() == QAbstractSocket::RemoteHostClosedError)
        return kClosed;
    return socket_.errorString();
}

// Returns true once done() holds and false when waitMs has passed. The signals only wake the loop;
// done() decides, and it runs here rather than in a slot, so what it throws does not pass through
// Qt's event handling.
bool SmtpClient::waitFor(const std::function<bool()> &done, int waitMs)
{
    if (aborted_)
        throw platform::Abort();
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool expired = false;
    connect(&timer, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    connect(&socket_, &QSslSocket::readyRead, &loop, &QEventLoop::quit);
    connect(&socket_, &QSslSocket::connected, &loop, &QEventLoop::quit);
    connect(&socket_, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    connect(&socket_, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&socket_, &QSslSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(this, &SmtpClient::abortRequested, &loop, &QEventLoop::quit);
    // Started once for the whole wait: a server that sends its answer in small pieces does not
    // gain time with each piece.
    timer.start(waitMs);
    // The order of the tests matters. An abort wins over everything, and done() is asked before
    // expired, so an answer that arrives together with the timeout still counts.
    for (;;) {
        if (aborted_)
            throw platform::Abort();
        if (done())
            return true;
        if (expired)
            return false;
        loop.exec();
    }
}

Reply SmtpClient::waitReply(int waitMs)
{
    // Stays false if the wait times out, the connection drops or the reply is malformed, so
    // close() then sends no QUIT into a broken dialogue.
    inOrder_ = false;
    std::optional<Reply> reply;
    const bool arrived = waitFor(
        [&] {
            // The bytes are read before the state is tested, so a last reply sent just before the
            // server hangs up is returned and not lost behind the closed connection.
            reader_.feed(socket_.readAll());
            reply = reader_.next();
            if (reply)
                return true;
            if (socket_.state() != QAbstractSocket::ConnectedState)
                fail(socketFailure());
            return false;
        },
        waitMs);
    if (!arrived)
        fail(kNoAnswer.arg(seconds(waitMs)));
    inOrder_ = true;
    return *reply;
}

Reply SmtpClient::command(const QByteArray &line, int waitMs)
{
    // Tested before writing, so nothing more is sent after abort().
    if (aborted_)
        throw platform::Abort();
    socket_.write(line + "\r\n");
    // A negative waitMs, the default, stands for the general reply limit.
    return waitReply(waitMs < 0 ? limits_.replyMs : waitMs);
}

// For steps with a single good code. On another code the dialogue stays in order, as the server
// did answer, and QUIT is still possible.
Reply SmtpClient::expect(const QByteArray &line, const QString &name, int code, int waitMs)
{
    const Reply reply = command(line, waitMs);
    if (reply.code != code)
        fail(kRefused.arg(name, reply.text()));
    return reply;
}

void SmtpClient::open(const Endpoint &endpoint)
{
    // Kept for the messages of later steps, which name its host and port. The lines below wipe the
    // state of an earlier connection, including an abort.
    endpoint_ = endpoint;
    aborted_ = false;
    open_ = false;
    inOrder_ = false;
    openFailure_.clear();
    reader_.clear();
    try {
        // Setting the authorities ends Qt's loading of the system's on
        // demand, so they are all given here.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + limits_.extraAuthorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket_.setSslConfiguration(tls);
        socket_.setPeerVerifyName(endpoint.host);

        if (endpoint.tls == Tls::Implicit)
            socket_.connectToHostEncrypted(endpoint.host, endpoint.port);
        else
            socket_.connectToHost(endpoint.host, endpoint.port);
        const bool connected = waitFor(
            [&] {
                // TLS from the first byte: a certificate refused is said as
                // under STARTTLS.
                if (socket_.state() == QAbstractSocket::UnconnectedState)
                    fail(socket_.sslHandshakeErrors().isEmpty()
                             ? kCannotConnect.arg(endpoint.host).arg(endpoint.port).arg(socketFailure())
                             : socketFailure());
                // With implicit TLS the greeting comes inside the encrypted channel, so the
                // handshake must be finished; otherwise the bare connection is enough.
                return endpoint.tls == Tls::Implicit ? socket_.isEncrypted()
                                                      : socket_.state() == QAbstractSocket::ConnectedState;
            },
            limits_.connectMs);
        if (!connected)
            fail(kConnectTimeout.arg(endpoint.host).arg(endpoint.port).arg(seconds(limits_.connectMs)));

        // Worked out only now because the local address is known once connected. toLatin1() loses
        // nothing, as greetingName() gives plain ASCII.
        greeting_ = greetingName(QHostInfo::localHostName(), QHostInfo::localDomainName(), socket_.localAddress())
                        .toLatin1();
        // The server speaks first, so this reply is awaited without a command.
        const Reply greeting = waitReply(limits_.replyMs);
        if (greeting.code != 220)
            fail(kRefused.arg(QStringLiteral("la conexión"), greeting.text()));
        greet();
        const bool offered = extensions_.contains(QStringLiteral("STARTTLS"));
        if (!socket_.isEncrypted() && endpoint.tls == Tls::Required && !offered)
            fail(kNoStartTls.arg(endpoint.port));
        // The second greet() is needed because the list of extensions read in clear no longer
        // holds under TLS, and login() must choose from the new one. Where TLS is not required and
        // not offered, the dialogue goes on in clear.
        if (!socket_.isEncrypted() && offered) {
            startTls();
            greet();
        }
        // Set last, so that requireOpen() refuses a connection that was only partly set up.
        open_ = true;
    } catch (const platform::Error &error) {
        // requireOpen() adds this reason to its message when login() or send() is tried later.
        // close() may still say QUIT, for instance after a refused greeting, but not after a
        // timeout.
        openFailure_ = error.message();
        close();
        throw;
    }
}

QString SmtpClient::greetingName(const QString &hostName, const QString &domainName, const QHostAddress &local)
{
    QString name = hostName;
    if (!name.contains(QLatin1Char('.')) && !domainName.isEmpty())
        name += QLatin1Char('.') + domainName;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (isDomainName(name))
        return name;
    bool isV4 = false;
    const quint32 v4 = local.toIPv4Address(&isV4);
    if (isV4)
        return QLatin1Char('[') + QHostAddress(v4).toString() + QLatin1Char(']');
    // The scope, as in fe80::1%eth0, has a meaning only on this computer and does not belong in
    // the literal.
    QHostAddress v6 = local;
    v6.setScopeId(QString());
    return QStringLiteral("[IPv6:") + v6.toString() + QLatin1Char(']');
}

void SmtpClient::greet()
{
    Reply reply = command("EHLO " + greeting_);
    extensions_.clear();
    if (reply.code == 250) {
        // The first line only names the server. In the others, mid(4) drops the code and its
        // separator: "250-auth login plain" becomes "AUTH LOGIN PLAIN". After HELO the list stays
        // empty, so neither STARTTLS nor AUTH counts as offered.
        for (qsizetype i = 1; i < reply.lines.size(); ++i)
            extensions_.append(reply.lines[i].mid(4).trimmed().toUpper());
        return;
    }
    reply = command("HELO " + greeting_);
    if (reply.code != 250)
        fail(kRefused.arg(QStringLiteral("HELO"), reply.text()));
}

void SmtpClient::startTls()
{
    expect("STARTTLS", QStringLiteral("STARTTLS"), 220);
    // Whatever was learnt in clear is forgotten (RFC 3207, 4.2).
    reader_.clear();
    // expect() has just set this to true, but during the handshake a QUIT would make no sense, so
    // a failure here must find it false.
    inOrder_ = false;
    socket_.startClientEncryption();
    const bool done = waitFor(
        [&] {
            // A refused certificate keeps its own message; any other failure is told as one of
            // encryption.
            if (socket_.state() != QAbstractSocket::ConnectedState || !socket_.sslHandshakeErrors().isEmpty())
                fail(socket_.sslHandshakeErrors().isEmpty() ? kTlsFailed.arg(socketFailure()) : socketFailure());
            return socket_.isEncrypted();
        },
        limits_.replyMs);
    if (!done)
        fail(kNoAnswer.arg(seconds(limits_.replyMs)));
}

void SmtpClient::requireOpen()
{
    // abort() clears open_ too, so this test comes first; otherwise a cancelled step would be
    // reported as a missing connection.
    if (aborted_)
        throw platform::Abort();
    if (!open_)
        fail(openFailure_.isEmpty() ? kNotConnected : kNotConnected + QStringLiteral(": ") + openFailure_);
}

bool SmtpClient::offersAuth(const QString &mechanism) const
{
    for (const QString &extension : extensions_) {
        if (!extension.startsWith(QLatin1String("AUTH")) || extension.size() < 5)
            continue;
        // Accepts "AUTH LOGIN PLAIN" and the form "AUTH=LOGIN", but not another extension whose
        // name merely begins with AUTH. Mechanisms are compared as whole words, in the capitals
        // greet() stored.
        const QChar separator = extension.at(4);
        if (separator != QLatin1Char(' ') && separator != QLatin1Char('='))
            continue;
        if (extension.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(mechanism.toUpper()))
            return true;
    }
    return false;
}

void SmtpClient::login(const QString &user, const std::function<QString()> &password)
{
    requireOpen();
    // A password sent in clear is read by anyone on the way, and one who
    // strips STARTTLS from the server's reply makes any server look as if it
    // had none: so no AUTH without TLS. A server on the loopback is the
    // exception: nothing between this program and it can read the line (a
    // local relay or a TLS tunnel to the provider, e.g. stunnel, listens there).
    if (!socket_.isEncrypted() && !(limits_.clearAuthOnLoopback && socket_.peerAddress().isLoopback()))
        fail(kClearPassword.arg(endpoint_.port));
    QString name;
    Reply reply;
    if (offersAuth(QStringLiteral("LOGIN"))) {
        name = QStringLiteral("AUTH LOGIN");
        expect("AUTH LOGIN", name, 334);
        // The server asks twice with 334, for the user and then for the password, each sent in
        // base64. Only after the second is password() called.
        expect(user.toUtf8().toBase64(), name, 334);
        QByteArray secret = password().toUtf8().toBase64();
        reply = command(secret);
        secret.fill('\0');
    } else if (offersAuth(QStringLiteral("PLAIN"))) {
        // No authorization identity: the user acts as itself.
        name = QStringLiteral("AUTH PLAIN");
        // Each part is preceded by a zero byte: user "ana" with password "x" is sent as "AGFuYQB4"
        // in base64.
        QByteArray credentials = '\0' + user.toUtf8() + '\0' + password().toUtf8();
        QByteArray line = "AUTH PLAIN " + credentials.toBase64();
        credentials.fill('\0');
        reply = command(line);
        line.fill('\0');
    } else {
        fail(kNoMechanism);
    }
    if (reply.code != 235)
        fail(kRefused.arg(name, reply.text()));
}

Reply SmtpClient::send(const QString &from, const QString &to, const QByteArray &message)
{
    requireOpen();
    // Some servers take "RCPT TO:<>"; a message to nobody is no sending.
    if (to.isEmpty())
        fail(kNoRecipient);
    // Clears what an earlier message left behind when it failed between MAIL FROM and DATA, so one
    // client can send several messages in turn.
    expect("RSET", QStringLiteral("RSET"), 250);
    expect("MAIL FROM:<" + from.toUtf8() + '>', QStringLiteral("MAIL FROM"), 250);
    // Not expect(), because two codes are good here: 251 means the recipient is not local but the
    // server will forward the message.
    const Reply recipient = command("RCPT TO:<" + to.toUtf8() + '>');
    if (recipient.code != 250 && recipient.code != 251)
        fail(kRefused.arg(QStringLiteral("RCPT TO"), recipient.text()));
    expect("DATA", QStringLiteral("DATA"), 354);
    // The data does not go through command(), so its abort test is repeated here.
    if (aborted_)
        throw platform::Abort();
    socket_.write(dataBlock(message));
    // The end of the data has a limit of its own, apart from that of the other replies. Only a 250
    // here means the message was taken.
    const Reply accepted = waitReply(limits_.dataEndMs);
    if (accepted.code != 250)
        fail(kRefused.arg(QStringLiteral("el mensaje"), accepted.text()));
    return accepted;
}

void SmtpClient::close()
{
    // After a timeout or a lost connection QUIT is left out, as its reply could not be told from a
    // late one to the step before.
    if (inOrder_ && socket_.state() == QAbstractSocket::ConnectedState) {
        try {
            command("QUIT");
        } catch (const platform::Error &) {
            // The connection ends all the same.
        }
    }
    open_ = false;
    inOrder_ = false;
    socket_.abort();
}

void SmtpClient::abort()
{
    // Set before the socket is dropped: the drop can wake waitFor(), which must then find the
    // abort and not report a closed connection. The signal wakes the wait even if the socket has
    // nothing to tell.
    aborted_ = true;
    open_ = false;
    inOrder_ = false;
    socket_.abort();
    emit abortRequested();
}

// Doubles a dot at the start of a line, so that no line of the message reads as the end of the
// data. ".a", LF, "b" becomes "..a", CRLF, "b", CRLF, ".", CRLF.
QByteArray SmtpClient::dataBlock(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 50 + 8);
    bool lineStart = true;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' || c == '\n') {
            // CRLF, a lone LF and a lone CR are each one line end.
            if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
                ++i;
            out.append("\r\n");
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = false;
    }
    // The final dot must stand on its own line. An empty message gives just that line.
    if (!lineStart)
        out.append("\r\n");
    out.append(".\r\n");
    return out;
}

} // namespace mail
