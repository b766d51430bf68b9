/*
 * Plays an SMTP server on the local host with answers a test can script. Bytes from the client are
 * cut into lines, which go either to the message data or to replyTo(), depending on inData_;
 * authStep_ tracks a login under way. A new connection resets that state but leaves the recorded
 * commands and data to accumulate.
 */
#include "tests/support/ScriptedSmtpPeer.h"

namespace testing {

ScriptedSmtpPeer::ScriptedSmtpPeer()
{
    // Port 0 lets the system pick a free port.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedSmtpPeer::accept);
}

void ScriptedSmtpPeer::accept()
{
    QTcpSocket *socket = server_.nextPendingConnection();
    if (!socket)
        return;
    client_ = socket;
    ++connections;
    buffer_.clear();
    inData_ = false;
    authStep_ = 0;
    connect(socket, &QTcpSocket::readyRead, this, &ScriptedSmtpPeer::read);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(greeting);
}

QByteArray ScriptedSmtpPeer::replyTo(const QByteArray &line)
{
    if (authStep_ > 0) {
        // The user name, then the password of AUTH LOGIN.
        commands.append(line);
        // Step 1 takes the user name and asks for one more line; step 2 falls through to the
        // verdict and resets to 0.
        if (authStep_++ == 1)
            return "334 UGFzc3dvcmQ6\r\n";
        authStep_ = 0;
        return replies.value("AUTH", "235 2.7.0 Authentication successful\r\n");
    }
    commands.append(line);
    const QByteArray verb = line.split(' ').first().split(':').first().toUpper();
    if (verb == "AUTH") {
        // AUTH PLAIN comes with its credentials on the line.
        if (line.count(' ') > 1)
            return replies.value("AUTH", "235 2.7.0 Authentication successful\r\n");
        authStep_ = 1;
        return "334 VXNlcm5hbWU6\r\n";
    }
    // Looked up before the built-in answers: a scripted DATA reply leaves inData_ false, so the
    // lines after it are still read as commands.
    if (replies.contains(verb))
        return replies.value(verb);
    if (verb == "EHLO")
        return ehlo;
    if (verb == "DATA") {
        inData_ = true;
        return "354 End data with <CR><LF>.<CR><LF>\r\n";
    }
    if (verb == "QUIT")
        return "221 Bye\r\n";
    return "250 OK\r\n";
}

void ScriptedSmtpPeer::read()
{
    if (!client_)
        return;
    buffer_.append(client_->readAll());
    for (;;) {
        // One read may bring half a line or several: full lines are handled in turn, and the rest
        // waits in buffer_.
        const qsizetype end = buffer_.indexOf("\r\n");
        if (end < 0)
            return;
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 2);
        if (inData_) {
            if (line != ".") {
                data.append(line + "\r\n");
                continue;
            }
            inData_ = false;
            client_->write(replies.value(".", "250 2.0.0 queued\r\n"));
            continue;
        }
        const QByteArray reply = replyTo(line);
        // An empty scripted reply sends nothing, which leaves the client waiting.
        if (!reply.isEmpty())
            client_->write(reply);
    }
}

} // namespace testing
