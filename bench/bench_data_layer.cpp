// Measures what our data layer costs over the Firebird client used directly,
// on a database of 100 000 installations:
//
//   START  TDatos::DataModuleCreate() against the same statements run raw
//          (the installations: their first window, then their last);
//   NEXT   one move to the next installation with its detail and location
//          reloads, against the same five selects run raw (and the window of
//          installations read by key when the move read one);
//   POST   one edit and post of the installation with its commit retaining,
//          against the same refresh, update (rows affected checked) and
//          commit retaining run raw.
//
// The raw side runs the statement texts read from the data module itself,
// with the parameters it bound, and fetches as many rows as it fetched, so
// the two sides ask the server for the same work.
//
//   bench_data_layer [--database PATH] [--runs N] [--moves N] [--posts N]
//                    [--rebuild] [--check] [--profile start|next|post]
//
// --profile runs only our side of one measure, for a profiler to look at
// (valgrind --tool=callgrind --toggle-collect='TDatos::DataModuleCreate()').
#include "bench/BenchDatabase.h"
#include "bench/Measure.h"
#include "bench/RawClient.h"

#include "data/InstallationView.h"
#include "data/UDatos.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Win1252.h"

#include <QCoreApplication>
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
    int moves = 200;
    int posts = 40;
    bool rebuild = false;
    bool check = false; // exit status 1 when a ratio is over the target
    QString profile;    // start, next or post: our side of that measure only
};

// The main window's side of the rules: nothing is shown, but a message
// means the run went wrong, so it is printed.
// --- what the raw side runs -----------------------------------------------------

struct Param {
    enum class Kind { Null, Int, Text } kind = Kind::Null;
    int number = 0;
    std::string text; // WIN1252 bytes
};

// One select as the data module ran it: its text as sent to the server,
// the values bound, and how many rows it read (-1: to the end).
struct Select {
    std::string sql;
    std::vector<Param> params;
    long limit = -1;
    int rows = 0; // what the data module holds after it
};

std::string serverText(const QStringList &sql)
{
    return db::win1252::encode(db::sql::toPositional(sql.join(QLatin1Char('\n'))).text).toStdString();
}

std::string serverText(const QString &sql) { return serverText(QStringList{sql}); }

Param paramOf(const QVariant &value)
{
    Param p;
    if (value.isNull())
        return p;
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        p.kind = Param::Kind::Int;
        p.number = value.toInt();
    } else {
        p.kind = Param::Kind::Text;
        p.text = db::win1252::encode(value.toString()).toStdString();
    }
    return p;
}

// The value a query bound for a parameter: its master's field of that name,
// else the value set on it.
QVariant boundValue(const db::Query &query, const QString &name)
{
    if (const db::DataSource *master = query.masterSource(); master && master->dataSet()) {
        if (const db::Field *field = master->dataSet()->findField(name))
            return field->value();
    }
    return query.param(name);
}

Select selectOf(const db::Query &query)
{
    Select s;
    s.sql = serverText(query.sql);
    for (const QString &name : db::sql::toPositional(query.sql.join(QLatin1Char('\n'))).placeholders)
        s.params.push_back(paramOf(boundValue(query, name)));
    s.limit = query.allFetched() ? -1 : query.recordCount();
    s.rows = query.recordCount();
    return s;
}

// One window read of a data set read by key, with the key it read next to.
Select windowSelectOf(const db::Query &query, db::WindowRead read, const QVariant &key = {})
{
    Select s;
    s.sql = serverText(query.windowSql(read));
    for (const QString &name : db::sql::toPositional(query.windowSql(read)).placeholders)
        s.params.push_back(paramOf(name == db::kWindowKeyParam ? key : boundValue(query, name)));
    return s;
}

void bind(raw::Statement &statement, const std::vector<Param> &params)
{
    for (unsigned i = 0; i < params.size(); ++i) {
        switch (params[i].kind) {
        case Param::Kind::Null: statement.setNull(i); break;
        case Param::Kind::Int: statement.setInt(i, params[i].number); break;
        case Param::Kind::Text: statement.setText(i, params[i].text); break;
        }
    }
}

