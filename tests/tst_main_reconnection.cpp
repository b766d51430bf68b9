// The main window when the connection to the Firebird server is lost under
// it: the line cut (through a relay the test breaks, as a failed network or a
// restarted server would) or the attachment ended by the server. The user is
// told in Spanish and chooses: connect again and find the unsaved typing
// back, to save it, or end through the ordinary close. A server that stops
// answering (the relay holds the bytes) leaves the windows painting, and
// after a while the user may go on waiting or disconnect.
#include "platform/db/CallThread.h"
#include "platform/db/Statement.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/ServerWait.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestOutput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <memory>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::PeerProcess;
using testing::Session;

namespace {

const QString kTyped = QStringLiteral("LLAMAR ANTES DE IR");

// The main window on a demo database of the server, reached through a relay.
struct Office {
    // The members depend on each other in this order: the relay has to run before its port can go
    // into server, and f connects by that address. They are destroyed the other way round, the
    // window before its line.
    PeerProcess relay{QStringLiteral(VOLTANERA_TCP_RELAY), {QStringLiteral("3050")}, 5000};
    QString server = QStringLiteral("127.0.0.1/%1:").arg(relay.ready().value(QStringLiteral("port")).toInt());
    MainWindowFixture f{testing::TestDatabase::Contents::Demo, server,
                        testing::DatosFixture::serverPassword()};
    // The edit of the note: what is typed here is what storedNote() finds once it has been posted.
    ui::DBEdit *remarks() const { return f.control<ui::DBEdit>(QStringLiteral("DBEdit17")); }
    QToolButton *postButton() const { return f.window->DBNavigator1->button(ui::DBNavigator::Button::Post); }

    void type(const QString &text)
    {
        remarks()->setFocus(Qt::OtherFocusReason);
        // Selecting all first makes the typing replace the old note. It goes in key by key, so the
        // record enters the edit state as it does for a user.
        remarks()->selectAll();
        QTest::keyClicks(remarks(), text);
    }

    // Read through a session of its own: disconnecting from a server that
    // does not answer ends every connection of the process.
    QString storedNote()
    {
        // Goes to localhost directly and not through the relay, so the table can be read even
        // while the window's line is cut or silent.
        Session reader{QStringLiteral("localhost:") + f.database.path(), QStringLiteral("SYSDBA"),
                       testing::DatosFixture::serverPassword()};
        return db::selectValue(*reader.transaction,
                               QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = 4"))
            .toString();
    }

    // Breaks the connection as the case says.
    void lose(const QString &how)
    {
        if (how == QLatin1String("line cut")) {
            QCOMPARE(relay.ask("cut", 5000), QByteArray("ok"));
            return;
        }
        // The server ends the program's attachment, as an administrator does.
        Session watcher{QStringLiteral("localhost:") + f.database.path(), QStringLiteral("SYSDBA"),
                        testing::DatosFixture::serverPassword()};
        // The watcher runs in this same process and so has the same process ID; without the
        // CURRENT_CONNECTION condition it would be among the attachments it ends.
        db::executeSql(*watcher.transaction,
                       QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                      "and MON$REMOTE_PID = %1")
                           .arg(QCoreApplication::applicationPid()));
        watcher.transaction->commitRetaining();
    }

    QString lostText() const
    {
        // Stops at "Detalle: ", because what follows is the error's own text and varies with the
        // loss; the tests compare with startsWith() for that reason.
        return QStringLiteral("Se ha perdido la conexión con el servidor de la base de datos %1.\n"
                              "Puede volver a conectar y seguir donde estaba (lo que no se ha grabado se recupera "
                              "para grabarlo) o terminar el programa.\nDetalle: ")
            .arg(f.settings.Basededatos);
    }
};

} // namespace

