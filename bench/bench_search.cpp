// Measures whether opening the search window stays flat as the installations
// grow, on the two demo databases of 100 and 1 000 000 installations that
// bench_startup builds (build/bench/startup-N.fdb), on the embedded engine
// and through the Firebird server on 127.0.0.1:
//
//   OPEN    the search button's steps on the main window's installation (the
//           last): RefrescarLista, Posicionar, the grid painted, at
//           1 000 000 against the same at 100, alternately; target 1.5. The
//           count that sizes the scroll bar follows in the background: its
//           arrival is printed, and each run waits for it before the next;
//   MEMORY  resident memory of a fresh process once the window is open and
//           counted at 1 000 000 against one at 100; target within 20 MB;
//   FILTER  the sent box ticked at 1 000 000 (the list read again, its first
//           screen painted and its count arrived) against the raw client
//           reading the same first window of rows and the same count;
//           target 1.3;
//   TRIPS   through a relay in front of the server (DelayProxy): the client's
//           round trips of the start-up, a move, OPEN and FILTER at 100 and at
//           1 000 000 (OPEN at 1 000 000 no more than at 100 plus 5), and
//           their times with 0 and 10 ms of delay each way.
//
//   bench_search [--runs N] [--installations N] [--via embedded|server|both] [--check]
//
// The server's password comes in VOLTANERAIEE_TEST_SERVER_PASSWORD (scripts/bench
// search starts the server and sets it); without it the server's lines are skipped.
#include "bench/BenchDatabase.h"
#include "bench/DelayProxy.h"
#include "bench/Measure.h"
#include "bench/RawClient.h"

#include "data/UDatos.h"
#include "platform/db/CallThread.h"
#include "platform/db/KeyWindow.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Win1252.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

// The base size that the OPEN ratio, the memory growth and the trips allowance are taken against.
// parse refuses a large size that is not above it, so the two sides of a run always differ.
constexpr int kSmall = 100;
constexpr double kOpenTarget = 1.5;
constexpr double kFilterTarget = 1.3;
constexpr double kMemoryTargetMb = 20;
// An allowance added to the trips at 100, not a ratio: 12 trips there allow 17 at the large size,
// and 18 misses.
constexpr long kTripsTarget = 5;
const QString kUser = QStringLiteral("SYSDBA");
const char *const kPasswordVariable = "VOLTANERAIEE_TEST_SERVER_PASSWORD";

struct Options {
    int runs = 7;
    int installations = 1000000;
    bool embedded = true;
    bool server = true;
    // Changes the exit code alone. Without it a missed target is still printed, and the program
    // returns 0.
    bool check = false;
    // Hidden: the child process that measures its own memory.
    QString childDatabase;
    // Taken by parse from the environment variable that childMemoryMb sets, not from an argument.
    // Empty on the embedded engine.
    QString childPassword;
};

// The outcome of one measure on one road. run prints them together at the end, and an entry with
// measured false counts as missed there, whatever onTarget says.
struct Figure {
    std::string name;
    bool measured;
    bool onTarget;
    std::string verdict;
};

// The data module started as the program starts it, and the search window
// created once, as the search button creates it.
struct Setup {
    // Connects, opens the data, builds the window and waits for its first count, so a finished
    // Setup has no count of its own left running in the background. measureTrips times this whole
    // constructor as the start-up.
    Setup(const QString &database, const QString &password)
        : datos(std::make_unique<TDatos>(
              config::MachineSettings{database, kUser, QString(), QString()}, view,
              [password](db::LoginRequest &login) {
                  // Answers the login request in place of a user; returning true lets the
                  // connection go on. The password is captured by value because the callback is
                  // kept by the data module, beyond this constructor's parameters.
                  login.password = password;
                  return true;
              },
              QByteArray(32, 'b')))
    {
        if (!datos->DataModuleCreate())
            throw std::runtime_error("DataModuleCreate failed on " + database.toStdString());
        // DataModuleCreate leaves the data set on the last installation, so this is the row that
        // openOnce looks for. It is kept because later moves, such as the prior in measureTrips,
        // leave that row.
        lastId = datos->DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger();
        window = std::make_unique<TFbinstalacion>(*datos);
        window->show();
        // Waits for the count that showing the list set off; otherwise it could still be running
        // when the first timed step starts and weigh on its time.
        window->Qinst.waitForRowSpan();
    }
    ~Setup()
    {
        // The window works on the data module it was given by reference, so it goes first, while
        // the data sets are still open; only then is the module shut down.
        window.reset();
        datos->DataModuleDestroy();
    }

