// Two workstations on one database through the Firebird server, each the
// program's data module: what one stores is never written over in silence
// by the other, a lock set by one holds on the other, and a record one
// deletes is not edited on the other as if it were still there.
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/db/WaitNotice.h"
#include "platform/ui/BusyPointer.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/DatosRules.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testing;

namespace {

const QString kChangedKept = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");
const QString kChangedDropped = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados y sus cambios se han descartado: "
    "No es posible modificar los registros de una instalacion enviada");
const QString kDeleted = QStringLiteral("Otro puesto de trabajo ha eliminado este registro");
const QString kDeletedWhilePosting =
    QStringLiteral("ERROR: Otro puesto de trabajo ha eliminado este registro; sus cambios no se han grabado");
const QString kSent = QStringLiteral("No es posible modificar los registros de una instalacion enviada");

int currentId(TDatos &d) { return d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(); }



// Marks the installation sent as the main window's sent box does.
void markSent(TDatos &d)
{
    d.CambiandoEnviado = true;
    set(d, QStringLiteral("ENVIADO"), QStringLiteral("S"));
    d.DSinstalacion.post();
    d.CambiandoEnviado = false;
}

} // namespace

class WorkstationsTest : public QObject {
    Q_OBJECT

    // Both workstations, on the last installation (4) as the program starts.
    struct Pair {
        DatosFixture first{TestDatabase::Contents::Demo, DatosFixture::defaultKey(), DatosFixture::Engine::Server};
        OtherWorkstation second{first};
        Session watcher{QStringLiteral("localhost:") + first.database.path(), QStringLiteral("SYSDBA"),
                        DatosFixture::serverPassword()};
        TDatos &a() { return *first.datos; }
        TDatos &b() { return *second.datos; }

