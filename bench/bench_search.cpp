// Measures what opening the search window's list costs over the Firebird
// client used directly, on the database of 100 000 installations that
// bench_data_layer builds:
//
//   OPEN  the search button's steps on the main window's last installation:
//         RefrescarLista (the place names read whole, Qinst run again) and
//         Posicionar on the last ID, which reads every row, then the grid
//         painted on that row with its location lines, names resolved;
//         against the raw client running the same two statements, prepared
//         as ours are, to their last row.
//
//   bench_search [--database PATH] [--runs N] [--rebuild] [--check] [--profile]
//
// --profile runs only our side, for a profiler to look at.
#include "bench/BenchDatabase.h"
#include "bench/Measure.h"
#include "bench/RawClient.h"

#include "data/InstallationView.h"
#include "data/PlaceNames.h"
#include "data/UDatos.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Win1252.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::msSince;

constexpr int kInstallations = bench::kSharedInstallations;
constexpr double kTarget = 1.3;
using bench::kUser;

struct Options {
    QString database = QStringLiteral(VOLTANERA_BENCH_DATABASE);
    int runs = 7;
    bool rebuild = false;
    bool check = false;
    bool profile = false;
};

std::string serverText(const QStringList &sql)
{
    return db::win1252::encode(db::sql::toPositional(sql.join(QLatin1Char('\n'))).text).toStdString();
}

// Ours: what the search button runs between creating the window and showing
// it, and the first paint of the list.
double openOurs(TFbinstalacion &window, int lastId)
{
    const auto start = Clock::now();
    window.RefrescarLista();
    window.Posicionar(lastId);
    window.DBGrid1->viewport()->repaint();
    const double ms = msSince(start);
    if (window.IdSeleccionado() != lastId || window.Qinst.recordCount() != kInstallations)
        throw std::runtime_error("the list did not reach the last installation");
    return ms;
}

// Raw: the names statement prepared anew, as each opening reads them; the
// list's statement kept prepared, as Qinst keeps it.
double openRaw(raw::Session &session, raw::Statement &list)
{
    const auto start = Clock::now();
    raw::Statement names(session, PlaceNames::kSql);
    const long nameRows = names.fetch();
    const long rows = list.fetch();
    const double ms = msSince(start);
    if (rows != kInstallations || nameRows == 0)
        throw std::runtime_error("the raw side read other rows");
    return ms;
}

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--database") && i + 1 < args.size())
            o.database = args[++i];
        else if (a == QLatin1String("--runs") && i + 1 < args.size())
            o.runs = args[++i].toInt();
        else if (a == QLatin1String("--rebuild"))
            o.rebuild = true;
        else if (a == QLatin1String("--check"))
            o.check = true;
        else if (a == QLatin1String("--profile"))
            o.profile = true;
        else
            return false;
    }
    return o.runs > 0;
}

int run(const Options &o)
{
    const QString path = QFileInfo(o.database).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::string database = path.toStdString();
    const bench::DatabaseReport built = bench::prepareDatabase(path, kInstallations, o.rebuild);
    std::printf("database: %s, %d installations, %s\n", qPrintable(path), kInstallations,
                built.built ? "built" : "reused");
    std::fflush(stdout);

    // Kept open so that the embedded engine keeps its page cache.
    raw::Session keeper;
    keeper.attach(database, kUser);

    const config::MachineSettings settings{path, QString::fromStdString(kUser), QString(), QString()};
    bench::QuietView view;
    TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, QByteArray(32, 'b'));
    if (!datos.DataModuleCreate())
        throw std::runtime_error("DataModuleCreate failed");
    // The main window stands on the last installation after the start.
    const int lastId = datos.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger();
    TFbinstalacion window(datos);
    window.show();

    std::vector<double> ours, rawTimes;
    if (o.profile) {
        for (int i = 0; i < o.runs; ++i)
            ours.push_back(openOurs(window, lastId));
        std::printf("OPEN, ours only: median %.3f ms over %d runs\n", median(ours), o.runs);
        datos.DataModuleDestroy();
        return 0;
    }

    raw::Session session;
    session.attach(database, kUser);
    session.startTransaction(db::Transaction::kLockTimeoutSeconds);
    raw::Statement list(session, serverText(window.Qinst.sql));

    // Each side once to warm up, then alternately, each first every other run.
    openOurs(window, lastId);
    openRaw(session, list);
    for (int run = 0; run < o.runs; ++run) {
        if (run % 2 == 0) {
            ours.push_back(openOurs(window, lastId));
            rawTimes.push_back(openRaw(session, list));
        } else {
            rawTimes.push_back(openRaw(session, list));
            ours.push_back(openOurs(window, lastId));
        }
    }
    const double ratio = median(ours) / median(rawTimes);
    std::printf("OPEN: ours %.3f ms, raw %.3f ms, ratio %.2f\n", median(ours), median(rawTimes), ratio);
    std::printf("  (ms per opening of the list on its last row; median of %d runs; ours %.3f..%.3f, raw %.3f..%.3f)\n",
                o.runs, *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
                *std::min_element(rawTimes.begin(), rawTimes.end()),
                *std::max_element(rawTimes.begin(), rawTimes.end()));
    const bool ok = ratio <= kTarget;
    std::printf("verdict OPEN: ratio %.2f %s %.1f, %s\n", ratio, ok ? "<=" : ">", kTarget,
                ok ? "on target" : "OVER TARGET");

    window.Qinst.close();
    datos.DataModuleDestroy();
    session.commit();
    return o.check && !ok ? 1 : 0;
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
        std::fprintf(stderr, "usage: bench_search [--database PATH] [--runs N] [--rebuild] [--check] [--profile]\n");
        return 2;
    }
    try {
        return run(options);
    } catch (const Firebird::FbException &e) {
        std::fprintf(stderr, "bench_search: %s\n", raw::errorText(e).c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
    }
    return 1;
}