// The selects of the reloads that follow a move, in the order they run.
std::vector<const db::Query *> reloads(const TDatos &datos)
{
    return {&datos.DSarmarios, &datos.DSderivaciones, &datos.DSadjuntos, &datos.Qmunicipios,
            &datos.Qentidadespoblacion};
}

// What DataModuleCreate ran, once each: the catalogues behind the lookup
// fields, in the order they open, the installations to the last one, then
// the reloads for it. The location lists open as lookups too, but count
// here with the parameters of the last installation.
std::vector<Select> startPlan(const TDatos &d)
{
    const std::vector<const db::Query *> last = reloads(d);
    std::vector<const db::Query *> catalogues;
    for (const db::DataSet *owner : std::initializer_list<const db::DataSet *>{
             &d.DSinstalacion, &d.DSarmarios, &d.DSderivaciones, &d.DSadjuntos}) {
        for (const auto &field : owner->fields()) {
            const auto *catalogue = qobject_cast<const db::Query *>(field->lookupDataSet);
            if (field->kind() == db::Field::Kind::Lookup && catalogue &&
                std::find(catalogues.begin(), catalogues.end(), catalogue) == catalogues.end() &&
                std::find(last.begin(), last.end(), catalogue) == last.end())
                catalogues.push_back(catalogue);
        }
    }
    std::vector<Select> plan;
    for (const db::Query *q : catalogues)
        plan.push_back(selectOf(*q));
    // The installations are read by key: the first window as they open,
    // then the last one.
    plan.push_back(windowSelectOf(d.DSinstalacion, db::WindowRead::First));
    plan.push_back(windowSelectOf(d.DSinstalacion, db::WindowRead::Last));
    for (const db::Query *q : last)
        plan.push_back(selectOf(*q));
    return plan;
}

std::unique_ptr<TDatos> newDatos(const config::MachineSettings &settings, bench::QuietView &view)
{
    return std::make_unique<TDatos>(
        settings, view, [](db::LoginRequest &) { return true; }, QByteArray(32, 'b'));
}

struct Measure {
    const char *name;
    const char *unit;
    std::vector<double> ours, raw;
    double ratio() const { return median(ours) / median(raw); }
};

void report(const Measure &m)
{
    std::printf("%s: ours %.3f ms, raw %.3f ms, ratio %.2f\n", m.name, median(m.ours), median(m.raw), m.ratio());
    std::printf("  (%s; median of %zu runs; ours %.3f..%.3f, raw %.3f..%.3f)\n", m.unit, m.ours.size(),
                *std::min_element(m.ours.begin(), m.ours.end()), *std::max_element(m.ours.begin(), m.ours.end()),
                *std::min_element(m.raw.begin(), m.raw.end()), *std::max_element(m.raw.begin(), m.raw.end()));
    std::fflush(stdout);
}

// Runs ours and raw alternately, each first every other run, so that a
// drift of the machine during the run weighs on both alike.
template <typename Ours, typename Raw>
void alternate(Measure &m, int runs, Ours ours, Raw raw)
{
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            m.ours.push_back(ours());
            m.raw.push_back(raw());
        } else {
            m.raw.push_back(raw());
            m.ours.push_back(ours());
        }
    }
}

// --- START ---------------------------------------------------------------------------

double startOurs(const config::MachineSettings &settings, std::vector<Select> *plan)
{
    bench::QuietView view;
    const std::unique_ptr<TDatos> datos = newDatos(settings, view);
    const auto start = Clock::now();
    if (!datos->DataModuleCreate())
        throw std::runtime_error("DataModuleCreate failed");
    const double ms = msSince(start);
    if (datos->DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger() != kInstallations ||
        !datos->DSinstalacion.onLastRecord() || !datos->DSinstalacion.eof())
        throw std::runtime_error("DataModuleCreate did not reach the last installation");
    if (plan)
        *plan = startPlan(*datos);
    datos->DataModuleDestroy();
    return ms;
}

