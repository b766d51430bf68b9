// The report engine on a long listing: 100 000 rows written to PDF through
// the engine, against QPdfWriter drawing the same lines from the same data
// set directly. Prints both times, their ratio (target 1.3 or less) and the
// engine's peak resident memory (target under 200 MB).
//
//   bench_report [--rows N] [--check]
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/DataConnection.h"
#include "platform/report/Outputs.h"
#include "bench/WholeFileCost.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/ProjectFile.h"
#include "platform/report/ReportRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Drawn at A4 size, a page leaves 297 - 24 mm of margins - 10 of header - 8 of footer = 255 mm, or
// 51 rows of 5 mm. drawDirectly repeats these positions and heights as plain numbers, so a change
// here must be made there too, or the two timings no longer cover the same work.
const char kListing[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<project>
  <report name="Listado">
    <page size="A4" left="15" top="12" right="15" bottom="12"/>
    <pageHeader height="10">
      <text x="0" y="0" width="120" height="7" size="12" style="bold">Listado de instalaciones</text>
    </pageHeader>
    <detail connection="RVqlinst" height="5">
      <field x="0" y="0" width="15" height="5" name="ID" align="right"/>
      <field x="18" y="0" width="25" height="5" name="EXPEDIENTE"/>
      <field x="45" y="0" width="20" height="5" name="FECHA" format="dd/mm/yyyy"/>
      <field x="68" y="0" width="112" height="5" name="LOCALIZACION"/>
    </detail>
    <pageFooter height="8">
      <pageNumber x="0" y="2" width="180" height="5" align="center" format="Página %p de %c"/>
    </pageFooter>
  </report>
</project>
)";

// The numbers 0 to 999 crossed with themselves give a.i * 1000 + b.i from 0 to 999999, so one
// million rows is the most this can return. With rows = 100000 the where clause keeps a.i from 0
// to 99. Row 0 becomes ID 1, EXP0000001, dated 2015-01-01, and the dates repeat after 3650 rows.
// Both queries are given this same text, and the order by ID keeps their lines in the same
// sequence.
QStringList listingSql(int rows)
{
    // Rows made by the server: a thousand by a hundred.
    return {QStringLiteral("with recursive n(i) as (select 0 from rdb$database union all select i + 1 from n where i < 999) "
                           "select a.i * 1000 + b.i + 1 as ID, 'EXP' || lpad(a.i * 1000 + b.i + 1, 7, '0') as EXPEDIENTE, "
                           "dateadd(mod(a.i * 1000 + b.i, 3650) day to date '2015-01-01') as FECHA, "
                           "'22 Huesca - Huesca - Calle del Coso, ' || (a.i * 1000 + b.i) || '  ,  1 A (22001)' as LOCALIZACION "
                           "from n a cross join n b"),
            QStringLiteral("where a.i * 1000 + b.i < %1").arg(rows), QStringLiteral("order by 1")};
}

// ru_maxrss is in kilobytes on Linux and is the highest value since the process started. It never
// goes down, so it has to be read before other work can raise it.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// QPdfWriter drawing the same lines at the same places, reading the same
// data set, without the engine.
int drawDirectly(db::Query &query, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(static_cast<int>(report::kLayoutDpi));
    // With no margins in the page layout the origin is the corner of the paper, so the 15 mm and
    // 12 mm margins are added by hand in each rectangle.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const double mm = report::kUnitsPerMm;
    QFont title(QStringLiteral("Liberation Sans"));
    // Points become pixels at the writer's resolution, 72 points to the inch, so the text has the
    // same physical size whatever kLayoutDpi is.
    title.setPixelSize(qRound(12 * report::kLayoutDpi / 72));
    title.setBold(true);
    QFont body(QStringLiteral("Liberation Sans"));
    body.setPixelSize(qRound(10 * report::kLayoutDpi / 72));
    const double rowsPerPage = std::floor((297 - 12 - 12 - 8 - 10) / 5.0);
    query.open();
    const db::Field &id = query.fieldByName(QStringLiteral("ID"));
    const db::Field &expediente = query.fieldByName(QStringLiteral("EXPEDIENTE"));
    const db::Field &fecha = query.fieldByName(QStringLiteral("FECHA"));
    const db::Field &localizacion = query.fieldByName(QStringLiteral("LOCALIZACION"));
    int page = 0;
    // Starting as if a page were full makes the first row open page 1 through the same branch as
    // later pages.
    int onPage = static_cast<int>(rowsPerPage);
    for (int row = 0;; ++row) {
        // Rows are fetched 256 at a time as the loop reaches them, so fetching is part of the time
        // measured. The count is compared again after fetchMore, so the loop ends only if the row
        // is still missing.
        if (row >= query.recordCount() && (query.allFetched() || !query.fetchMore(256)) && row >= query.recordCount())
            break;
        if (onPage == static_cast<int>(rowsPerPage)) {
            // The footer belongs to the page being left, so it is drawn before newPage; at page 0
            // there is none to finish.
            if (page > 0) {
                painter.setFont(body);
                painter.drawText(QRectF(15 * mm, (297 - 12 - 8 + 2) * mm, 180 * mm, 5 * mm), Qt::AlignHCenter,
                                 QStringLiteral("Página %1").arg(page));
                writer.newPage();
            }
            ++page;
            onPage = 0;
            painter.setFont(title);
            painter.drawText(QRectF(15 * mm, 12 * mm, 120 * mm, 7 * mm), Qt::AlignLeft,
                             QStringLiteral("Listado de instalaciones"));
            painter.setFont(body);
        }
        // Row 0 starts at 22 mm, below margin and header; row 50, the last, starts at 272 mm and
        // ends at 277 mm, where the footer band begins.
        const double y = (12 + 10 + 5 * onPage) * mm;
        // Each x is the 15 mm margin plus the column's x in kListing: 18 becomes 33, 45 becomes
        // 60, 68 becomes 83.
        painter.drawText(QRectF(15 * mm, y, 15 * mm, 5 * mm), Qt::AlignRight | Qt::TextDontClip, id.displayTextAt(row));
        painter.drawText(QRectF(33 * mm, y, 25 * mm, 5 * mm), Qt::AlignLeft | Qt::TextDontClip, expediente.displayTextAt(row));
        painter.drawText(QRectF(60 * mm, y, 20 * mm, 5 * mm), Qt::AlignLeft | Qt::TextDontClip, fecha.displayTextAt(row));
        painter.drawText(QRectF(83 * mm, y, 112 * mm, 5 * mm), Qt::AlignLeft | Qt::TextDontClip,
                         localizacion.displayTextAt(row));
        ++onPage;
    }
    painter.end();
    query.close();
    return page;
}

} // namespace

