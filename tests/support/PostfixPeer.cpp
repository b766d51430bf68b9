/*
 * Drives a postfix run by a script and reads back what it did. The script's ready line names the
 * ports, mailboxes and log files; deliveries and sessions are then read afresh from those files at
 * each call, while trust changes go to the script as commands.
 */
#include "tests/support/PostfixPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <unistd.h>

namespace testing {

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// dir_ is declared before process_, so the folder exists when the script gets its path and is
// removed only after the process is gone.
PostfixPeer::PostfixPeer(const QString &user, const QString &password, const QStringList &addresses)
    // Stopping may wait for update-ca-certificates, which takes its time.
    : process_(QStringLiteral(VOLTANERA_POSTFIX_PEER), QStringList{dir_.path(), user, password} + addresses,
               240000)
{
}

QString PostfixPeer::unavailable()
{
    if (geteuid() != 0)
        return QStringLiteral("postfix's master and the system's store of authorities need root: run as root to "
                              "send through a real postfix");
    return {};
}

quint16 PostfixPeer::port(const QString &listener) const
{
    // An unknown listener, or a peer that did not start, gives port 0.
    return static_cast<quint16>(process_.ready().value(QStringLiteral("ports")).toObject().value(listener).toInt());
}

QString PostfixPeer::server(const QString &listener) const
{
    return QStringLiteral("localhost:%1").arg(port(listener));
}

bool PostfixPeer::trust(bool trusted)
{
    // trusted_ changes only on the script's "ok", so after a failure the same call asks again.
    if (trusted == trusted_)
        return true;
    if (process_.ask(trusted ? "trust" : "distrust", 240000) != "ok")
        return false;
    trusted_ = trusted;
    return true;
}

QList<QByteArray> PostfixPeer::delivered(const QString &address) const
{
    const QDir maildir(process_.ready().value(QStringLiteral("mailboxes")).toObject().value(address).toString() +
                       QStringLiteral("/new"));
    QList<QByteArray> messages;
    // QDir::Time alone puts the newest first; Reversed turns that round.
    for (const QString &name : maildir.entryList(QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile file(maildir.filePath(name));
        // A Maildir keeps lines ended by LF alone: back to the wire's CRLF.
        if (file.open(QIODevice::ReadOnly))
            messages.append(file.readAll().replace("\n", "\r\n"));
    }
    return messages;
}

QStringList PostfixPeer::sessions() const
{
    // From "smtpd[12]: disconnect from host ehlo=1 quit=1 commands=2" this captures "ehlo=1 quit=1
    // commands=2".
    static const QRegularExpression end(QStringLiteral("smtpd\\[\\d+\\]: disconnect from \\S+ (.*)$"));
    QStringList result;
    for (const QString &line : log().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = end.match(line);
        if (match.hasMatch())
            result.append(match.captured(1));
    }
    return result;
}

bool PostfixPeer::quiet() const
{
    // The "]: " before "connect" keeps disconnect lines out of the count. Two connects against one
    // disconnect give false; no sessions at all give true.
    static const QRegularExpression start(QStringLiteral("smtpd\\[\\d+\\]: connect from "));
    return log().count(start) == sessions().size();
}

QString PostfixPeer::log() const
{
    QString text;
    for (const QJsonValue &path : process_.ready().value(QStringLiteral("logs")).toArray())
        text += readText(path.toString());
    return text;
}

} // namespace testing
