// The installation sheet of an installation with 40 derivations, written to
// PDF by the report engine from reports/VoltaneraIEE.rav over the data
// module's four connections, against QPdfWriter drawing the same items
// (the engine's pages recorded beforehand, untimed) in the same run. Prints
// both times (the best of several runs) and their ratio; target 1.3.
//
//   bench_sheet [--runs N] [--check]
#include "data/InstallationView.h"
#include "bench/WholeFileCost.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/report/Outputs.h"
#include "platform/report/ReportRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// The main window's side of the rules, which a benchmark does not need.
class NoView : public InstallationView {
public:
    bool sentChecked() const override { return false; }
    void showSent(bool) override {}
    void focusExpediente() override {}
    void showDetailWindow(const QString &) override {}
    void showMessage(const QString &) override {}
    void showError(const QString &) override {}
};

// Used both when the derivations are added and when the data set is narrowed for the report, so
// the sheet shows the installation that received them.
const int kInstallation = 2;
const int kDerivations = 40;

// Replaces the installation's derivations instead of adding to them, so the sheet has exactly
// kDerivations rows whatever the demo data held.
void addDerivations(TDatos &datos)
{
    db::executeSql(datos.IBTrans, QStringLiteral("delete from INSTALACION_DERIVACIONES where INSTALACION = %1").arg(kInstallation));
    // Spreads the rows over floors and doors, four to a floor from i = 4 on: i = 5 gives floor 1 +
    // 5/4 = 2, door B and, being a multiple of 5, a remark. Eight of the 40 rows carry that
    // remark, so the table has both filled and empty cells.
    for (int i = 1; i <= kDerivations; ++i)
        db::executeSql(datos.IBTrans,
                       QStringLiteral("insert into INSTALACION_DERIVACIONES (ID, INSTALACION, TIPO_SUMINISTRO, ESCALERA, "
                                      "PLANTA, PUERTA, N_COLUMNA, N_CELDA, SECCION_FUERZA, SECCION_NEUTRO, SECCION_TIERRA, "
                                      "OBSERVACIONES) values (gen_id(INSTALACION_DERIVACION, 1), %1, 1, '1', :P, :D, '1', :C, "
                                      "10, 10, 10, :O)")
                           .arg(kInstallation),
                       {{QStringLiteral("P"), QStringLiteral("%1º").arg(1 + i / 4)},
                        {QStringLiteral("D"), QString(QChar(u'A' + i % 4))},
                        {QStringLiteral("C"), QString::number(i)},
                        {QStringLiteral("O"), i % 5 == 0 ? QStringLiteral("VIVIENDA CON TRASTERO EN EL SÓTANO") : QString()}});
    // Commits but keeps the transaction going, so the data module can carry on with it.
    datos.IBTrans.commitRetaining();
}

// The engine: the project loaded, the report selected, laid out and written.
int engineWrite(TDatos &datos, const QString &path)
{
    // Closing first makes each run load the project again, so the load is part of the engine's
    // time.
    datos.RVP.close();
    datos.RVP.open();
    datos.RVP.selectReport(QStringLiteral("Boletín de la instalación"), QStringLiteral("No se ha podido localizar el informe"));
    report::ReportRun run(*datos.RVP.selectedReport(), [&](const QString &name) { return datos.RVP.connection(name); });
    // The result is the number of pages, which main prints beside the direct count so that a
    // difference shows.
    return report::writePdf(run, datos.RvRenderPDF1, path, {QStringLiteral("Boletín"), {}, {}}, {});
}

