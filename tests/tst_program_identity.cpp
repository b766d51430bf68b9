// What the two programs are to the desktop and the shell: the icon of their
// own on every window (not the theme's applications-office), the desktop
// file names the menu entries are matched by, the committed PNG sizes still
// rendered from the SVG, and --help/--version answered without a display.
#include "platform/identity/ProgramIdentity.h"
#include "platform/identity/Version.h"
#include "platform/ui/Application.h"
#include "platform/ui/LoginDialog.h"
#include "tests/support/MainWindowFixture.h"
#include "uninstaller/Umain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using testing::MainWindowFixture;

namespace {

const QList<int> kIconSizes{16, 24, 32, 48, 64, 128, 256};

QString committedPng(int size)
{
    return QStringLiteral(VOLTANERA_DESKTOP_DIR "/icons/hicolor/%1x%1/apps/es.brantec.VoltaneraIEE.png").arg(size);
}

// The largest difference of one colour channel (or alpha) between two
// pictures of one size; 256 when the sizes differ.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            largest = std::max(largest, std::abs(p[i] - q[i]));
    }
    return largest;
}

// What the window system gets as a window's icon, at one size.
QImage windowIconAt(QWidget *window, int size)
{
    window->winId();
    return window->windowHandle()->icon().pixmap(QSize(size, size)).toImage();
}

