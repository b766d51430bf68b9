// The search window's listing written to PDF through the window's own
// report components (ImprimirClick with the file destination,
// reports/Listado.rav):
// - at 100 000 installations (the database bench_data_layer builds) against
//   QPdfWriter drawing the same lines at the same places from texts prepared
//   beforehand: both times and their ratio (target 1.3 or less);
// - at 1 000 000 installations (the database bench_startup builds, reused):
//   the peak resident memory while listing them all (target under 200 MB).
//
//   bench_listing [--database PATH] [--large PATH] [--large-from PATH] [--no-large] [--rebuild] [--check]
//
// --large-from copies a database of 1 000 000 installations made elsewhere
// to the --large path when that is missing (the copy is opened, never the
// original); --no-large leaves the memory figure out.
#include "bench/BenchDatabase.h"
#include "bench/Measure.h"
#include "bench/WholeFileCost.h"

#include "data/InstallationView.h"
#include "data/UDatos.h"
#include "platform/report/ReportRun.h"
#include "platform/ui/Application.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kInstallations = bench::kSharedInstallations;
constexpr int kLargeInstallations = 1000000;
constexpr double kTarget = 1.3;
constexpr double kMemoryTarget = 200;

// A line of /proc/self/status in MB: VmRSS (resident now), VmHWM (its peak).
double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts VmHWM again from the resident memory of now (Linux 4.0 and later).
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// One row of the list as the listing prints it.
struct Line {
    QString id, expediente, fecha, enviado, localizacion;
};

std::vector<Line> prepareLines(TFbinstalacion &window)
{
    db::Query &q = window.Qinst;
    q.fetchAll();
    const auto &id = q.fieldByName(QStringLiteral("ID"));
    const auto &expediente = q.fieldByName(QStringLiteral("EXPEDIENTE"));
    const auto &fecha = q.fieldByName(QStringLiteral("FECHA"));
    const auto &enviado = q.fieldByName(QStringLiteral("ENVIADO"));
    const auto &localizacion = q.fieldByName(QStringLiteral("Localizacion"));
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(q.recordCount()));
    for (int row = 0; row < q.recordCount(); ++row)
        lines.push_back({id.displayTextAt(row), expediente.displayTextAt(row),
                         fecha.valueAt(row).toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                         enviado.displayTextAt(row), localizacion.displayTextAt(row)});
    return lines;
}