double startRaw(const std::string &database, const std::vector<Select> &plan)
{
    const auto start = Clock::now();
    raw::Session session;
    session.attach(database, kUser);
    session.startTransaction(db::Transaction::kLockTimeoutSeconds);
    // Kept prepared, as the data module keeps its statements.
    std::vector<std::unique_ptr<raw::Statement>> statements;
    for (const Select &s : plan) {
        statements.push_back(std::make_unique<raw::Statement>(session, s.sql));
        bind(*statements.back(), s.params);
        statements.back()->fetch(s.limit);
    }
    const double ms = msSince(start);
    statements.clear();
    session.commit();
    session.detach();
    return ms;
}

// --- NEXT ----------------------------------------------------------------------------

// The key of the last installation the data set holds.
QVariant lastHeldKey(const TDatos &datos)
{
    const db::DataSet &set = datos.DSinstalacion;
    return set.fieldByName(QStringLiteral("ID")).valueAt(set.recordCount() - 1);
}

// The reloads after each of the moves from the first installation on, and
// last in a step the installations read after the window when the move
// read them.
std::vector<std::vector<Select>> nextPlan(TDatos &datos, int moves)
{
    std::vector<std::vector<Select>> plan;
    datos.DSinstalacion.first();
    for (int i = 0; i < moves; ++i) {
        const QVariant held = lastHeldKey(datos);
        datos.DSinstalacion.next();
        std::vector<Select> step;
        for (const db::Query *q : reloads(datos))
            step.push_back(selectOf(*q));
        if (lastHeldKey(datos) != held)
            step.push_back(windowSelectOf(datos.DSinstalacion, db::WindowRead::After, held));
        plan.push_back(std::move(step));
    }
    return plan;
}

double nextOurs(TDatos &datos, int moves)
{
    datos.DSinstalacion.first();
    const auto start = Clock::now();
    for (int i = 0; i < moves; ++i)
        datos.DSinstalacion.next();
    return msSince(start) / moves;
}

double nextRaw(std::vector<std::unique_ptr<raw::Statement>> &statements,
               const std::vector<std::vector<Select>> &plan)
{
    const auto start = Clock::now();
    for (const std::vector<Select> &step : plan) {
        for (std::size_t i = 0; i < step.size(); ++i) {
            bind(*statements[i], step[i].params);
            statements[i]->fetch(step[i].limit);
        }
    }
    return msSince(start) / static_cast<double>(plan.size());
}

// --- POST ----------------------------------------------------------------------------

QString note(int n) { return QStringLiteral("NOTA DE PRUEBA %1, ACCESO POR EL PATIO").arg(n); }

double postOurs(TDatos &datos, int posts, int &counter)
{
    db::Field &nota = datos.DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA"));
    std::vector<QString> notes;
    for (int i = 0; i < posts; ++i)
        notes.push_back(note(++counter));
    const auto start = Clock::now();
    for (const QString &text : notes) {
        datos.DSinstalacion.edit();
        nota.setValue(text);
        datos.DSinstalacion.post();
    }
    return msSince(start) / posts;
}

struct RawPost {
    raw::Session &session;
    raw::Statement &refresh; // the data module's refresh statement, run as an edit begins
    raw::Statement &update;  // its modify statement for the note
    unsigned notaParam;
    unsigned oldIdParam;
    // The values read by the refresh that the update compares.
    std::vector<std::pair<unsigned, unsigned>> comparedColumns; // refresh column, update parameter
    int id;
};

double postRaw(RawPost &p, int posts, int &counter)
{
    std::vector<std::string> notes;
    for (int i = 0; i < posts; ++i)
        notes.push_back(db::win1252::encode(note(++counter)).toStdString());
    const auto start = Clock::now();
    for (const std::string &text : notes) {
        p.refresh.fetch(1);
        for (const auto &[column, param] : p.comparedColumns)
            p.update.copyColumnToParam(p.refresh, column, param);
        p.update.setText(p.notaParam, text);
        p.update.setInt(p.oldIdParam, p.id);
        p.update.execute();
        if (p.update.affectedRows() != 1)
            throw std::runtime_error("the raw update found no row");
        p.session.commitRetaining();
    }
    return msSince(start) / posts;
}

