// The calls' thread under what the window thread may do while a call waits:
// the wait throws, something the wait lets run asks for a call of its own,
// the user disconnects while a count's connection comes and goes, the count's
// owner goes while its count hangs on a server that stopped answering. None
// may run two calls at once on one attachment, unwind a frame a call still
// works on, or keep the program from ending.
#include "platform/Error.h"
#include "platform/db/CallThread.h"
#include "platform/db/Connection.h"
#include "platform/db/FirebirdClient.h"
#include "platform/db/RowCount.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testing::DatosFixture;
using testing::PeerProcess;

namespace {

using namespace std::chrono_literals;

// A call that takes a while, with what it did.
struct SlowCall {
    std::atomic<bool> running{false};
    std::atomic<bool> ended{false};
    std::thread::id ranOn;

    void operator()(Firebird::ThrowStatusWrapper *)
    {
        ranOn = std::this_thread::get_id();
        running = true;
        std::this_thread::sleep_for(400ms);
        running = false;
        ended = true;
    }
};

// The wait installed for one test, taken away after it.
struct WaitInstalled {
    explicit WaitInstalled(db::SlowCallWait wait) { db::setSlowCallWait(std::move(wait)); }
    ~WaitInstalled() { db::setSlowCallWait({}); }
};

} // namespace

class CallThreadTest : public QObject {
    Q_OBJECT

private slots:
    // A wait that throws (a handler it let run failed, the program ends):
    // the caller hears of it only once its call has ended.
    void anExceptionFromTheWaitGoesOnOnlyOnceTheCallHasEnded()
    {
        const WaitInstalled installed([](const std::function<bool(int)> &) {
            throw platform::Error(QStringLiteral("la espera se ha interrumpido"));
        });
        auto call = std::make_shared<SlowCall>();
        QString thrown;
        try {
            db::fb::call([call](Firebird::ThrowStatusWrapper *status) { (*call)(status); });
        } catch (const platform::Error &error) {
            thrown = error.message();
        }
        QCOMPARE(thrown, QStringLiteral("la espera se ha interrumpido"));
        QVERIFY(call->ended);
        QVERIFY(call->ranOn != std::this_thread::get_id());
    }

    // Something the wait lets run (a painting that reads) asks for a call
    // while one waits: it runs after that one, on the calls' thread, never
    // beside it.
    void aCallAskedForWhileAnotherWaitsRunsAfterIt()
    {
        auto outer = std::make_shared<SlowCall>();
        bool askedWhileRunning = false, overlapped = true;
        std::thread::id nestedOn;
        const WaitInstalled installed([&](const std::function<bool(int)> &waitForEnd) {
            if (!waitForEnd(10)) {
                askedWhileRunning = outer->running;
                db::fb::call([&](Firebird::ThrowStatusWrapper *) {
                    overlapped = outer->running;
                    nestedOn = std::this_thread::get_id();
                });
            }
            while (!waitForEnd(10)) {
            }
        });
        db::fb::call([outer](Firebird::ThrowStatusWrapper *status) { (*outer)(status); });
        QVERIFY(outer->ended);
        QVERIFY(askedWhileRunning);
        QVERIFY(!overlapped);
        QVERIFY(nestedOn != std::this_thread::get_id());
        QVERIFY(!db::callInFlight());
    }

    // "Desconectar" cancels every connection's operations while a count's
    // own connection is made and let go on the count's thread: the handle
    // it cancels through is never one being replaced or released.
    void aCancelWhileAConnectionComesAndGoes()
    {
        testing::TestDatabase database;
        db::Connection counting;
        counting.databaseName = database.path();
        counting.params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1252")};
        counting.connect();
        std::atomic<bool> done{false};
        std::thread comesAndGoes([&] {
            const db::CallsOnThisThread here;
            for (int i = 0; i < 300; ++i)
                counting.reconnect();
            done = true;
        });
        int cancels = 0;
        while (!done) {
            db::cancelOperations();
            ++cancels;
        }
        comesAndGoes.join();
        QVERIFY(cancels > 0);
        QVERIFY(counting.connected());
    }

    // The count's owner goes (the search window closes, the program ends)
    // while its count waits on a server that stopped answering: it is gone
    // within moments, the count left to end on its own.
    void theCountsOwnerGoesWhileItsCountHangs()
    {
        if (DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        PeerProcess relay(QStringLiteral(VOLTANERA_TCP_RELAY), {QStringLiteral("3050")}, 5000);
        QVERIFY(relay.started());
        testing::TestDatabase database(testing::TestDatabase::Contents::Demo);
        db::Connection main;
        main.databaseName = QStringLiteral("127.0.0.1/%1:").arg(relay.ready().value(QStringLiteral("port")).toInt()) +
                            database.path();
        main.params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + DatosFixture::serverPassword(),
                       QStringLiteral("lc_ctype=WIN1252")};
        main.connect();
        const QString sql = QStringLiteral("select count(*), min(ID), max(ID) from INSTALACION");
        auto count = std::make_unique<db::RowCount>(main);
        count->start(sql, {});
        QCOMPARE(count->wait().count, 4); // its attachment made

        QCOMPARE(relay.ask("stall", 5000), QByteArray("ok"));
        count->start(sql, {});
        QTest::qWait(300); // the count waits for the server
        QElapsedTimer ending;
        ending.start();
        count.reset();
        QVERIFY2(ending.elapsed() < 2000, qPrintable(QString::number(ending.elapsed())));
        QCOMPARE(relay.ask("resume", 5000), QByteArray("ok"));
    }
};

QTEST_MAIN(CallThreadTest)
#include "tst_call_thread.moc"
