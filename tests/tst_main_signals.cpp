// The program told to go by the system (shutdown, kill, Ctrl+C, a closed
// terminal) while the user has an edit pending: it ends as when its main
// window is closed, with the edit stored and exit status 0.
#include "app/Arranque.h"
#include "app/Uinstalaciones.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/LoginDialog.h"
#include "sheet/Uemailenviar.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScriptedSmtpPeer.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/DatosRules.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>

using testing::ModalAnswerer;
using testing::TestDatabase;

namespace {

// Already in capitals, so it compares equal even where a field turns what is typed into capitals.
const QString kTyped = QStringLiteral("ACCESO POR EL PATIO");

// A signal's handler now, to see the program's go with the run.
quintptr dispositionOf(int signal)
{
    // With a null new action sigaction changes nothing and only fills in the current one. The
    // handler's address is turned into a number because it is used just for comparing.
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return reinterpret_cast<quintptr>(current.sa_handler);
}

} // namespace

// Each test passes runProgram a drive that leaves an edit or a sending under way and raises the
// signal from inside the program's own event loop. The window is not closed by the test, so a run
// that returns has been ended by the signal. What was stored is then read through a separate
// session.
class MainSignalsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Runs the program on `database`; once its main window is up, `drive`
    // acts on it. Returns the program's exit status.
    int runProgram(const QString &database, const std::function<void(TFinstalacion &)> &drive,
                   const QByteArray &moreSettings = {})
    {
        // Written anew at each run under the same name in dir_, and set before the start.
        // moreSettings lands in the [General] group, so it must be whole lines, such as
        // "Impresos=/tmp/x\n".
        qputenv("VOLTANERAIEE_CONFIG",
                testing::writeFile(dir_, QStringLiteral("VoltaneraIEE.conf"),
                                   "[General]\nBasededatos=" + database.toUtf8() + "\nUsuario=SYSDBA\n" + moreSettings)
                    .toLocal8Bit());
        ModalAnswerer answer;
        // One step, for the login. Boxes that come later need an answerer set up in drive, or are
        // left for the signal to close.
        answer.then([](QWidget *modal) {
            auto *login = qobject_cast<ui::LoginDialog *>(modal);
            QVERIFY(login);
            login->passwordEdit()->setText(testing::DatosFixture::serverPassword());
            login->accept();
        });
        QTimer look;
        look.setInterval(20);
        // ejecutarVoltaneraIEE does not return while the window is up, so the window has to be
        // reached from a timer running inside it.
        connect(&look, &QTimer::timeout, this, [&] {
            auto *window = ui::findWindow<TFinstalacion>(QStringLiteral("Finstalacion"));
            if (!window || !window->isVisible() || QApplication::activeModalWidget())
                return;
            // Stopped before drive, which may open modals whose event loops would let this timer
            // drive the window twice.
            look.stop();
            drive(*window);
        });
        look.start();
        // Kept in a variable so that the setting can be removed from the environment before
        // returning.
        const int status = ejecutarVoltaneraIEE();
        qunsetenv("VOLTANERAIEE_CONFIG");
        return status;
    }

    // Types into the remarks of the installation shown, without posting.
    static void typeRemarks(TFinstalacion &window)
    {
        auto *remarks = window.findChild<ui::DBEdit *>(QStringLiteral("DBEdit17"));
        QVERIFY(remarks);
        remarks->setFocus(Qt::OtherFocusReason);
        // Selected first so that the typed text replaces the old remarks instead of being added to
        // them; the tests compare the whole field with kTyped.
        remarks->selectAll();
        QTest::keyClicks(remarks, kTyped);
    }

    // Reads through a connection of its own, so it sees what has been committed and not an edit
    // still pending in the program. Installation 4 is the one the demo database shows at start-up.
    static QString storedRemarks(const QString &database)
    {
        testing::Session session(database, QStringLiteral("SYSDBA"), testing::DatosFixture::serverPassword());
        return testing::stored(session, QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = 4"))
            .toString();
    }

private slots:
    void initTestCase() { ui::Application::useSpanish(); }

    void aSignalEndsTheRunWithThePendingEditStored_data()
    {
        // The signal numbers go in as plain int, the type QFETCH asks for in the test.
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("server");
        QTest::newRow("SIGTERM, local file") << SIGTERM << false;
        QTest::newRow("SIGINT, local file") << SIGINT << false;
        QTest::newRow("SIGHUP, local file") << SIGHUP << false;
        QTest::newRow("SIGTERM, through the server") << SIGTERM << true;
    }

    // Takes the stored remarks twice through storedRemarks: in the run, where they must still
    // differ from what was typed, and after it, where they must be equal. The signal is all that
    // happens in between.
    void aSignalEndsTheRunWithThePendingEditStored()
    {
        QFETCH(int, signal);
        QFETCH(bool, server);
        // Only the row through the server is skipped; the three local rows need no server.
        if (server && testing::DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        TestDatabase database(TestDatabase::Contents::Demo);
        // The host prefix makes Firebird connect through the server: "/tmp/a.fdb" becomes
        // "localhost:/tmp/a.fdb". Without it the file is opened locally.
        const QString path = (server ? QStringLiteral("localhost:") : QString()) + database.path();
        quintptr whileRunning = 0;
        bool pending = false;

        const int status = runProgram(path, [&](TFinstalacion &window) {
            typeRemarks(window);
            // Shown, not stored yet.
            pending = window.findChild<ui::DBEdit *>(QStringLiteral("DBEdit17"))->text().trimmed() == kTyped &&
                      storedRemarks(path) != kTyped;
            // Read before the signal is raised, while the program's handler is in place; after the
            // run there would be nothing to compare with.
            whileRunning = dispositionOf(signal);
            // raise returns once the handler has run, so drive ends normally and control goes back
            // to the program.
            std::raise(signal);
        });

        // Without this the test could pass with an edit that was already stored before the signal.
        QVERIFY(pending);
        QCOMPARE(status, 0);
        QCOMPARE(storedRemarks(path), kTyped);
        // The handler goes with the run (the one before it comes back).
        QVERIFY(dispositionOf(signal) != whileRunning);
    }

    // A signal while the e-mail window waits for a server that does not
    // answer: the sending is abandoned at once (the connection dropped,
    // nothing marked as sent) and the program ends in order within two
    // seconds, not when the server's time limit runs out.
    void aSignalDuringASendingEndsTheRunAtOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // Points the demo installer at a local peer that keeps silent, starts a sending from the main
    // window and raises the signal once the sending is seen waiting. The time is counted from the
    // signal to the end of the run.
    void aSignalDuringASendingEndsTheRunAtOnce()
    {
        QFETCH(int, signal);
        TestDatabase database(TestDatabase::Contents::Demo);
        testing::ScriptedSmtpPeer silent;
        // An SMTP client waits for the server's greeting before it sends a command, so without one
        // the sending stays waiting.
        silent.greeting.clear();
        {
            // In a block of its own, so that this session is gone before the program opens the
            // same database. The commit is needed for the program to see both updates.
            testing::Session session(database.path(), QStringLiteral("SYSDBA"),
                                     testing::DatosFixture::serverPassword());
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALADOR set SMTP_SERVIDOR = :S, SMTP_AUTENTIFICACION = 'N'"),
                           {{QStringLiteral("S"), silent.server()}});
            // Nothing starts as sent, so a count of zero at the end proves that the run marked
            // nothing.
            db::executeSql(*session.transaction, QStringLiteral("update INSTALACION set ENVIADO = 'N'"));
            session.transaction->commit();
        }
        QTemporaryDir impresos;
        QElapsedTimer sinceSignal;
        bool waitedForTheServer = false;
        const int status = runProgram(
            database.path(),
            [&](TFinstalacion &window) {
                // Lives in drive together with watch: both serve while the click below is in
                // progress, which lasts as long as the e-mail window is open.
                ModalAnswerer answer;
                answer.press(QStringLiteral("&Si"));
                QTimer watch;
                watch.setInterval(20);
                connect(&watch, &QTimer::timeout, this, [&] {
                    auto *sending = qobject_cast<TFemailenviar *>(QApplication::activeModalWidget());
                    // Raises the signal once and at the right moment: the e-mail window on top and
                    // working, the peer connected, and sinceSignal not started. Once started it is
                    // valid, and later ticks do nothing.
                    if (!sending || !sending->working() || !silent.clientConnected() || sinceSignal.isValid())
                        return;
                    waitedForTheServer = true;
                    // Started before raise, so the handler's own time is counted too.
                    sinceSignal.start();
                    std::raise(signal);
                });
                watch.start();
                window.findChild<QToolButton *>(QStringLiteral("email"))->click();
            },
            "Impresos=" + impresos.path().toUtf8() + "\nDirectory=" VOLTANERA_REPORTS_DIR "\n");
        // Read at once, so the checks below add nothing to it. It has a meaning only if the watch
        // started the timer, hence the check of waitedForTheServer before took is used.
        const qint64 took = sinceSignal.elapsed();
        QVERIFY(waitedForTheServer);
        QCOMPARE(status, 0);
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("the run ended %1 ms after the signal").arg(took)));
        // The peer learns of the dropped connection through the event loop, so the check is
        // repeated while events are processed.
        QTRY_VERIFY(!silent.clientConnected());
        // Not one command arrived, so the run ended while still waiting for the greeting.
        QVERIFY(silent.commands.isEmpty());
        testing::Session session(database.path(), QStringLiteral("SYSDBA"), testing::DatosFixture::serverPassword());
        QCOMPARE(testing::stored(session, QStringLiteral("select count(*) from INSTALACION where ENVIADO = 'S'")).toInt(),
                 0);
    }

    // showMessage holds drive until its box closes, so the signal comes from a single-shot timer
    // served by the box's own loop. No answerer has a step for this box, which leaves the signal
    // to close it.
    void aSignalClosesTheBoxOnTopFirst()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        QStringList boxesSeen;
        const int status = runProgram(database.path(), [&](TFinstalacion &window) {
            typeRemarks(window);
            // The signal comes while a box waits for the user.
            QTimer::singleShot(100, [&boxesSeen] {
                // The text is noted before raise, while the box is still the active modal.
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    boxesSeen.append(box->text());
                std::raise(SIGTERM);
            });
            window.showMessage(QStringLiteral("Un aviso cualquiera"));
        });
        // Exactly one entry: the box was on top when the signal came. With nothing on top the list
        // would be empty.
        QCOMPARE(boxesSeen, QStringList{QStringLiteral("Un aviso cualquiera")});
        QCOMPARE(status, 0);
        QCOMPARE(storedRemarks(database.path()), kTyped);
    }
};

QTEST_MAIN(MainSignalsTest)
#include "tst_main_signals.moc"