        QVariant stored4(const QString &column)
        {
            return stored(watcher, QStringLiteral("select %1 from INSTALACION where ID = 4").arg(column));
        }
    };

private slots:
    void initTestCase()
    {
        if (DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
    }

    void editsOfTheSameRecord_data()
    {
        QTest::addColumn<QString>("bField");
        QTest::addColumn<bool>("bEditsFirst");
        QTest::addColumn<bool>("conflict");
        // A changes the applicant; B the remarks or the applicant too, its
        // edit begun before A's post or after it.
        QTest::newRow("other field, begun before") << QStringLiteral("SOLICITANTE_NOTA") << true << false;
        QTest::newRow("other field, begun after") << QStringLiteral("SOLICITANTE_NOTA") << false << false;
        QTest::newRow("same field, begun before") << QStringLiteral("SOLICITANTE_NOMBRE") << true << true;
        QTest::newRow("same field, begun after") << QStringLiteral("SOLICITANTE_NOMBRE") << false << false;
    }

    void editsOfTheSameRecord()
    {
        QFETCH(QString, bField);
        QFETCH(bool, bEditsFirst);
        QFETCH(bool, conflict);
        Pair p;
        QVERIFY(p.first.started && p.second.started);
        QCOMPARE(currentId(p.a()), 4);
        QCOMPARE(currentId(p.b()), 4);
        const QString applicant = QStringLiteral("SOLICITANTE_NOMBRE");
        const QString before = p.stored4(applicant).toString();

        if (bEditsFirst)
            set(p.b(), bField, QStringLiteral("ESCRITO EN B"));
        set(p.a(), applicant, QStringLiteral("ESCRITO EN A"));
        QVERIFY(post(p.a()));
        if (!bEditsFirst) {
            set(p.b(), bField, QStringLiteral("ESCRITO EN B"));
            // The edit began on the record as stored now.
            if (bField != applicant)
                QCOMPARE(p.b().DSinstalacion.fieldByName(applicant).asString(), QStringLiteral("ESCRITO EN A"));
        }

        if (!conflict) {
            QVERIFY(post(p.b()));
            QCOMPARE(p.second.view.messages, QStringList());
            QCOMPARE(p.stored4(bField).toString(), QStringLiteral("ESCRITO EN B"));
            if (bField != applicant)
                QCOMPARE(p.stored4(applicant).toString(), QStringLiteral("ESCRITO EN A"));
            return;
        }
        // Refused and told; A's value stays stored, and B's typing stays in
        // B's edit over the stored record, to be posted again or cancelled.
        QVERIFY(!post(p.b()));
        QCOMPARE(p.second.view.messages, QStringList{kChangedKept});
        QCOMPARE(p.stored4(applicant).toString(), QStringLiteral("ESCRITO EN A"));
        QVERIFY(before != QLatin1String("ESCRITO EN A"));
        QCOMPARE(p.b().DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(p.b().DSinstalacion.fieldByName(applicant).asString(), QStringLiteral("ESCRITO EN B"));
        QCOMPARE(p.b().DSinstalacion.originalValue(applicant).toString(), QStringLiteral("ESCRITO EN A"));
        QVERIFY(post(p.b()));
        QCOMPARE(p.stored4(applicant).toString(), QStringLiteral("ESCRITO EN B"));
        QCOMPARE(p.second.view.messages.size(), 1);
    }

    void anInstallationSentElsewhereIsNotEdited()
    {
        Pair p;
        const QString note = p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString();
        markSent(p.a());
        QVERIFY(!p.second.view.sent); // B still shows what it read

        // Its edit reads the installation again: the lock refuses it, and
        // the sent box shows the stored state.
        QCOMPARE(refusal([&] { set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B")); }), kSent);
        QCOMPARE(p.b().DSinstalacion.state(), db::DataSetState::Browse);
        QVERIFY(p.second.view.sent);
        QCOMPARE(p.b().DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        QCOMPARE(p.stored4(QStringLiteral("ENVIADO")).toString(), QStringLiteral("S"));
        QCOMPARE(p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString(), note);
    }

    void aCabinetOfAnInstallationSentElsewhereIsNotEdited()
    {
        Pair p;
        QCOMPARE(p.b().DSarmarios.recordCount(), 2);
        markSent(p.a());
        QCOMPARE(refusal([&] { p.b().DSarmarios.edit(); }), kSent);
        QCOMPARE(p.b().DSarmarios.state(), db::DataSetState::Browse);
        QVERIFY(p.second.view.sent);
    }

    void anInstallationSentWhileBeingEditedIsNotWritten()
    {
        Pair p;
        const QString note = p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString();
        set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B"));
        markSent(p.a());

        QVERIFY(!post(p.b()));
        QCOMPARE(p.second.view.messages, QStringList{kChangedDropped});
        QCOMPARE(p.b().DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(p.b().DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString(), note);
        QVERIFY(p.second.view.sent);
        QCOMPARE(p.stored4(QStringLiteral("ENVIADO")).toString(), QStringLiteral("S"));
        QCOMPARE(p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString(), note);
    }

    void anInstallationDeletedElsewhereIsNotEdited_data()
    {
        QTest::addColumn<bool>("bEditsFirst");
        QTest::newRow("edit begun after the delete") << false;
        QTest::newRow("edit begun before the delete") << true;
    }

    void anInstallationDeletedElsewhereIsNotEdited()
    {
        QFETCH(bool, bEditsFirst);
        Pair p;
        if (bEditsFirst)
            set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B"));
        p.a().DSinstalacion.deleteRecord();
        p.a().GrabarPendientes();

        if (bEditsFirst) {
            QVERIFY(!post(p.b()));
            QCOMPARE(p.second.view.messages, QStringList{kDeletedWhilePosting});
        } else {
            QCOMPARE(refusal([&] { set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B")); }),
                     kDeleted);
        }
        // The record left B's list; B stands on the one before it.
        QCOMPARE(p.b().DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(currentId(p.b()), 3);
        QCOMPARE(p.b().DSinstalacion.recordCount(), 3);
        QCOMPARE(storedCount(p.watcher, QStringLiteral("INSTALACION"), QStringLiteral("ID = 4")), 0);
    }

    void aCabinetOfAnInstallationDeletedElsewhereIsNotEdited()
    {
        Pair p;
        // Its cabinets go with it.
        db::executeSql(*p.watcher.transaction, QStringLiteral("delete from INSTALACION where ID = 4"));
        p.watcher.transaction->commitRetaining();
        QCOMPARE(refusal([&] { p.b().DSarmarios.edit(); }), kDeleted);
        QCOMPARE(p.b().DSarmarios.state(), db::DataSetState::Browse);
        QCOMPARE(p.b().DSarmarios.recordCount(), 1);
        QCOMPARE(storedCount(p.watcher, QStringLiteral("INSTALACION_ARMARIO"), QStringLiteral("INSTALACION = 4")), 0);
    }

    // B's write waits for a third workstation's uncommitted change of the
    // same installation, committed while B waits: of the field B changes, a
    // conflict B is told of; of another field, B's write goes through.
    void aWriteWaitsWithTheBusyPointerThenMeetsTheStoredChange_data()
    {
        QTest::addColumn<QString>("thirdField");
        QTest::newRow("the same field") << QStringLiteral("SOLICITANTE_NOTA");
        QTest::newRow("another field") << QStringLiteral("SOLICITANTE_NOMBRE");
    }

    void aWriteWaitsWithTheBusyPointerThenMeetsTheStoredChange()
    {
        QFETCH(QString, thirdField);
        const bool sameField = thirdField == QStringLiteral("SOLICITANTE_NOTA");
        Pair p;
        ui::showBusyPointerWhileWaiting();
        db::executeSql(*p.watcher.transaction,
                       QStringLiteral("update INSTALACION set %1 = 'DEL TERCERO' where ID = 4").arg(thirdField));
        set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B"));

        std::atomic<int> shapeWhileWaiting{-1};
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            // B is blocked in its write: nothing moves the cursor list now.
            const QCursor *cursor = QGuiApplication::overrideCursor();
            shapeWhileWaiting = cursor ? int(cursor->shape()) : -2;
            p.watcher.transaction->commitRetaining();
        });
        QElapsedTimer posting;
        posting.start();
        const bool written = post(p.b());
        other.join();

        QCOMPARE(shapeWhileWaiting.load(), int(Qt::WaitCursor));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(p.stored4(thirdField).toString(), QStringLiteral("DEL TERCERO"));
        if (sameField) {
            QVERIFY(!written);
            QCOMPARE(p.second.view.messages, QStringList{kChangedKept});
            QCOMPARE(p.b().DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString(),
                     QStringLiteral("DE B"));
        } else {
            QVERIFY(written);
            QCOMPARE(p.second.view.messages, QStringList{});
            QCOMPARE(p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString(), QStringLiteral("DE B"));
            QVERIFY2(posting.elapsed() < 5000, "written as soon as the other change was stored");
        }
        db::setWaitListener({});
    }

    void aWriteThatWaitsTooLongIsReportedAndKept()
    {
        Pair p;
        db::executeSql(*p.watcher.transaction,
                       QStringLiteral("update INSTALACION set SOLICITANTE_NOTA = 'DEL TERCERO' where ID = 4"));
        set(p.b(), QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("DE B"));
        QVERIFY(!post(p.b()));
        // Told once the wait runs out; B keeps its edit.
        QCOMPARE(p.second.view.messages,
                 QStringList{QStringLiteral("ERROR: Otro puesto de trabajo está grabando este registro y no ha "
                                            "terminado tras 10 segundos de espera; sus cambios no se han grabado: "
                                            "vuelva a grabar en un momento")});
        QCOMPARE(p.b().DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(p.b().DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString(), QStringLiteral("DE B"));

        // Once the other one stores its change, posting again meets it.
        p.watcher.transaction->commitRetaining();
        QVERIFY(!post(p.b()));
        QCOMPARE(p.second.view.messages.last(), kChangedKept);
        QVERIFY(post(p.b()));
        QCOMPARE(p.stored4(QStringLiteral("SOLICITANTE_NOTA")).toString(), QStringLiteral("DE B"));
    }

    void hundredsOfInterleavedPostsLoseNothing()
    {
        Pair p;
        const QString applicant = QStringLiteral("SOLICITANTE_NOMBRE");
        const QString note = QStringLiteral("SOLICITANTE_NOTA");
        constexpr int kRounds = 150; // two posts each, a third every fifth round
        int conflicts = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Both edit at once, each its own field; every fifth round B
            // changes the applicant too and meets A's change of it.
            const bool same = round % 5 == 0;
            TDatos &firstToPost = round % 2 ? p.b() : p.a();
            set(p.a(), applicant, QStringLiteral("A %1").arg(round));
            set(p.b(), note, QStringLiteral("B %1").arg(round));
            if (same)
                set(p.b(), applicant, QStringLiteral("B %1").arg(round));
            QVERIFY(post(firstToPost));
            TDatos &secondToPost = &firstToPost == &p.a() ? p.b() : p.a();
            const bool bMeetsA = same && &secondToPost == &p.b();
            const bool aMeetsB = same && &secondToPost == &p.a();
            if (bMeetsA || aMeetsB) {
                QVERIFY(!post(secondToPost));
                ++conflicts;
                QVERIFY(post(secondToPost)); // posted again, knowingly
            } else {
                QVERIFY2(post(secondToPost), qPrintable(QStringLiteral("round %1").arg(round)));
            }
            const QString lastApplicant = QStringLiteral("%1 %2").arg(bMeetsA ? QStringLiteral("B") : QStringLiteral("A")).arg(round);
            QCOMPARE(p.stored4(applicant).toString(), lastApplicant);
            QCOMPARE(p.stored4(note).toString(), QStringLiteral("B %1").arg(round));
        }
        QCOMPARE(conflicts, kRounds / 5);
        QCOMPARE(p.first.view.messages.size() + p.second.view.messages.size(), conflicts);
        QCOMPARE(p.stored4(QStringLiteral("ENVIADO")).toString(), QStringLiteral("N"));
    }
};

QTEST_MAIN(WorkstationsTest)
#include "tst_workstations.moc"