// QPdfWriter drawing the recorded pages: the same items, nothing to lay out.
int drawDirectly(const std::vector<QPicture> &pages, const QString &path)
{
    QPdfWriter writer(path);
    // Resolution and page layout are set before the painter starts, since they fix its
    // coordinates. The resolution is the engine's layout one, and the empty margins put the origin
    // at the corner of the page.
    writer.setResolution(static_cast<int>(report::kLayoutDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    bool first = true;
    for (const QPicture &page : pages) {
        // The writer already begins with a page, so asking for one before the first picture would
        // leave a blank sheet in front.
        if (!first)
            writer.newPage();
        first = false;
        painter.drawPicture(0, 0, page);
    }
    // Ending the painter completes the PDF, which keeps that work inside the caller's timing.
    painter.end();
    return static_cast<int>(pages.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 20;
    // A value of 0, or one that is not a number, becomes one run, so the minimum below always has
    // a measurement.
    if (const auto at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    const bool check = args.contains(QStringLiteral("--check"));

    // Removed with its files when main returns. It is declared before the data module and so
    // outlives it.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench-sheet.fdb"));
    if (QProcess::execute(QStringLiteral(VOLTANERA_CREATE_DATABASE), {database, QStringLiteral("--demo")}) != 0) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(database));
        return 2;
    }
    config::MachineSettings settings;
    settings.Basededatos = database;
    settings.Usuario = QStringLiteral("SYSDBA");
    settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
    NoView view;
    // The callback accepts the login without filling in a password, as the database is a local
    // file.
    TDatos datos(settings, view, [](db::LoginRequest &) { return true; }, QByteArray(32, '\x5a'));
    if (!datos.DataModuleCreate())
        return 2;
    addDerivations(datos);
    // The data as the sheet routine leaves it for the report: one installation.
    datos.DSinstalacion.close();
    datos.DSinstalacion.sql[1] = QStringLiteral("where id=%1").arg(kInstallation);
    datos.DSinstalacion.open();
    datos.RVP.projectFile = settings.Directory + QStringLiteral("/VoltaneraIEE.rav");

    // Recorded once, before any timing, from the same report and data that the engine then writes.
    // This run also warms the engine up.
    std::vector<QPicture> pages;
    {
        datos.RVP.open();
        datos.RVP.selectReport(QStringLiteral("Boletín de la instalación"), QStringLiteral("-"));
        report::ReportRun run(*datos.RVP.selectedReport(), [&](const QString &name) { return datos.RVP.connection(name); });
        pages = report::recordPages(run, {});
    }

    // Larger than any real time, so the first run always replaces it.
    double engineMs = 1e300, rawMs = 1e300;
    int enginePages = 0, rawPages = 0;
    QElapsedTimer timer;
    // Both sides run in each pass, so a slow spell of the machine can touch either. Each pass
    // writes over the same two files, and the smallest time is kept.
    for (int i = 0; i < runs; ++i) {
        timer.start();
        enginePages = engineWrite(datos, dir.filePath(QStringLiteral("engine.pdf")));
        engineMs = std::min(engineMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.start();
        rawPages = drawDirectly(pages, dir.filePath(QStringLiteral("raw.pdf")));
        rawMs = std::min(rawMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    datos.DataModuleDestroy();
    // Reads the engine.pdf left by the last pass, so it has to come after the loop and while the
    // temporary directory still exists.
    const bench::WholeFileCost whole = bench::wholeFileCost(dir.filePath(QStringLiteral("engine.pdf")), enginePages, runs);

    const double ratio = engineMs / rawMs;
    QTextStream out(stdout);
    out << "sheet with " << kDerivations << " derivations, pages engine " << enginePages << " / direct " << rawPages
        << ", best of " << runs << " runs\n";
    out << "PDF   engine " << QString::number(engineMs, 'f', 1) << " ms   QPdfWriter " << QString::number(rawMs, 'f', 1)
        << " ms   ratio " << QString::number(ratio, 'f', 2) << "\n";
    out << "verdict time: " << (ratio <= 1.3 ? "holds" : "fails") << " (target 1.3)\n";
    // The stream holds its text back, so it is flushed here to keep these lines ahead of what is
    // printed next.
    out.flush();
    const bool wholeHolds = bench::reportWholeFileCost(whole, engineMs);
    // Reads as (check and a miss) ? 1 : 0. The 1.3 here and the one in the verdict line are
    // separate, so a new target has to be set in both.
    return check && (ratio > 1.3 || !wholeHolds) ? 1 : 0;
}
