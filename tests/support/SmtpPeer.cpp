#include "tests/support/SmtpPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace testing {

SmtpPeer::SmtpPeer(const QString &user, const QString &password)
{
    // Debian's own interpreter, which has python3-aiosmtpd, whatever else
    // comes first on PATH.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VOLTANERA_SMTP_PEER), dir_.path(), user, password});
    if (!process_.waitForStarted(10000))
        return;
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(60000)) {
            qWarning("smtp_peer.py did not start: %s", process_.readAllStandardError().constData());
            return;
        }
    }
    ready_ = QJsonDocument::fromJson(process_.readLine()).object();
    started_ = !ready_.isEmpty();
}

SmtpPeer::~SmtpPeer()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

quint16 SmtpPeer::port(const QString &listener) const
{
    return static_cast<quint16>(ready_.value(QStringLiteral("ports")).toObject().value(listener).toInt());
}

QString SmtpPeer::server(const QString &listener) const
{
    return QStringLiteral("localhost:%1").arg(port(listener));
}

QList<QSslCertificate> SmtpPeer::authority() const
{
    return QSslCertificate::fromPath(ready_.value(QStringLiteral("authority")).toString());
}

QList<SmtpPeer::Received> SmtpPeer::received() const
{
    const QDir mailbox(ready_.value(QStringLiteral("mailbox")).toString());
    QList<Received> result;
    for (const QString &name : mailbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile data(mailbox.filePath(name));
        QFile meta(mailbox.filePath(QString(name).replace(QLatin1String(".eml"), QLatin1String(".json"))));
        if (!data.open(QIODevice::ReadOnly) || !meta.open(QIODevice::ReadOnly))
            continue;
        result.append({data.readAll(), QJsonDocument::fromJson(meta.readAll()).object()});
    }
    return result;
}

} // namespace testing