    // Declared before datos, which is built with a reference to it: members are built in this
    // order and destroyed in reverse, so the view outlives the data module.
    bench::QuietView view;
    std::unique_ptr<TDatos> datos;
    std::unique_ptr<TFbinstalacion> window;
    int lastId = 0;
};

// Both times run from the same start, so counted includes shown and is never the smaller of the
// two.
struct Opening {
    double shown;   // ms until the list shows on its row
    double counted; // ms until its count arrived
};

// Repeats the search button's steps on a window that already exists, so the cost of building the
// window stays out of the time. It throws when the list did not end up as expected, since the time
// of a wrong opening would mean nothing.
Opening openOnce(Setup &s)
{
    const auto start = Clock::now();
    s.window->RefrescarLista();
    s.window->Posicionar(s.lastId);
    // repaint paints before it returns, where update would only queue the painting and leave it
    // out of the measured time.
    s.window->DBGrid1->viewport()->repaint();
    // Taken before the wait below, so the count's arrival does not enter the figure that OPEN is
    // judged by.
    const double shown = msSince(start);
    const db::RowSpan span = s.window->Qinst.waitForRowSpan();
    const double counted = msSince(start);
    // Three things must hold: the selection is on the wanted row, the data set stays within its
    // window's capacity instead of holding the whole table, and the count has arrived.
    if (s.window->IdSeleccionado() != s.lastId || s.window->Qinst.recordCount() > db::DataSet::kWindowCapacity ||
        !span.known())
        throw std::runtime_error("the list did not open on the last installation with its count");
    return {shown, counted};
}

// Ticks the sent box (the list read again under enviado='S'), or clears it
// back to all (greyed), which is not measured.
double filterOnce(Setup &s, bool tick)
{
    const auto start = Clock::now();
    // Qt signals a check box only when its state changes, so a second tick in a row would read
    // nothing. This is why callers clear the box with filterOnce(s, false) between two measured
    // ticks.
    s.window->CBenv->setCheckState(tick ? Qt::Checked : Qt::PartiallyChecked);
    s.window->DBGrid1->viewport()->repaint();
    const db::RowSpan span = s.window->Qinst.waitForRowSpan();
    const double ms = msSince(start);
    // A time without a count, or with the list closed, is refused, as it would not cover the work
    // that the raw client does.
    if (!span.known() || !s.window->Qinst.active())
        throw std::runtime_error("the filtered list has no count");
    return ms;
}

// Gives the raw client its statement as bytes: named parameters become positional ones, and the
// text is encoded in Windows-1252.
std::string serverText(const QString &sql)
{
    return db::win1252::encode(db::sql::toPositional(sql).text).toStdString();
}

// Compares medians, so one slow run does not move the result: 3.0 ms against 2.0 ms gives 1.50.
// Both lists need at least one entry, which parse ensures by refusing zero runs.
double ratioLine(const char *name, const std::vector<double> &ours, const std::vector<double> &base,
                 const char *oursName, const char *baseName)
{
    const double ratio = median(ours) / median(base);
    std::printf("%s: %s %.2f ms, %s %.2f ms, ratio %.2f (medians of %zu runs)\n", name, oursName, median(ours),
                baseName, median(base), ratio, ours.size());
    std::fflush(stdout);
    return ratio;
}

Figure measureOpen(const char *road, Setup &small, Setup &large, int runs)
{
    std::vector<double> smallShown, largeShown, smallCounted, largeCounted;
    // One untimed opening of each size first, so that neither side's first measured run pays for
    // filling caches.
    openOnce(small);
    openOnce(large);
    for (int run = 0; run < runs; ++run) {
        // Even runs take the small database first and odd runs the large one, so an advantage from
        // going second, or a drift of the machine, falls on both sides.
        for (Setup *s : run % 2 ? std::vector<Setup *>{&large, &small} : std::vector<Setup *>{&small, &large}) {
            const Opening o = openOnce(*s);
            (s == &small ? smallShown : largeShown).push_back(o.shown);
            (s == &small ? smallCounted : largeCounted).push_back(o.counted);
        }
    }
    const std::string name = std::string("OPEN ") + road;
    const double ratio = ratioLine(name.c_str(), largeShown, smallShown, "large", "100");
    std::printf("  the count arrives after %.1f ms (large) and %.1f ms (100)\n", median(largeCounted),
                median(smallCounted));
    char verdict[96];
    // The comparison uses the full ratio and the text a rounded one, so a ratio of 1.504 prints as
    // 1.50 and is still over the target of 1.5.
    std::snprintf(verdict, sizeof verdict, "ratio %.2f %s %.1f", ratio, ratio <= kOpenTarget ? "<=" : ">",
                  kOpenTarget);
    return {name, true, ratio <= kOpenTarget, verdict};
}

