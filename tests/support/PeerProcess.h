#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing {

// A test server run by a script of tests/peers under Debian's own python3:
// the script prints one JSON line once it serves, may answer commands sent
// one a line, and stops (and cleans up after itself) when its standard input
// closes, which also happens when the test dies. What it writes to standard
// error goes to the test's.
class PeerProcess {
public:
    // stopWaitMs: how long the script may take to stop before it is killed.
    PeerProcess(const QString &script, const QStringList &arguments, int stopWaitMs);
    ~PeerProcess();

    bool started() const { return !ready_.isEmpty(); }
    // The JSON line it printed once serving.
    const QJsonObject &ready() const { return ready_; }
    // Sends a command line and returns the answer line, trimmed; empty when
    // none came within waitMs.
    QByteArray ask(const QByteArray &command, int waitMs);

private:
    QByteArray readLine(int waitMs);

    QProcess process_;
    QJsonObject ready_;
    int stopWaitMs_;
};

} // namespace testing