// --- main ---------------------------------------------------------------------------------

bool parse(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--database") && hasValue)
            o.database = args[++i];
        else if (a == QLatin1String("--runs") && hasValue)
            o.runs = args[++i].toInt();
        else if (a == QLatin1String("--moves") && hasValue)
            o.moves = args[++i].toInt();
        else if (a == QLatin1String("--posts") && hasValue)
            o.posts = args[++i].toInt();
        else if (a == QLatin1String("--rebuild"))
            o.rebuild = true;
        else if (a == QLatin1String("--check"))
            o.check = true;
        else if (a == QLatin1String("--profile") && hasValue)
            o.profile = args[++i];
        else
            return false;
    }
    const QStringList profiles = {QString(), QStringLiteral("start"), QStringLiteral("next"), QStringLiteral("post")};
    return o.runs > 0 && o.moves > 0 && o.posts > 0 && profiles.contains(o.profile);
}

int profile(const Options &o, const config::MachineSettings &settings)
{
    std::vector<double> times;
    if (o.profile == QLatin1String("start")) {
        for (int i = 0; i < o.runs; ++i)
            times.push_back(startOurs(settings, nullptr));
    } else {
        bench::QuietView view;
        const std::unique_ptr<TDatos> datos = newDatos(settings, view);
        if (!datos->DataModuleCreate())
            throw std::runtime_error("DataModuleCreate failed");
        int counter = 0;
        for (int i = 0; i < o.runs; ++i)
            times.push_back(o.profile == QLatin1String("next") ? nextOurs(*datos, o.moves)
                                                                : postOurs(*datos, o.posts, counter));
        datos->DataModuleDestroy();
    }
    std::printf("%s, ours only: median %.3f ms over %d runs\n", qPrintable(o.profile), median(times), o.runs);
    return 0;
}

