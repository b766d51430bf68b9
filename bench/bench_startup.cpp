// Measures whether the program's start-up, its moves over the installations
// and its memory stay flat as the installations grow, on two demo databases
// of 100 and 1 000 000 installations:
//
//   START   TDatos::DataModuleCreate() (connect, open the installations,
//           stand on the last one with its details and location lists) at
//           1 000 000 against the same at 100, alternately;
//   MOVE    from the last of 1 000 000 installations, N moves prior and then
//           N next back, reading every field's value of each record
//           reached, against the raw client reading the same rows by key
//           with the statements the data set sends (Query::windowSql:
//           Before going down, After coming back up, 64 rows a read) and
//           decoding every column of each row it reaches;
//   MEMORY  resident memory (VmRSS, and its peak VmHWM) of a fresh process
//           after DataModuleCreate() at 1 000 000 against one at 100.
//
// Each is measured on the embedded engine and through the Firebird server
// on 127.0.0.1 (password in VOLTANERAIEE_TEST_SERVER_PASSWORD, which
// scripts/bench startup sets; without it the server lines are skipped).
//
// MOVE runs on a data set of its own configured as TDatos's installation
// data set (same select, key and guard, one field per column, on a
// connection and transaction started as the data module's), not on the data
// module's: there every move also reloads the cabinets, the derivations, the
// attachments and the location lists, work the raw side would have to copy
// statement by statement and that does not grow with the installations
// (bench_data_layer's NEXT measures it). Here both sides do just this: reach
// each row by key and turn its columns into values. The raw side reads each
// row once a direction, a window after another; the data set may still hold
// some of the rows on its way back (up to DataSet::kWindowCapacity) and read
// fewer.
//
// Through the server the data layer's calls run on their own thread, as the
// program runs them there (db::setSlowCallWait); --calls-inline runs them on
// the asking thread. The embedded engine's calls always run inline, as in
// the program.
//
//   bench_startup [--runs N] [--moves N] [--installations N] [--rebuild]
//                 [--via embedded|server|both] [--calls-inline] [--check]
#include "bench/BenchDatabase.h"
#include "bench/Measure.h"
#include "bench/RawClient.h"

#include "data/UDatos.h"
#include "platform/db/CallThread.h"
#include "platform/db/Connection.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kSmall = 100;
constexpr double kStartTarget = 1.5;
constexpr double kMoveTarget = 1.3;
constexpr double kMemoryTargetMb = 20;
const QString kUser = QStringLiteral("SYSDBA");
const char *const kPasswordVariable = "VOLTANERAIEE_TEST_SERVER_PASSWORD";

struct Options {
    int runs = 5;
    int moves = 1000;
    int installations = 1000000;
    bool rebuild = false;
    bool check = false;
    bool embedded = true;
    bool server = true;
    bool callsInline = false;
    // Hidden: the child process that measures its own memory.
    QString childDatabase;
};

// One way to the database files: the embedded engine, or the server.
struct Road {
    const char *name;
    QString prefix; // before the file's path: empty, or "127.0.0.1:"
    QString password;
    QString database(const QString &path) const { return prefix + path; }
};

std::unique_ptr<TDatos> newDatos(const config::MachineSettings &settings, bench::QuietView &view,
                                 const QString &password)
{
    return std::make_unique<TDatos>(
        settings, view,
        [password](db::LoginRequest &login) {
            login.password = password;
            return true;
        },
        QByteArray(32, 'b'));
}

config::MachineSettings settingsFor(const QString &database) { return {database, kUser, QString(), QString()}; }

void requireOnLast(const TDatos &datos, int installations)
{
    if (datos.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger() != installations)
        throw std::runtime_error("DataModuleCreate did not stand on the last installation");
}

// --- START ---------------------------------------------------------------------------

double startOnce(const QString &database, const QString &password, int installations)
{
    bench::QuietView view;
    const std::unique_ptr<TDatos> datos = newDatos(settingsFor(database), view, password);
    const auto start = Clock::now();
    if (!datos->DataModuleCreate())
        throw std::runtime_error("DataModuleCreate failed");
    const double ms = msSince(start);
    requireOnLast(*datos, installations);
    datos->DataModuleDestroy();
    return ms;
}