// Compares the window's own filter change with a raw session running the same two reads. Only the
// large database is used here, because the base is the raw client and not the small size.
Figure measureFilter(const char *road, Setup &large, const QString &database, const QString &password, int runs)
{
    raw::Session session;
    session.attach(database.toStdString(), kUser.toStdString(), password.toStdString());
    // Uses the data layer's lock timeout, so both sides read under the same waiting rule.
    session.startTransaction(db::Transaction::kLockTimeoutSeconds);
    const QStringList select{large.window->Qinst.sql[0], QStringLiteral("Where  enviado='S'"),
                             large.window->Qinst.sql[2]};
    // Built with the data layer's own statement builder and row limit, so the raw client reads the
    // same first window of rows as the grid and not the whole result.
    raw::Statement window(session, serverText(db::windowStatement(select, QStringLiteral("ID"), db::WindowRead::First,
                                                                  db::DataSet::kWindowRows)));
    raw::Statement count(session, serverText(db::countStatement(select, QStringLiteral("ID"))));
    // The clock covers just the two fetches. Both statements are created once, outside it, and
    // used again on each run.
    const auto rawOnce = [&] {
        const auto start = Clock::now();
        window.fetch();
        count.fetch();
        return msSince(start);
    };
    std::vector<double> ours, base;
    // The warm-up ticks and clears the box, then runs the raw reads once. It has to leave the box
    // cleared, or the first timed tick would change nothing.
    filterOnce(large, true);
    filterOnce(large, false);
    rawOnce();
    for (int run = 0; run < runs; ++run) {
        // The two sides swap places on each run, so neither always finds the pages that the other
        // has just read.
        if (run % 2) {
            base.push_back(rawOnce());
            ours.push_back(filterOnce(large, true));
        } else {
            ours.push_back(filterOnce(large, true));
            base.push_back(rawOnce());
        }
        // Untimed, and needed before the next run: it puts the box back so that the next tick is a
        // change.
        filterOnce(large, false);
    }
    // Ends the read transaction by hand before the statements and then the session are destroyed,
    // in reverse order of their declaration.
    session.commit();
    const std::string name = std::string("FILTER ") + road;
    const double ratio = ratioLine(name.c_str(), ours, base, "ours", "raw");
    char verdict[96];
    std::snprintf(verdict, sizeof verdict, "ratio %.2f %s %.1f", ratio, ratio <= kFilterTarget ? "<=" : ">",
                  kFilterTarget);
    return {name, true, ratio <= kFilterTarget, verdict};
}

// --- MEMORY --------------------------------------------------------------------------

double residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:   204800 kB", mid(6) drops the label, trimmed removes the
        // padding, and the first word left is 204800, in kB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// Runs in the process that childMemoryMb starts. The memory is read while s is still alive, so the
// open window and its rows are part of the figure.
int memoryChild(const Options &o)
{
    Setup s(o.childDatabase, o.childPassword);
    openOnce(s);
    // The parent finds the number by the "rss " before it, so the two must change together.
    std::printf("rss %.0f\n", residentKb());
    return 0;
}

// Starts this same executable again, so that the figure is that of a fresh process and holds
// nothing this one has already allocated.
double childMemoryMb(const QString &database, const QString &password)
{
    QProcess child;
    QStringList arguments{QStringLiteral("--memory-child"), database};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment because a process's arguments show up in process
    // listings.
    env.insert(QStringLiteral("BENCH_CHILD_PASSWORD"), password);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits up to ten minutes, as the limit is in milliseconds. A child that runs out of time or
    // returns an error code stops the benchmark with the child's own error text.
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        throw std::runtime_error("the memory child failed: " + child.readAllStandardError().toStdString());
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("rss ");
    // Skips the four characters of the label and turns kB into MB: "rss 204800" gives 200.0.
    return out.mid(at + 4).trimmed().toDouble() / 1024.0;
}