// The window learns of a loss when it next calls the server. The tests therefore type, break the
// connection and only then press Post, whose click covers the failure, the boxes and the
// reconnection before it returns.
class MainReconnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so the tests below may count on a
        // server.
        if (testing::DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
    }

    void aLostConnectionIsMadeAgainAndTheTypingSaved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("line cut") << QStringLiteral("line cut");
        // In lose(), a text other than "line cut" takes the road through the server.
        QTest::newRow("attachment ended by the server") << QStringLiteral("ended by the server");
    }

    void aLostConnectionIsMadeAgainAndTheTypingSaved()
    {
        QFETCH(QString, how);
        Office o;
        QVERIFY(o.f.started);
        const QString before = o.storedNote();
        o.type(kTyped);
        o.lose(how);

        ModalAnswerer answer;
        answer.then([](QWidget *box) {
            testing::saveScreenshot(box, QStringLiteral("reconnection-lost"));
            ModalAnswerer::pressButton(box, QStringLiteral("Volver a conectar"));
        });
        QTest::mouseClick(o.postButton(), Qt::LeftButton);

        QCOMPARE(answer.seen().size(), 1);
        const ModalAnswerer::Seen &box = answer.seen().constFirst();
        QVERIFY2(box.text.startsWith(o.lostText()), qPrintable(box.text));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("Volver a conectar"), QStringLiteral("Terminar")}));
        // Reconnecting posts nothing by itself: the table keeps the old note until the user
        // presses Post again.
        QCOMPARE(o.storedNote(), before);
        // On the same installation, the typing back and waiting to be saved.
        TDatos &datos = *o.f.datos;
        QCOMPARE(datos.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 4);
        QCOMPARE(datos.DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(o.remarks()->text().trimmed(), kTyped);
        // The detail sets have to be open again too, not just the installations.
        QVERIFY(datos.DSarmarios.active());
        QVERIFY(o.postButton()->isEnabled());

        QTest::mouseClick(o.postButton(), Qt::LeftButton);
        // Still the one box from before: the second post went through without a question.
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(o.storedNote(), kTyped);
        // Moving on reads through the new connection.
        datos.DSinstalacion.first();
        QCOMPARE(datos.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    }

    void aFailedReconnectionMayBeTriedAgain()
    {
        Office o;
        QVERIFY(o.f.started);
        o.type(kTyped);
        // From here the post fails, and so does the first attempt to connect again, which brings
        // up the second box.
        QCOMPARE(o.relay.ask("refuse", 5000), QByteArray("ok"));

        ModalAnswerer answer;
        answer.press(QStringLiteral("Volver a conectar"));
        answer.then([&o](QWidget *box) {
            // The server is reachable again before the user retries.
            QCOMPARE(o.relay.ask("accept", 5000), QByteArray("ok"));
            testing::saveScreenshot(box, QStringLiteral("reconnection-failed"));
            ModalAnswerer::pressButton(box, QStringLiteral("Reintentar"));
        });
        QTest::mouseClick(o.postButton(), Qt::LeftButton);

        // The loss and the failed attempt; the retry succeeded, so no third box came.
        QCOMPARE(answer.seen().size(), 2);
        const ModalAnswerer::Seen &failed = answer.seen().at(1);
        const QString expected = QStringLiteral("No se ha podido volver a conectar con el servidor de la base de "
                                                "datos %1.\nDetalle: ")
                                     .arg(o.f.settings.Basededatos);
        QVERIFY2(failed.text.startsWith(expected), qPrintable(failed.text));
        QCOMPARE(failed.buttons, (QStringList{QStringLiteral("Reintentar"), QStringLiteral("Terminar")}));
        QCOMPARE(o.remarks()->text().trimmed(), kTyped);
        QTest::mouseClick(o.postButton(), Qt::LeftButton);
        QCOMPARE(o.storedNote(), kTyped);
    }

    void endingAfterTheLossAsksBeforeDroppingTheTyping()
    {
        Office o;
        QVERIFY(o.f.started);
        const QString before = o.storedNote();
        o.type(kTyped);
        o.lose(QStringLiteral("line cut"));

        ModalAnswerer answer;
        answer.press(QStringLiteral("Terminar"));
        // For the question about the unsaved typing, which comes after Terminar; the order of the
        // two answers is the order of the boxes.
        answer.press(QStringLiteral("&Sí"));
        QTest::mouseClick(o.postButton(), Qt::LeftButton);
        // Waited for, since the window may close only after the click has returned.
        QTRY_VERIFY(!o.f.window->isVisible());

        QCOMPARE(answer.seen().size(), 2);
        QCOMPARE(answer.seen().at(1).text,
                 QStringLiteral("No se han podido guardar los cambios del registro.\n"
                                "¿Desea cerrar el programa sin guardarlos?"));
        // The end of the run tells nothing more: the user knows.
        o.f.datos->DataModuleDestroy();
        o.f.started = false;
        QCOMPARE(answer.seen().size(), 2);
        QCOMPARE(o.storedNote(), before);
    }
};

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    // Filters this widget's events alone, so a child that repaints by itself is not counted.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which still paints itself; true would swallow
        // it.
        return false;
    }
};

