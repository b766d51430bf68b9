/*
 * Prepares the demo databases the benchmarks run on, reusing an existing file where it can.
 * prepareDatabase inspects the file, then keeps it, completes it or builds it anew, and inspects
 * it again after filling. Inspection goes through a direct client session, while creating, filling
 * and switching the write mode are left to external tools, whose failures come back as
 * std::runtime_error.
 */
#include "bench/BenchDatabase.h"

#include "bench/RawClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <stdexcept>

namespace bench {

namespace {

std::runtime_error failure(const QString &text) { return std::runtime_error(text.toStdString()); }

// Runs a tool to its end and returns what it printed. Standard error is merged into the output, so
// the search for failed statements and the error text cover both streams.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw failure(QStringLiteral("cannot run %1 (scripts/install-deps installs it)").arg(program));
    // -1 means no time limit: a large fill may take longer than the default of 30 seconds.
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    // isql-fb -bail still exits 0 after some failed statements.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        output.contains(QLatin1String("Statement failed")))
        throw failure(QStringLiteral("%1 %2 failed:\n%3").arg(program, arguments.join(QLatin1Char(' ')), output));
    return output;
}

// The defaults describe a file that could not be read, so inspect has to fill in only what it
// finds.
struct State {
    bool readable = false;
    qint64 installations = 0;
    bool complete = false; // the last one with its details, the generator past the keys
};

State inspect(const QString &path, int installations)
{
    State state;
    raw::Session session;
    try {
        session.attach(path.toStdString(), "SYSDBA");
        session.startTransaction(1);
        // One row with five values: the number of installations, the highest ID, the cabinets and
        // the derivations of the last installation, and the generator. gen_id with a step of 0
        // reads the generator without advancing it.
        raw::Statement counts(session,
                              "select (select count(*) from INSTALACION), "
                              "(select coalesce(max(ID), 0) from INSTALACION), "
                              "(select count(*) from INSTALACION_ARMARIO where INSTALACION = "
                              "  (select max(ID) from INSTALACION)), "
                              "(select count(*) from INSTALACION_DERIVACIONES where INSTALACION = "
                              "  (select max(ID) from INSTALACION)), "
                              "gen_id(INSTALACION, 0) from RDB$DATABASE");
        counts.fetch(1);
        state.readable = true;
        state.installations = counts.integer(0);
        // For 1000 installations the count and the highest ID must both be 1000, the last
        // installation must have 2 cabinets and 3 derivations, and the generator must stand at
        // 1000 or more, so that the next key is a new one. The figures 2 and 3 have to agree with
        // the fill script.
        state.complete = counts.integer(0) == installations && counts.integer(1) == installations &&
                         counts.integer(2) == 2 && counts.integer(3) == 3 && counts.integer(4) >= installations;
    } catch (const Firebird::FbException &) {
        state.readable = false; // not a database we can read: built again
    }
    return state;
}

void fill(const QString &path, int installations)
{
    QFile source(QStringLiteral(VOLTANERA_BENCH_FILL_SQL));
    if (!source.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("cannot read ") + source.fileName());
    QString block = QString::fromUtf8(source.readAll());
    block.replace(QLatin1String("@INSTALACIONES@"), QString::number(installations));

    QTemporaryFile script;
    if (!script.open())
        throw failure(QStringLiteral("cannot write a temporary isql script"));
    QString quoted = path;
    // Inside an SQL string a quote is written twice; a path with an apostrophe would otherwise end
    // the string early.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    script.write("SET NAMES UTF8;\n");
    script.write(QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n").arg(quoted).toUtf8());
    script.write(block.toUtf8());
    // Closing flushes the text to disk before isql-fb reads it. The file itself stays until script
    // goes out of scope.
    script.close();

    // Without forced writes the half million rows go in several times
    // faster; the benchmarks then run with them on, as the program does.
    runTool(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path});
    runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"),
                                         script.fileName()});
    runTool(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), path});
}

} // namespace

// With 1000 wanted, a readable file holding 200 is filled up, one holding 5000 is removed and
// built again, and a complete one is returned at once with built still false.
DatabaseReport prepareDatabase(const QString &path, int installations, bool rebuild)
{
    DatabaseReport report;
    if (QFileInfo::exists(path)) {
        const State state = inspect(path, installations);
        if (!rebuild && state.complete) {
            // A run stopped between the two gfix calls would leave them off.
            runTool(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"), path});
            return report;
        }
        // A demo database short of installations is completed; anything
        // else is built again.
        if (rebuild || !state.readable || state.installations > installations) {
            if (!QFile::remove(path))
                throw failure(QStringLiteral("cannot remove ") + path);
        }
    }
    // True for a completed file as well as for a new one; createSeconds stays 0 when only the fill
    // was needed.
    report.built = true;
    QElapsedTimer timer;
    // Asked again because the file may have been removed just above.
    if (!QFileInfo::exists(path)) {
        timer.start();
        runTool(QStringLiteral(VOLTANERA_CREATE_DATABASE), {path, QStringLiteral("--demo")});
        report.createSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    timer.start();
    fill(path, installations);
    report.fillSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The tools may end without an error and still leave too little, so the result is judged by
    // the same test that decides on reuse.
    if (!inspect(path, installations).complete)
        throw failure(QStringLiteral("the database was filled but is not complete: ") + path);
    return report;
}

QString sizedDatabasePath(int installations)
{
    // The directory macro and the name join into one literal when compiled; 1000 gives
    // startup-1000.fdb.
    return QStringLiteral(VOLTANERA_BENCH_DIR "/startup-%1.fdb").arg(installations);
}

void shareWithTheServer(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

} // namespace bench