QFont font(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(qRound(points * report::kLayoutDpi / 72));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The page of Listado.rav drawn by hand: header with title, date and
// selection, column titles, rows of 5 mm grown where the location wraps,
// page numbers, the count at the end.
int drawDirectly(const std::vector<Line> &lines, const QString &filter, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(static_cast<int>(report::kLayoutDpi));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const double mm = report::kUnitsPerMm;
    const auto rect = [mm](double x, double y, double w, double h) {
        return QRectF((15 + x) * mm, y * mm, w * mm, h * mm);
    };
    const QFont title = font(14, true), small = font(9), italic = font(9, false, true), bold8 = font(8, true),
                body = font(8), count = font(9, true);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const double bodyTop = 12 + 20 + 7, bottom = 297 - 12 - 8;
    // A location too long for its column wraps and its row grows, as in the
    // report: every row's height first, for the page count.
    const QFontMetricsF metrics(body, &writer);
    std::vector<double> heights;
    heights.reserve(lines.size());
    int pages = 1;
    for (double y = bodyTop; const Line &line : lines) {
        const double text = metrics.boundingRect(QRectF(0, 0, 102 * mm, 1e9), Qt::TextWordWrap, line.localizacion)
                                .height() / mm;
        heights.push_back(std::max(5.0, 0.5 + text));
        if (y + heights.back() > bottom) {
            ++pages;
            y = bodyTop;
        }
        y += heights.back();
    }
    const auto footer = [&](int page) {
        painter.setFont(body);
        painter.drawText(rect(0, bottom + 2, 180, 5), Qt::AlignHCenter,
                         QStringLiteral("Página %1 de %2").arg(page).arg(pages));
    };
    int page = 0;
    double y = bottom;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const double height = heights[i];
        if (page == 0 || y + height > bottom) {
            if (page > 0) {
                footer(page);
                writer.newPage();
            }
            ++page;
            painter.setFont(title);
            painter.drawText(rect(0, 12, 130, 8), Qt::AlignLeft, QStringLiteral("Listado de instalaciones"));
            painter.setFont(small);
            painter.drawText(rect(130, 13, 50, 5), Qt::AlignRight, today);
            painter.setFont(italic);
            painter.drawText(rect(0, 21, 180, 5), Qt::AlignLeft, filter);
            painter.drawLine(rect(0, 29, 180, 0).topLeft(), rect(0, 29, 180, 0).topRight());
            painter.fillRect(rect(0, 32, 180, 6), QColor(0xe0, 0xe0, 0xe0));
            painter.setFont(bold8);
            painter.drawText(rect(0, 33, 13, 4.5), Qt::AlignRight, QStringLiteral("Ident."));
            painter.drawText(rect(15, 33, 32, 4.5), Qt::AlignLeft, QStringLiteral("Nº Expdte"));
            painter.drawText(rect(48, 33, 18, 4.5), Qt::AlignHCenter, QStringLiteral("Fecha"));
            painter.drawText(rect(67, 33, 8, 4.5), Qt::AlignHCenter, QStringLiteral("Env."));
            painter.drawText(rect(77, 33, 102, 4.5), Qt::AlignLeft, QStringLiteral("Localización de la instalación"));
            painter.setFont(body);
            y = bodyTop;
        }
        painter.drawText(rect(0, y + 0.5, 13, 4.5), Qt::AlignRight, line.id);
        painter.drawText(rect(15, y + 0.5, 32, 4.5), Qt::AlignLeft, line.expediente);
        painter.drawText(rect(48, y + 0.5, 18, 4.5), Qt::AlignHCenter, line.fecha);
        painter.drawText(rect(67, y + 0.5, 8, 4.5), Qt::AlignHCenter, line.enviado);
        painter.drawText(rect(77, y + 0.5, 102, height - 0.5), Qt::AlignLeft | Qt::TextWordWrap, line.localizacion);
        y += height;
    }
    painter.drawLine(rect(0, y + 2, 180, 0).topLeft(), rect(0, y + 2, 180, 0).topRight());
    painter.setFont(count);
    painter.drawText(rect(0, y + 4, 180, 5), Qt::AlignLeft,
                     QStringLiteral("Instalaciones listadas: %1").arg(lines.size()));
    footer(page);
    painter.end();
    return page;
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(60000))
        return -1;
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The search window on a database, ready to list it to a file.
struct Session {
    explicit Session(const QString &path, const QString &pdf)
        : settings{path, QStringLiteral("SYSDBA"), QString(), QStringLiteral(VOLTANERA_REPORTS_DIR)},
          datos(settings, view, [](db::LoginRequest &) { return true; }, QByteArray(32, 'b'))
    {
        if (!datos.DataModuleCreate())
            throw std::runtime_error("DataModuleCreate failed");
        window = std::make_unique<TFbinstalacion>(datos);
        window->show();
        // The file destination without asking, as the dialog's file choice leaves it.
        window->RvSystem1.allowSetup = false;
        window->RvSystem1.defaultDestination = report::Destination::File;
        window->RvSystem1.renderer = &window->RvRenderPDF1;
        window->RvSystem1.outputFileName = pdf;
        // The list as the window opens it: its first rows only.
        window->RefrescarLista();
    }
    ~Session()
    {
        window->Qinst.close();
        window.reset();
        datos.DataModuleDestroy();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const config::MachineSettings settings; // the data module keeps a reference
    bench::QuietView view;
    TDatos datos;
    std::unique_ptr<TFbinstalacion> window;
};

struct Listed {
    double ms = 0;
    int pages = 0;
    double beforeMb = 0; // resident before the listing
    double peakMb = 0;   // the peak while listing
};

Listed listAll(Session &session)
{
    Listed listed;
    listed.beforeMb = statusMegabytes("VmRSS:");
    if (!resetPeak())
        throw std::runtime_error("cannot reset the peak of resident memory (/proc/self/clear_refs)");
    QElapsedTimer timer;
    timer.start();
    session.window->ImprimirClick();
    listed.ms = static_cast<double>(timer.elapsed());
    listed.peakMb = statusMegabytes("VmHWM:");
    listed.pages = pdfPages(session.window->RvSystem1.outputFileName);
    return listed;
}

void reportDatabase(const QString &path, int installations, const bench::DatabaseReport &built)
{
    std::printf("database: %s, %d installations, %s\n", qPrintable(path), installations,
                built.built ? "built" : "reused");
    std::fflush(stdout);
}

struct Options {
    QString database = QStringLiteral(VOLTANERA_BENCH_DATABASE);
    QString large = bench::sizedDatabasePath(1000000);
    QString largeFrom;
    bool withLarge = true;
    bool rebuild = false;
    bool check = false;
};

// The peak while listing 1 000 000 installations; false when over target.
bool measureLarge(const Options &o, const QTemporaryDir &dir)
{
    const QString path = QFileInfo(o.large).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!o.largeFrom.isEmpty() && !QFile::exists(path)) {
        std::printf("copying %s to %s\n", qPrintable(o.largeFrom), qPrintable(path));
        std::fflush(stdout);
        if (!QFile::copy(o.largeFrom, path))
            throw std::runtime_error("cannot copy the database of --large-from");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    }
    reportDatabase(path, kLargeInstallations, bench::prepareDatabase(path, kLargeInstallations, o.rebuild));
    Session session(path, dir.filePath(QStringLiteral("listado-large.pdf")));
    const Listed listed = listAll(session);
    QFile::remove(session.window->RvSystem1.outputFileName);
    const bool ok = listed.peakMb < kMemoryTarget;
    std::printf("LISTING MEMORY: %d installations, %d pages in %.0f ms; resident %.1f MB before, peak %.1f MB\n",
                kLargeInstallations, listed.pages, listed.ms, listed.beforeMb, listed.peakMb);
    std::printf("verdict LISTING MEMORY: peak %.1f MB %s %.0f MB, %s\n", listed.peakMb, ok ? "<" : ">=",
                kMemoryTarget, ok ? "on target" : "OVER TARGET");
    std::fflush(stdout);
    return ok;
}