struct Figure {
    std::string name;
    bool measured = false;
    bool onTarget = false;
    std::string verdict;
};

// A measured ratio against its target.
Figure ratioFigure(const std::string &name, double ratio, double target)
{
    Figure f{name, true, ratio <= target, {}};
    char text[160];
    std::snprintf(text, sizeof text, "ratio %.2f %s %.1f", ratio, f.onTarget ? "<=" : ">", target);
    f.verdict = text;
    return f;
}

void printSpread(const char *label, const std::vector<double> &values)
{
    std::printf(" %s %.3f..%.3f", label, *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

Figure measureStart(const Road &road, const Options &o)
{
    const QString small = road.database(bench::sizedDatabasePath(kSmall));
    const QString large = road.database(bench::sizedDatabasePath(o.installations));
    // Warm both up (the engine's page cache, the statements' first
    // preparation), then alternate which goes first.
    startOnce(small, road.password, kSmall);
    startOnce(large, road.password, o.installations);
    std::vector<double> smallMs, largeMs;
    for (int run = 0; run < o.runs; ++run) {
        if (run % 2 == 0) {
            largeMs.push_back(startOnce(large, road.password, o.installations));
            smallMs.push_back(startOnce(small, road.password, kSmall));
        } else {
            smallMs.push_back(startOnce(small, road.password, kSmall));
            largeMs.push_back(startOnce(large, road.password, o.installations));
        }
    }
    const double ratio = median(largeMs) / median(smallMs);
    std::printf("START %s: %d installations %.3f ms, %d installations %.3f ms, ratio %.2f\n", road.name,
                o.installations, median(largeMs), kSmall, median(smallMs), ratio);
    std::printf("  (ms per DataModuleCreate; median of %d runs;", o.runs);
    printSpread("large", largeMs);
    printSpread("small", smallMs);
    std::printf(")\n");
    std::fflush(stdout);
    return ratioFigure(std::string("START ") + road.name, ratio, kStartTarget);
}

// --- MOVE ----------------------------------------------------------------------------

// What a walk read: checked to be the same on both sides.
struct Tally {
    long long idSum = 0;
    long rows = 0;
    long values = 0; // non-null values decoded
    bool operator==(const Tally &) const = default;
};

// The installation data set as TDatos configures it, on a connection and
// transaction of its own.
struct OurSide {
    db::Connection connection;
    db::Transaction transaction{connection};
    db::EditableDataSet installations{QStringLiteral("DSinstalacion"), transaction, QStringLiteral("INSTALACION")};
    std::vector<db::Field *> fields;
    db::Field *id = nullptr;

    OurSide(const QString &database, const QString &password)
    {
        connection.databaseName = database;
        connection.params = {QStringLiteral("lc_ctype=WIN1252"), QStringLiteral("user_name=") + kUser};
        if (!password.isEmpty())
            connection.setParam(QStringLiteral("password"), password);
        connection.sqlDialect = 3;
        connection.connect();
        transaction.start();
        installations.sql = QStringList{QStringLiteral("select * from INSTALACION"), QString(),
                                        QStringLiteral("order by id")};
        installations.generatorName = QStringLiteral("INSTALACION");
        installations.windowKey = QStringLiteral("ID");
        installations.guardColumns = {QStringLiteral("ENVIADO")};
        installations.open();
        installations.last();
        for (const auto &field : installations.fields())
            fields.push_back(field.get());
        id = &installations.fieldByName(QStringLiteral("ID"));
    }
    ~OurSide()
    {
        installations.close();
        if (transaction.active())
            transaction.commit();
        connection.disconnect();
    }

    void read(Tally &t) const
    {
        for (const db::Field *field : fields)
            t.values += field->value().isNull() ? 0 : 1;
        t.idSum += id->asInteger();
        ++t.rows;
    }

    // From the last installation, moves prior and as many next back.
    double walk(int moves, int last, Tally &t)
    {
        if (id->asInteger() != last)
            throw std::runtime_error("the data set is not on the last installation");
        const auto start = Clock::now();
        for (int i = 0; i < moves; ++i) {
            installations.prior();
            read(t);
        }
        for (int i = 0; i < moves; ++i) {
            installations.next();
            read(t);
        }
        const double ms = msSince(start);
        if (id->asInteger() != last)
            throw std::runtime_error("the data set did not come back to the last installation");
        return ms;
    }
};

std::string serverText(const QString &sql)
{
    return db::win1252::encode(db::sql::toPositional(sql).text).toStdString();
}

// The raw client reading the same rows by key with the data set's own
// window statements.
struct RawSide {
    raw::Session session;
    std::unique_ptr<raw::Statement> before, after;
    unsigned idColumn = 0;

    RawSide(const std::string &database, const std::string &password, const QString &beforeSql,
            const QString &afterSql)
    {
        session.attach(database, kUser.toStdString(), password);
        session.startTransaction(db::Transaction::kLockTimeoutSeconds);
        before = std::make_unique<raw::Statement>(session, serverText(beforeSql));
        after = std::make_unique<raw::Statement>(session, serverText(afterSql));
        if (before->paramCount() != 1 || after->paramCount() != 1)
            throw std::runtime_error("a window statement does not take just the key");
    }

    void read(const raw::Statement &s, Tally &t) const
    {
        for (unsigned c = 0; c < s.columnCount(); ++c)
            t.values += s.value(c).isNull() ? 0 : 1;
        t.idSum += s.value(idColumn).toInt();
        ++t.rows;
    }

    // Reads `count` rows past key in one direction, a window at a time,
    // each read starting after the last row the previous one reached.
    int readFrom(raw::Statement &s, int key, int count, Tally &t)
    {
        int done = 0;
        while (done < count) {
            s.setInt(0, key);
            long got = s.fetch(db::DataSet::kWindowRows, [&] {
                if (done >= count)
                    return;
                read(s, t);
                key = static_cast<int>(s.integer(idColumn));
                ++done;
            });
            if (got == 0)
                throw std::runtime_error("the raw side ran out of installations");
            if (got < db::DataSet::kWindowRows && done < count)
                throw std::runtime_error("the raw side ran out of installations");
        }
        return key;
    }

    double walk(int moves, int last, Tally &t)
    {
        const auto start = Clock::now();
        const int lowest = readFrom(*before, last, moves, t);
        // Back up: the rows above the lowest one, the last included.
        readFrom(*after, lowest, moves, t);
        return msSince(start);
    }
};

Figure measureMove(const Road &road, const Options &o)
{
    const QString path = bench::sizedDatabasePath(o.installations);
    OurSide ours(road.database(path), road.password);
    const QString beforeSql = ours.installations.windowSql(db::WindowRead::Before);
    const QString afterSql = ours.installations.windowSql(db::WindowRead::After);
    if (beforeSql.isEmpty() || afterSql.isEmpty())
        throw std::runtime_error("the installation data set is not read by key");
    RawSide raw(road.database(path).toStdString(), road.password.toStdString(), beforeSql, afterSql);
    // One field per column, in the select's order.
    const auto idField = std::find(ours.fields.begin(), ours.fields.end(), ours.id);
    raw.idColumn = static_cast<unsigned>(idField - ours.fields.begin());

    // The first walk of each warms up and must read the same values.
    Tally ourTally, rawTally;
    ours.walk(o.moves, o.installations, ourTally);
    raw.walk(o.moves, o.installations, rawTally);
    if (!(ourTally == rawTally))
        throw std::runtime_error("the data set and the raw client read different rows or values");
    if (ourTally.rows != 2L * o.moves)
        throw std::runtime_error("a walk did not reach every row");

    std::vector<double> oursMs, rawMs;
    for (int run = 0; run < o.runs; ++run) {
        Tally a, b;
        if (run % 2 == 0) {
            oursMs.push_back(ours.walk(o.moves, o.installations, a));
            rawMs.push_back(raw.walk(o.moves, o.installations, b));
        } else {
            rawMs.push_back(raw.walk(o.moves, o.installations, b));
            oursMs.push_back(ours.walk(o.moves, o.installations, a));
        }
    }
    const double ratio = median(oursMs) / median(rawMs);
    std::printf("MOVE %s: ours %.3f ms, raw %.3f ms, ratio %.2f\n", road.name, median(oursMs), median(rawMs), ratio);
    std::printf("  (%d prior then %d next from the last of %d installations, %zu fields a row, %ld values; "
                "median of %d runs;",
                o.moves, o.moves, o.installations, ours.fields.size(), ourTally.values, o.runs);
    printSpread("ours", oursMs);
    printSpread("raw", rawMs);
    std::printf(")\n");
    std::fflush(stdout);
    return ratioFigure(std::string("MOVE ") + road.name, ratio, kMoveTarget);
}

// --- MEMORY --------------------------------------------------------------------------

struct Memory {
    double rssMb = 0;
    double peakMb = 0;
};

// VmRSS and VmHWM of this process, in MB.
Memory ownMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    Memory m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            m.rssMb = parts[1].toDouble() / 1024;
        else if (parts[0] == "VmHWM:")
            m.peakMb = parts[1].toDouble() / 1024;
    }
    return m;
}