int run(const Options &o)
{
    const QString path = QFileInfo(o.database).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::string database = path.toStdString();

    const bench::DatabaseReport built = bench::prepareDatabase(path, kInstallations, o.rebuild);
    if (built.built)
        std::printf("database: %s, %d installations, built in %.1f s (create %.1f s, fill %.1f s)\n",
                    qPrintable(path), kInstallations, built.createSeconds + built.fillSeconds,
                    built.createSeconds, built.fillSeconds);
    else
        std::printf("database: %s, %d installations, reused\n", qPrintable(path), kInstallations);
    std::fflush(stdout);

    // Held open for the whole run so that the embedded engine keeps the
    // database and its page cache between runs: each start-up then measures
    // the layers, not the engine opening the file again.
    raw::Session keeper;
    keeper.attach(database, kUser);

    const config::MachineSettings settings{path, QString::fromStdString(kUser), QString(), QString()};
    if (!o.profile.isEmpty())
        return profile(o, settings);

    // START. The first run of each side warms up and tells the raw side
    // what to run.
    Measure start{"START", "ms per start-up", {}, {}};
    std::vector<Select> plan;
    startOurs(settings, &plan);
    startRaw(database, plan);
    alternate(start, o.runs, [&] { return startOurs(settings, nullptr); }, [&] { return startRaw(database, plan); });
    report(start);
    long startRows = 0;
    for (const Select &s : plan)
        startRows += s.rows;
    std::printf("  (%zu selects, %ld rows)\n", plan.size(), startRows);

    // NEXT and POST run on one started data module and one raw session.
    bench::QuietView view;
    const std::unique_ptr<TDatos> datos = newDatos(settings, view);
    if (!datos->DataModuleCreate())
        throw std::runtime_error("DataModuleCreate failed");
    raw::Session session;
    session.attach(database, kUser);
    session.startTransaction(db::Transaction::kLockTimeoutSeconds);

    Measure next{"NEXT", "ms per move", {}, {}};
    const std::vector<std::vector<Select>> moves = nextPlan(*datos, o.moves);
    std::vector<std::unique_ptr<raw::Statement>> reloadStatements;
    for (const Select &s : moves.front())
        reloadStatements.push_back(std::make_unique<raw::Statement>(session, s.sql));
    if (reloadStatements.size() == reloads(*datos).size())
        reloadStatements.push_back(std::make_unique<raw::Statement>(
            session, windowSelectOf(datos->DSinstalacion, db::WindowRead::After).sql));
    nextRaw(reloadStatements, moves);
    alternate(next, o.runs, [&] { return nextOurs(*datos, o.moves); },
              [&] { return nextRaw(reloadStatements, moves); });
    report(next);
    std::printf("  (rows per move:");
    for (std::size_t i = 0; i < reloads(*datos).size(); ++i) {
        double rows = 0;
        int cut = 0;
        for (const std::vector<Select> &step : moves) {
            rows += step[i].rows;
            cut += step[i].limit >= 0 ? 1 : 0;
        }
        std::printf(" %s %.1f%s", qPrintable(reloads(*datos)[i]->objectName()), rows / static_cast<double>(moves.size()),
                    cut ? qPrintable(QStringLiteral(" (%1 not to the end)").arg(cut)) : "");
    }
    std::printf(")\n");

    Measure post{"POST", "ms per post with its commit retaining", {}, {}};
    datos->DSinstalacion.last();
    const int id = datos->DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger();
    // An edit reads the installation again; its post writes the note where
    // the note and the sent mark are still as read.
    const QString modify = datos->DSinstalacion.modifySql({QStringLiteral("SOLICITANTE_NOTA")});
    const QString refreshSql = datos->DSinstalacion.refreshSql();
    const QStringList names = db::sql::toPositional(modify).placeholders;
    const QStringList columns = refreshSql.section(QLatin1Char(' '), 1).section(QStringLiteral(" from "), 0, 0)
                                    .split(QStringLiteral(", "));
    raw::Statement update(session, serverText(modify));
    raw::Statement refresh(session, serverText(refreshSql));
    refresh.setInt(0, id);
    if (names != QStringList{"SOLICITANTE_NOTA", "OLD_ID", "OLD_SOLICITANTE_NOTA", "OLD_ENVIADO"})
        throw std::runtime_error("the modify statement of the note is not the one measured");
    RawPost rawPost{session,
                    refresh,
                    update,
                    0,
                    1,
                    {{static_cast<unsigned>(columns.indexOf(QStringLiteral("SOLICITANTE_NOTA"))), 2},
                     {static_cast<unsigned>(columns.indexOf(QStringLiteral("ENVIADO"))), 3}},
                    id};
    int counter = 0;
    postOurs(*datos, 1, counter);
    postRaw(rawPost, 1, counter);
    alternate(post, o.runs, [&] { return postOurs(*datos, o.posts, counter); },
              [&] { return postRaw(rawPost, o.posts, counter); });
    report(post);

    datos->DataModuleDestroy();
    session.commit();

    bool over = false;
    for (const Measure *m : {&start, &next, &post}) {
        const bool ok = m->ratio() <= kTarget;
        over = over || !ok;
        std::printf("verdict %s: ratio %.2f %s %.1f, %s\n", m->name, m->ratio(), ok ? "<=" : ">", kTarget,
                    ok ? "on target" : "OVER TARGET");
    }
    return o.check && over ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: bench_data_layer [--database PATH] [--runs N] [--moves N] [--posts N] "
                             "[--rebuild] [--check] [--profile start|next|post]\n");
        return 2;
    }
    try {
        return run(options);
    } catch (const Firebird::FbException &e) {
        std::fprintf(stderr, "bench_data_layer: %s\n", raw::errorText(e).c_str());
    } catch (const platform::Abort &) {
        std::fprintf(stderr, "bench_data_layer: a post was refused\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_data_layer: %s\n", e.what());
    }
    return 1;
}