Figure measureMemory(const char *road, const QString &prefix, const QString &password, int installations)
{
    const double small = childMemoryMb(prefix + bench::sizedDatabasePath(kSmall), password);
    const double large = childMemoryMb(prefix + bench::sizedDatabasePath(installations), password);
    // A difference and not a ratio, so the memory that both processes need anyway cancels out:
    // 80.0 MB and 95.5 MB give +15.5 MB.
    const double growth = large - small;
    std::printf("MEMORY %s: resident %.1f MB at 100, %.1f MB at %d, +%.1f MB\n", road, small, large, installations,
                growth);
    char verdict[96];
    std::snprintf(verdict, sizeof verdict, "+%.1f MB %s %.0f MB", growth, growth <= kMemoryTargetMb ? "<=" : ">",
                  kMemoryTargetMb);
    return {std::string("MEMORY ") + road, true, growth <= kMemoryTargetMb, verdict};
}

// --- TRIPS ---------------------------------------------------------------------------

struct Trips {
    long trips = 0;
    double ms = 0;
};

// Runs one step and returns what it cost. The count is reset first, so trips made by earlier
// unmeasured work are dropped; the braces evaluate left to right, so the trips are read before the
// clock.
template <typename F>
Trips throughProxy(bench::DelayProxy &proxy, F &&step)
{
    proxy.resetCount();
    const auto start = Clock::now();
    step();
    return {proxy.roundTrips(), msSince(start)};
}

Figure measureTrips(const QString &password, int installations)
{
    std::vector<Figure> figures;
    // 3050 is Firebird's usual port, where the server behind the relay listens.
    bench::DelayProxy proxy(3050, 0);
    const QString prefix = QStringLiteral("127.0.0.1/%1:").arg(proxy.port());
    long openSmall = 0, openLarge = 0;
    std::printf("TRIPS through a relay in front of the server (round trips; ms at 0 and 10 ms each way):\n");
    std::printf("  %-28s %10s %10s %10s %10s\n", "", "trips", "0 ms", "10 ms", "");
    for (const int n : {kSmall, installations}) {
        // Indexed by delay first (0 for none, 1 for 10 ms each way), then by step in the order of
        // the names below.
        Trips trips[2][4];
        for (int delayIndex = 0; delayIndex < 2; ++delayIndex) {
            // With 10 ms each way a round trip costs about 20 ms more, so 15 trips add some 300
            // ms.
            proxy.setDelay(delayIndex == 0 ? 0 : 10);
            // Each delay gets a new Setup, destroyed at the end of its pass, so the start-up is
            // measured from an unconnected state both times.
            std::unique_ptr<Setup> s;
            trips[delayIndex][0] = throughProxy(proxy, [&] { s = std::make_unique<Setup>(prefix + bench::sizedDatabasePath(n), password); });
            // Leaves the last installation; the opening that follows still goes to lastId, not to
            // the row reached here.
            trips[delayIndex][1] = throughProxy(proxy, [&] { s->datos->DSinstalacion.prior(); });
            trips[delayIndex][2] = throughProxy(proxy, [&] { openOnce(*s); });
            trips[delayIndex][3] = throughProxy(proxy, [&] { filterOnce(*s, true); });
            filterOnce(*s, false);
        }
        const char *names[] = {"start-up (with the window)", "a move", "opening (to its count)",
                               "filter change (to its count)"};
        // The trips shown are those of the pass without delay; the times come from both passes.
        for (int i = 0; i < 4; ++i)
            std::printf("  %-28s %10ld %10.1f %10.1f   at %d\n", names[i], trips[0][i].trips, trips[0][i].ms,
                        trips[1][i].ms, n);
        (n == kSmall ? openSmall : openLarge) = trips[0][2].trips;
    }
    std::fflush(stdout);
    // Judges the opening alone, by its trips and not its time. The other steps are printed for
    // reading.
    const bool ok = openLarge <= openSmall + kTripsTarget;
    char verdict[96];
    std::snprintf(verdict, sizeof verdict, "%ld round trips at large, %ld at 100 (target +%ld)", openLarge, openSmall,
                  kTripsTarget);
    return {"TRIPS server", true, ok, verdict};
}

// --- the run -------------------------------------------------------------------------