// In the child: start the data module, print its memory, leave.
int childMemory(const Options &o)
{
    const QString password = qEnvironmentVariable(kPasswordVariable);
    const bool remote = o.childDatabase.contains(QLatin1Char(':')) && !o.childDatabase.startsWith(QLatin1Char('/'));
    bench::QuietView view;
    const std::unique_ptr<TDatos> datos =
        newDatos(settingsFor(o.childDatabase), view, remote ? password : QString());
    if (!datos->DataModuleCreate())
        throw std::runtime_error("DataModuleCreate failed");
    requireOnLast(*datos, o.installations);
    const Memory m = ownMemory();
    std::printf("memory %.3f %.3f\n", m.rssMb, m.peakMb);
    std::fflush(stdout);
    datos->DataModuleDestroy();
    return 0;
}

Memory memoryOfChild(const QString &database, int installations)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), database, QStringLiteral("--installations"),
                 QString::number(installations)});
    if (!child.waitForStarted() || !child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        throw std::runtime_error("the memory child process failed on " + database.toStdString());
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 3 || words[0] != "memory")
        throw std::runtime_error("the memory child process said nothing useful");
    return {words[1].toDouble(), words[2].toDouble()};
}

Figure measureMemory(const Road &road, const Options &o)
{
    const Memory small = memoryOfChild(road.database(bench::sizedDatabasePath(kSmall)), kSmall);
    const Memory large = memoryOfChild(road.database(bench::sizedDatabasePath(o.installations)), o.installations);
    const double difference = large.rssMb - small.rssMb;
    std::printf("MEMORY %s: %d installations %.1f MB (peak %.1f), %d installations %.1f MB (peak %.1f), "
                "difference %.1f MB (peak %.1f MB)\n",
                road.name, o.installations, large.rssMb, large.peakMb, kSmall, small.rssMb, small.peakMb,
                difference, large.peakMb - small.peakMb);
    std::printf("  (VmRSS and VmHWM of a fresh process after DataModuleCreate)\n");
    std::fflush(stdout);
    Figure f{std::string("MEMORY ") + road.name, true, difference <= kMemoryTargetMb, {}};
    char text[160];
    std::snprintf(text, sizeof text, "difference %.1f MB %s %.0f MB", difference, f.onTarget ? "<=" : ">",
                  kMemoryTargetMb);
    f.verdict = text;
    return f;
}

