/*
 * Runs a script as a child process and talks to it in lines over its standard input and output.
 * The constructor blocks until the script's first line, the destructor closes its input to make it
 * stop, and ask() pairs a command with the next line read, by order alone.
 */
#include "tests/support/PeerProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace testing {

PeerProcess::PeerProcess(const QString &script, const QStringList &arguments, int stopWaitMs)
    : stopWaitMs_(stopWaitMs)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own interpreter, whatever else comes first on PATH.
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!process_.waitForStarted(10000))
        return;
    // A timeout, an early exit or a line that is not a JSON object leaves ready_ empty, which
    // started() reports as false.
    const QByteArray line = readLine(120000);
    ready_ = QJsonDocument::fromJson(line).object();
    if (ready_.isEmpty())
        qWarning("%s did not start", qPrintable(script));
}

PeerProcess::~PeerProcess()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(stopWaitMs_)) {
        qWarning("the peer did not stop in time: killed");
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray PeerProcess::readLine(int waitMs)
{
    // One deadline covers the whole wait, so output arriving in pieces cannot extend it.
    const QDeadlineTimer deadline(waitMs);
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running || deadline.hasExpired() ||
            !process_.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return process_.readLine().trimmed();
}

QByteArray PeerProcess::ask(const QByteArray &command, int waitMs)
{
    process_.write(command + '\n');
    return readLine(waitMs);
}

} // namespace testing