int run(const Options &o)
{
    QDir().mkpath(QStringLiteral(VOLTANERA_BENCH_DIR));
    for (const int n : {kSmall, o.installations}) {
        const QString path = bench::sizedDatabasePath(n);
        const bench::DatabaseReport built = bench::prepareDatabase(path, n, false);
        std::printf("database: %s, %d installations, %s\n", qPrintable(path), n, built.built ? "built" : "reused");
        bench::shareWithTheServer(path);
    }
    std::fflush(stdout);

    // An empty prefix marks the embedded engine; the loop below goes by that and not by the name.
    struct Road {
        const char *name;
        QString prefix, password;
    };
    std::vector<Road> roads;
    std::vector<Figure> figures;
    if (o.embedded)
        roads.push_back({"embedded", QString(), QString()});
    const QString password = qEnvironmentVariable(kPasswordVariable);
    if (o.server) {
        if (password.isEmpty()) {
            std::printf("server: skipped, %s is not set (scripts/bench search starts the server and sets it)\n",
                        kPasswordVariable);
            // Enters the four server measures as not measured, so --check fails when the server
            // was asked for but has no password. With --via embedded they are not entered at all.
            for (const char *name : {"OPEN server", "MEMORY server", "FILTER server", "TRIPS server"})
                figures.push_back({name, false, false, "not measured"});
        } else {
            roads.push_back({"server", QStringLiteral("127.0.0.1:"), password});
        }
    }
    for (const Road &road : roads) {
        // As the program runs them: through the server on their own thread.
        db::setSlowCallWait(road.prefix.isEmpty() ? db::SlowCallWait() : [](const std::function<bool(int)> &wait) {
            while (!wait(1000)) {
            }
        });
        // The embedded engine holds a file for one process: the children first.
        figures.push_back(measureMemory(road.name, road.prefix, road.password, o.installations));
        // Opened once the memory children have ended, and kept for the rest of this road's
        // measures. Both are destroyed at the end of the pass, which lets go of the files before
        // the next road's children start.
        Setup small(road.prefix + bench::sizedDatabasePath(kSmall), road.password);
        Setup large(road.prefix + bench::sizedDatabasePath(o.installations), road.password);
        figures.push_back(measureOpen(road.name, small, large, o.runs));
        figures.push_back(
            measureFilter(road.name, large, road.prefix + bench::sizedDatabasePath(o.installations), road.password, o.runs));
        // The relay stands in front of the server, so the embedded engine has no round trips to
        // count.
        if (!road.prefix.isEmpty())
            figures.push_back(measureTrips(road.password, o.installations));
    }
    bool missed = false;
    for (const Figure &f : figures) {
        missed = missed || !(f.measured && f.onTarget);
        std::printf("verdict %s: %s, %s\n", f.name.c_str(), f.verdict.c_str(),
                    !f.measured ? "not measured" : f.onTarget ? "on target" : "OVER TARGET");
    }
    return o.check && missed ? 1 : 0;
}

// Returns false for an unknown option, and also for one whose value is missing, as the size test
// then fails and the chain falls to the last else.
bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--runs") && i + 1 < args.size()) {
            o.runs = args[++i].toInt();
        } else if (a == QLatin1String("--installations") && i + 1 < args.size()) {
            o.installations = args[++i].toInt();
        } else if (a == QLatin1String("--via") && i + 1 < args.size()) {
            const QString via = args[++i];
            o.embedded = via == QLatin1String("embedded") || via == QLatin1String("both");
            o.server = via == QLatin1String("server") || via == QLatin1String("both");
            if (!o.embedded && !o.server)
                return false;
        } else if (a == QLatin1String("--check")) {
            o.check = true;
        } else if (a == QLatin1String("--memory-child") && i + 1 < args.size()) {
            o.childDatabase = args[++i];
            o.childPassword = qEnvironmentVariable("BENCH_CHILD_PASSWORD");
        } else {
            return false;
        }
    }
    // Also catches values that are not numbers, since toInt gives 0 for them: "--runs abc" ends in
    // the usage text. The memory child passes on the defaults, as it gets no sizes.
    return o.runs > 0 && o.installations > kSmall;
}

} // namespace

int main(int argc, char **argv)
{
    // The window is built and painted, never shown to anybody.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Application::useSpanish();
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: bench_search [--runs N] [--installations N] [--via embedded|server|both] "
                             "[--check]\n");
        return 2;
    }
    try {
        if (!options.childDatabase.isEmpty()) {
            if (!options.childDatabase.startsWith(QLatin1Char('/')))
                db::setSlowCallWait([](const std::function<bool(int)> &wait) {
                    while (!wait(1000)) {
                    }
                });
            return memoryChild(options);
        }
        return run(options);
    } catch (const Firebird::FbException &e) {
        // Firebird's exception does not derive from std::exception, so the handler below would not
        // catch it.
        std::fprintf(stderr, "bench_search: %s\n", raw::errorText(e).c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
    }
    // Errors share code 1 with targets missed under --check; code 2 is kept for wrong arguments.
    return 1;
}