// --- main ---------------------------------------------------------------------------------

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--runs") && hasValue)
            o.runs = args[++i].toInt();
        else if (a == QLatin1String("--moves") && hasValue)
            o.moves = args[++i].toInt();
        else if (a == QLatin1String("--installations") && hasValue)
            o.installations = args[++i].toInt();
        else if (a == QLatin1String("--rebuild"))
            o.rebuild = true;
        else if (a == QLatin1String("--check"))
            o.check = true;
        else if (a == QLatin1String("--calls-inline"))
            o.callsInline = true;
        else if (a == QLatin1String("--via") && hasValue) {
            const QString via = args[++i];
            o.embedded = via == QLatin1String("embedded") || via == QLatin1String("both");
            o.server = via == QLatin1String("server") || via == QLatin1String("both");
            if (!o.embedded && !o.server)
                return false;
        } else if (a == QLatin1String("--child") && hasValue)
            o.childDatabase = args[++i];
        else
            return false;
    }
    return o.runs > 0 && o.moves > 0 && (!o.childDatabase.isEmpty() || o.installations > kSmall + o.moves);
}

void reportDatabase(const QString &path, int installations, const bench::DatabaseReport &built)
{
    if (built.built)
        std::printf("database: %s, %d installations, built in %.1f s (create %.1f s, fill %.1f s)\n",
                    qPrintable(path), installations, built.createSeconds + built.fillSeconds, built.createSeconds,
                    built.fillSeconds);
    else
        std::printf("database: %s, %d installations, reused\n", qPrintable(path), installations);
    std::fflush(stdout);
}