// Returns 2 when the database or the project file cannot be made, and 1 for a missed target only
// with --check; otherwise the verdicts are just printed.
int main(int argc, char **argv)
{
    // No display needed: the fonts and the PDF writer work offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rows = 100000;
    if (const auto at = args.indexOf(QStringLiteral("--rows")); at >= 0 && at + 1 < args.size())
        rows = args[at + 1].toInt();
    const bool check = args.contains(QStringLiteral("--check"));

    // Declared before the connection, so it is destroyed after it and the database file is removed
    // only once the connection is gone.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench.fdb"));
    if (QProcess::execute(QStringLiteral(VOLTANERA_CREATE_DATABASE), {database}) != 0) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(database));
        return 2;
    }
    QFile project(dir.filePath(QStringLiteral("Listado.rav")));
    if (!project.open(QIODevice::WriteOnly) || project.write(kListing) < 0)
        return 2;
    // Closing writes out what QFile still buffers, before loadProject reads the file by name.
    project.close();

    db::Connection connection;
    connection.databaseName = database;
    connection.params = {QStringLiteral("lc_ctype=WIN1252"), QStringLiteral("user_name=SYSDBA")};
    connection.connect();
    db::Transaction transaction(connection);
    transaction.start();

    // The engine first, so the peak memory is its own.
    db::Query engineQuery(QStringLiteral("Qinst"), transaction);
    engineQuery.sql = listingSql(rows);
    // The name matches the connection attribute of the detail band in kListing.
    report::DataConnection listing(QStringLiteral("RVqlinst"), &engineQuery);
    const report::Project loaded = report::loadProject(project.fileName());
    report::PdfRenderer renderer(QStringLiteral("RvRenderPDF1"));
    QElapsedTimer timer;
    timer.start();
    int enginePages = 0;
    {
        // The inner block destroys the run before the timer is read, so its clean-up counts as
        // engine time.
        report::ReportRun run(loaded.reports.front(), [&](const QString &) { return &listing; });
        enginePages = report::writePdf(run, renderer, dir.filePath(QStringLiteral("engine.pdf")), {QStringLiteral("Listado"), {}, {}}, {});
    }
    const double engineMs = static_cast<double>(timer.elapsed());
    const double engineMb = peakMegabytes();

    // A second query object makes the direct drawing fetch its rows from the server itself, as the
    // engine's query had to.
    db::Query rawQuery(QStringLiteral("Qraw"), transaction);
    rawQuery.sql = listingSql(rows);
    timer.restart();
    const int rawPages = drawDirectly(rawQuery, dir.filePath(QStringLiteral("raw.pdf")));
    const double rawMs = static_cast<double>(timer.elapsed());

    // Measured after both timings, so it adds to neither.
    const bench::WholeFileCost whole = bench::wholeFileCost(dir.filePath(QStringLiteral("engine.pdf")), enginePages, 3);

    // The ratio is judged unrounded: 1.304 prints as 1.30 and still fails.
    const double ratio = engineMs / rawMs;
    QTextStream out(stdout);
    out << "rows " << rows << ", pages engine " << enginePages << " / direct " << rawPages << "\n";
    out << "PDF   engine " << engineMs << " ms   QPdfWriter " << rawMs << " ms   ratio " << QString::number(ratio, 'f', 2)
        << "\n";
    out << "verdict time: " << (ratio <= 1.3 ? "holds" : "fails") << " (target 1.3)\n";
    out << "engine peak resident memory " << QString::number(engineMb, 'f', 1) << " MB\n";
    out << "verdict memory: " << (engineMb < 200 ? "holds" : "fails") << " (target under 200 MB)\n";
    // QTextStream keeps its own buffer, so it is emptied before the next call can print.
    out.flush();
    const bool wholeHolds = bench::reportWholeFileCost(whole, engineMs);
    transaction.commit();
    return check && (ratio > 1.3 || engineMb >= 200 || !wholeHolds) ? 1 : 0;
}
