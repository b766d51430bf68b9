/*
 * Starts the mail server process and answers for it from two sources: the JSON it announced once
 * ready (ports, certificate path, mailbox folder) and the files it leaves in that mailbox.
 */
#include "tests/support/SmtpPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace testing {

// dir_ is declared before process_, so its folder exists when the path is passed and outlives the
// process.
SmtpPeer::SmtpPeer(const QString &user, const QString &password)
    : process_(QStringLiteral(VOLTANERA_SMTP_PEER), {dir_.path(), user, password}, 5000)
{
}

quint16 SmtpPeer::port(const QString &listener) const
{
    // A listener the process did not announce gives port 0.
    return static_cast<quint16>(process_.ready().value(QStringLiteral("ports")).toObject().value(listener).toInt());
}

QString SmtpPeer::server(const QString &listener) const
{
    return QStringLiteral("localhost:%1").arg(port(listener));
}

QList<QSslCertificate> SmtpPeer::authority() const
{
    return QSslCertificate::fromPath(process_.ready().value(QStringLiteral("authority")).toString());
}

QList<SmtpPeer::Received> SmtpPeer::received() const
{
    const QDir mailbox(process_.ready().value(QStringLiteral("mailbox")).toString());
    QList<Received> result;
    for (const QString &name : mailbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile data(mailbox.filePath(name));
        QFile meta(mailbox.filePath(QString(name).replace(QLatin1String(".eml"), QLatin1String(".json"))));
        // A message counts only when both its .eml and its .json open; otherwise this call leaves
        // it out.
        if (!data.open(QIODevice::ReadOnly) || !meta.open(QIODevice::ReadOnly))
            continue;
        result.append({data.readAll(), QJsonDocument::fromJson(meta.readAll()).object()});
    }
    return result;
}

} // namespace testing