int run(const Options &o)
{
    std::printf("calls through the server: %s\n",
                o.callsInline ? "on the asking thread (--calls-inline)" : "on their own thread, as the program runs them");
    QDir().mkpath(QStringLiteral(VOLTANERA_BENCH_DIR));
    for (const int installations : {kSmall, o.installations}) {
        const QString path = bench::sizedDatabasePath(installations);
        reportDatabase(path, installations, bench::prepareDatabase(path, installations, o.rebuild));
        bench::shareWithTheServer(path);
    }

    std::vector<Figure> figures;
    std::vector<Road> roads;
    if (o.embedded)
        roads.push_back({"embedded", QString(), QString()});
    const QString password = qEnvironmentVariable(kPasswordVariable);
    if (o.server) {
        if (password.isEmpty()) {
            std::printf("server: skipped, %s is not set (scripts/bench startup starts the server and sets it)\n",
                        kPasswordVariable);
            for (const char *name : {"START server", "MOVE server", "MEMORY server"})
                figures.push_back({name, false, false, "not measured"});
        } else {
            roads.push_back({"server", QStringLiteral("127.0.0.1:"), password});
        }
    }

    for (const Road &road : roads) {
        // The program's way, without a user interface to keep painting.
        const bool offThread = !o.callsInline && !road.prefix.isEmpty();
        db::setSlowCallWait(!offThread ? db::SlowCallWait() : [](const std::function<bool(int)> &waitForEnd) {
            while (!waitForEnd(1000)) {
            }
        });
        // The embedded engine holds a file for one process: the children
        // measure before this process attaches, and this process lets go of
        // both files before the next road.
        figures.push_back(measureMemory(road, o));
        // Held for the road's measures so that the engine keeps each file
        // open and cached between start-ups: they measure the program, not
        // the engine opening the file again.
        std::vector<std::unique_ptr<raw::Session>> keepers;
        for (const int installations : {kSmall, o.installations}) {
            keepers.push_back(std::make_unique<raw::Session>());
            keepers.back()->attach(road.database(bench::sizedDatabasePath(installations)).toStdString(), kUser.toStdString(),
                                   road.password.toStdString());
        }
        figures.push_back(measureStart(road, o));
        figures.push_back(measureMove(road, o));
    }

    bool missed = false;
    for (const Figure &f : figures) {
        const bool ok = f.measured && f.onTarget;
        missed = missed || !ok;
        std::printf("verdict %s: %s, %s\n", f.name.c_str(), f.verdict.c_str(),
                    !f.measured ? "NOT MEASURED" : ok ? "on target" : "OVER TARGET");
    }
    return o.check && missed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: bench_startup [--runs N] [--moves N] [--installations N] [--rebuild] "
                             "[--via embedded|server|both] [--calls-inline] [--check]\n");
        return 2;
    }

    try {
        return options.childDatabase.isEmpty() ? run(options) : childMemory(options);
    } catch (const Firebird::FbException &e) {
        std::fprintf(stderr, "bench_startup: %s\n", raw::errorText(e).c_str());
    } catch (const platform::Abort &) {
        std::fprintf(stderr, "bench_startup: an operation was refused\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
    }
    return 1;
}