// Ours against QPdfWriter at 100 000 installations; false when over target.
bool measureRatio(const Options &o, const QTemporaryDir &dir)
{
    const QString path = QFileInfo(o.database).absoluteFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    reportDatabase(path, kInstallations, bench::prepareDatabase(path, kInstallations, o.rebuild));
    Session session(path, dir.filePath(QStringLiteral("listado.pdf")));
    TFbinstalacion &window = *session.window;
    const Listed ours = listAll(session);

    // The same lines from texts prepared beforehand.
    const std::vector<Line> lines = prepareLines(window);
    if (lines.size() != kInstallations)
        throw std::runtime_error("the list does not hold every installation");
    QElapsedTimer timer;
    timer.start();
    const int rawPages = drawDirectly(lines, QStringLiteral("Todas las instalaciones"), dir.filePath(QStringLiteral("raw.pdf")));
    const double rawMs = static_cast<double>(timer.elapsed());

    const double ratio = ours.ms / rawMs;
    std::printf("LISTING: ours %.0f ms (%d pages), QPdfWriter %.0f ms (%d pages), ratio %.2f\n", ours.ms, ours.pages,
                rawMs, rawPages, ratio);
    std::printf("  resident memory: %.1f MB before the listing, peak %.1f MB\n", ours.beforeMb, ours.peakMb);
    const bool wholeHolds =
        bench::reportWholeFileCost(bench::wholeFileCost(window.RvSystem1.outputFileName, ours.pages, 3), ours.ms);
    const bool ok = ratio <= kTarget && wholeHolds;
    std::printf("verdict LISTING: ratio %.2f %s %.1f, %s\n", ratio, ratio <= kTarget ? "<=" : ">", kTarget,
                ok ? "on target" : "OVER TARGET");
    std::fflush(stdout);
    return ok;
}

int run(const Options &o)
{
    QTemporaryDir dir;
    // The large listing first: its peak is measured in a process that has
    // held nothing bigger yet.
    const bool memoryOk = !o.withLarge || measureLarge(o, dir);
    const bool ratioOk = measureRatio(o, dir);
    return o.check && !(memoryOk && ratioOk) ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Application::useSpanish();
    const QStringList args = QCoreApplication::arguments();
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--database") && hasValue)
            o.database = args[++i];
        else if (a == QLatin1String("--large") && hasValue)
            o.large = args[++i];
        else if (a == QLatin1String("--large-from") && hasValue)
            o.largeFrom = args[++i];
        else if (a == QLatin1String("--no-large"))
            o.withLarge = false;
        else if (a == QLatin1String("--rebuild"))
            o.rebuild = true;
        else if (a == QLatin1String("--check"))
            o.check = true;
        else {
            std::fprintf(stderr, "bench_listing: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    try {
        return run(o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_listing: %s\n", e.what());
    }
    return 1;
}