// Whether a window carries the program's icon (its committed pictures) and
// not the theme's generic office icon.
void verifyProgramIcon(QWidget *window)
{
    for (const int size : {16, 48, 256}) {
        const QImage shown = windowIconAt(window, size);
        QVERIFY2(!shown.isNull(), qPrintable(window->windowTitle()));
        // A pixmap keeps its alpha premultiplied: a shade may round by one.
        QVERIFY2(largestDifference(shown, QImage(committedPng(size))) <= 1, qPrintable(window->windowTitle()));
    }
    const QIcon office = QIcon::fromTheme(QStringLiteral("applications-office"));
    if (!office.isNull())
        QVERIFY(largestDifference(windowIconAt(window, 48), office.pixmap(QSize(48, 48)).toImage()) > 64);
    QVERIFY(window->windowHandle()->icon().name() != QLatin1String("applications-office"));
}

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with no display of any kind in its environment.
Run runWithoutDisplay(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class ProgramIdentityTest : public QObject {
    Q_OBJECT

private slots:
    // The application object of VoltaneraIEE names its menu entry; its
    // windows, the main window and the login, carry the program's icon.
    void theMainProgramsWindowsCarryItsIcon()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QLatin1String("es.brantec.VoltaneraIEE"));
        MainWindowFixture f;
        QVERIFY(f.started);
        verifyProgramIcon(f.window.get());
        db::LoginRequest request{f.database.path(), QStringLiteral("SYSDBA"), QString()};
        ui::LoginDialog login(request);
        login.show();
        verifyProgramIcon(&login);
    }

    // Desinstalar's start names its own menu entry and gives its window the
    // same icon.
    void theUninstallersWindowCarriesTheIcon()
    {
        identity::useProgramIdentity(identity::kUninstallerDesktopId);
        QCOMPARE(QGuiApplication::desktopFileName(), QLatin1String("es.brantec.VoltaneraIEE.Desinstalar"));
        TFmain Fmain;
        Fmain.show();
        verifyProgramIcon(&Fmain);
        identity::useProgramIdentity(identity::kDesktopId);
    }

    // The committed PNGs are the SVG rendered at their sizes (desktop/render-icons).
    void theIconSizesAreRenderedFromTheSvg()
    {
        QTemporaryDir folder;
        for (const int size : kIconSizes) {
            const QString rendered = folder.filePath(QStringLiteral("%1.png").arg(size));
            QCOMPARE(QProcess::execute(QStringLiteral("rsvg-convert"),
                                       {QStringLiteral("--width"), QString::number(size), QStringLiteral("--height"),
                                        QString::number(size),
                                        QStringLiteral(VOLTANERA_DESKTOP_DIR
                                                       "/icons/hicolor/scalable/apps/es.brantec.VoltaneraIEE.svg"),
                                        QStringLiteral("--output"), rendered}),
                     0);
            const QImage committed(committedPng(size));
            QCOMPARE(committed.size(), QSize(size, size));
            // A renderer's update may move an edge's shade a little.
            QVERIFY2(largestDifference(committed, QImage(rendered)) <= 8, qPrintable(committedPng(size)));
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // the start of the standard output
        QTest::addColumn<QString>("err");  // a part of the standard error
        const QString version = QString::fromLatin1(identity::kVersion);
        for (const QString &program : {QStringLiteral("VoltaneraIEE"), QStringLiteral("Desinstalar")}) {
            const QString usage = QStringLiteral("Uso: %1 [--help | --version]\n").arg(program);
            auto row = [&program](const char *name) -> QTestData & { return QTest::addRow("%s %s", qPrintable(program), name); };
            row("--help") << program << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
            row("-h") << program << QStringList{QStringLiteral("-h")} << 0 << usage << QString();
            row("--version") << program << QStringList{QStringLiteral("--version")} << 0
                             << program + QLatin1Char(' ') + version + QLatin1Char('\n') << QString();
            row("--help wins") << program << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << 0
                               << usage << QString();
            row("unknown") << program << QStringList{QStringLiteral("--borrar")} << 2 << QString()
                           << QStringLiteral("argumento no reconocido: «--borrar»");
            row("unknown after --help") << program << QStringList{QStringLiteral("--help"), QStringLiteral("x")} << 2
                                        << QString() << QStringLiteral("«x»");
            row("Qt's own option") << program
                                   << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << 2
                                   << QString() << QStringLiteral("«-platform»");
        }
    }

    // The built programs, with no display in reach: --help and --version
    // print and exit 0; anything else is refused with 2 before a window
    // system is looked for.
    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString path = program == QLatin1String("VoltaneraIEE") ? QStringLiteral(VOLTANERA_PROGRAM)
                                                                      : QStringLiteral(VOLTANERA_UNINSTALLER);
        const Run run = runWithoutDisplay(path, arguments);
        QCOMPARE(run.status, status);
        if (status == 0) {
            QVERIFY2(QString::fromUtf8(run.out).startsWith(out), run.out.constData());
            QCOMPARE(run.err, QByteArray());
        } else {
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
        }
    }

    // The usage line and the wrong option's message name the command the
    // user started: the launcher's name through the launcher, a link's name
    // through a link, never a file that is not on the PATH.
    void theCommandIsNamedAsStarted_data()
    {
        QTest::addColumn<QString>("started"); // "launcher", "link" or "program"
        QTest::addColumn<QString>("command");
        QTest::newRow("the launcher") << "launcher" << "voltaneraiee";
        QTest::newRow("a link") << "link" << "voltanera-prueba";
        QTest::newRow("the program") << "program" << "VoltaneraIEE";
    }

    void theCommandIsNamedAsStarted()
    {
        QFETCH(QString, started);
        QFETCH(QString, command);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QString path = QStringLiteral(VOLTANERA_PROGRAM);
        if (started == QLatin1String("launcher")) {
            // An installation's layout: PREFIX/bin/voltaneraiee starts
            // PREFIX/lib/voltaneraiee/VoltaneraIEE.
            QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
            QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("lib/voltaneraiee")));
            path = prefix.filePath(QStringLiteral("bin/voltaneraiee"));
            QVERIFY(QFile::copy(QStringLiteral(VOLTANERA_LAUNCHER), path));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(QStringLiteral(VOLTANERA_PROGRAM),
                                prefix.filePath(QStringLiteral("lib/voltaneraiee/VoltaneraIEE"))));
        } else if (started == QLatin1String("link")) {
            path = prefix.filePath(command);
            QVERIFY(QFile::link(QStringLiteral(VOLTANERA_PROGRAM), path));
        }
        const Run help = runWithoutDisplay(path, {QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY2(QString::fromUtf8(help.out).startsWith(QStringLiteral("Uso: %1 [--help | --version]\n\nRellena").arg(command)),
                 help.out.constData());
        const Run wrong = runWithoutDisplay(path, {QStringLiteral("--borrar")});
        QCOMPARE(wrong.status, 2);
        QCOMPARE(QString::fromUtf8(wrong.err),
                 QStringLiteral("%1: argumento no reconocido: «--borrar»\nPruebe «%1 --help» para ver las opciones.\n")
                     .arg(command));
        // --version names the program, however started.
        const Run version = runWithoutDisplay(path, {QStringLiteral("--version")});
        QCOMPARE(QString::fromUtf8(version.out),
                 QStringLiteral("VoltaneraIEE %1\n").arg(QString::fromLatin1(identity::kVersion)));
    }
};

int main(int argc, char **argv)
{
    // The program's own application object, as VoltaneraIEE makes it.
    ui::Application application(argc, argv);
    ProgramIdentityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_identity.moc"