// The wait installed in initTestCase() holds for the whole process until cleanupTestCase() takes
// it out. main() runs this class second, so the tests of the other one run without it.
class MainServerWaitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (testing::DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        ui::waitForTheServerWithoutFreezing(kPatienceMs);
    }

    void cleanupTestCase() { db::setSlowCallWait({}); }

    void aServerThatStopsAnsweringMayBeWaitedForOrLeft_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("keep waiting") << QStringLiteral("Seguir esperando");
        QTest::newRow("disconnect") << QStringLiteral("Desconectar");
    }

    void aServerThatStopsAnsweringMayBeWaitedForOrLeft()
    {
        QFETCH(QString, choice);
        Office o;
        QVERIFY(o.f.started);
        o.type(kTyped);
        // The line stays open but silent, so the post gets neither an answer nor an error and
        // simply does not come back.
        QCOMPARE(o.relay.ask("stall", 5000), QByteArray("ok"));

        // The window is asked to repaint while the post waits.
        PaintCounter paints(o.f.window.get());
        // Stays at -1 if no box comes and is 0 if one comes without a painting before it; both
        // fail the check below.
        int paintsWhileWaiting = -1;
        QTimer repaint;
        // The requests come from a timer, so they are served only if events are still handled
        // while the click below waits for its post.
        QObject::connect(&repaint, &QTimer::timeout, o.f.window.get(), [&] { o.f.window->update(); });
        repaint.start(100);

        QElapsedTimer waited;
        ModalAnswerer answer;
        answer.then([&](QWidget *box) {
            // Taken before anything else, so that paintings caused by the box or by what follows
            // it do not count.
            paintsWhileWaiting = paints.count;
            testing::saveScreenshot(box, QStringLiteral("server-not-answering"));
            // The server answers again before the button is pressed, so the waiting post can end
            // without a second question.
            if (choice == QLatin1String("Seguir esperando"))
                QCOMPARE(o.relay.ask("resume", 5000), QByteArray("ok"));
            ModalAnswerer::pressButton(box, choice);
        });
        if (choice == QLatin1String("Desconectar")) {
            answer.then([&](QWidget *box) {
                // The new connection goes through the same relay, which has to let the bytes pass
                // before it is tried.
                QCOMPARE(o.relay.ask("resume", 5000), QByteArray("ok"));
                ModalAnswerer::pressButton(box, QStringLiteral("Volver a conectar"));
            });
        }
        waited.start();
        QTest::mouseClick(o.postButton(), Qt::LeftButton);
        repaint.stop();

        QVERIFY(waited.elapsed() >= kPatienceMs);
        // Also guards the next line: without a box the count is still -1, and the test ends here
        // instead of taking the first element of an empty list.
        QVERIFY2(paintsWhileWaiting > 0, "the main window painted while the post waited");
        const ModalAnswerer::Seen &question = answer.seen().constFirst();
        QCOMPARE(question.text, QStringLiteral("El servidor no responde…"));
        QCOMPARE(question.buttons, (QStringList{QStringLiteral("Seguir esperando"), QStringLiteral("Desconectar")}));
        if (choice == QLatin1String("Seguir esperando")) {
            QCOMPARE(answer.seen().size(), 1);
        } else {
            QCOMPARE(answer.seen().size(), 2);
            QVERIFY2(answer.seen().at(1).text.startsWith(o.lostText()), qPrintable(answer.seen().at(1).text));
            QCOMPARE(o.remarks()->text().trimmed(), kTyped);
            // After a disconnection the typing is back but not saved, so it is posted again; after
            // waiting, the first post has already stored it.
            QTest::mouseClick(o.postButton(), Qt::LeftButton);
        }
        QCOMPARE(o.storedNote(), kTyped);
        QVERIFY(!db::callInFlight());
    }

private:
    // With a repaint asked for every 100 ms, 1500 ms leaves room for some 15 requests before the
    // question, and the test needs one painting.
    static constexpr int kPatienceMs = 1500;
};

// Written out because there are two test classes, where QTEST_MAIN takes one. They share a
// QApplication, the second runs even if the first fails, and the sum of their failures is zero
// only when both pass.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = 0;
    {
        MainReconnectionTest reconnection;
        failures += QTest::qExec(&reconnection, argc, argv);
    }
    {
        MainServerWaitTest serverWait;
        failures += QTest::qExec(&serverWait, argc, argv);
    }
    return failures;
}
#include "tst_main_reconnection.moc"
