// Workstations sharing the server when something goes wrong between them:
// what another workstation saved is never undone in silence, and nothing
// the user typed is lost when the line fails, whatever the moment. One
// workstation reaches the server through a relay the test breaks (as a
// failed network would), exactly at the commit of a post or after the
// server's answer to it; the other reaches the server directly.
#include "platform/db/DatabaseError.h"
#include "tests/support/DatosRules.h"
#include "tests/support/PeerProcess.h"

#include <QTest>

#include <utility>

using namespace testing;

namespace {

const QString kChangedKept = QStringLiteral(
    "Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");
const QString kTyped = QStringLiteral("ESCRITO ANTES DEL CORTE");
const QString kElsewhere = QStringLiteral("ESCRITO EN OTRO PUESTO");
constexpr int kColumns = 7; // typed into a cabinet

// Workstation A through the relay, B directly, and a watcher reading what
// is stored; both workstations on the last installation (4).
struct Office {
    PeerProcess relay{QStringLiteral(VOLTANERA_TCP_RELAY), {QStringLiteral("3050")}, 5000};
    DatosFixture first{TestDatabase::Contents::Demo, DatosFixture::defaultKey(), DatosFixture::Engine::Server, {},
                       QStringLiteral("127.0.0.1/%1:").arg(relay.ready().value(QStringLiteral("port")).toInt())};
    OtherWorkstation second{first, QStringLiteral("localhost:") + first.database.path()};
    Session watcher{QStringLiteral("localhost:") + first.database.path(), QStringLiteral("SYSDBA"),
                    DatosFixture::serverPassword()};
    TDatos &a() { return *first.datos; }
    TDatos &b() { return *second.datos; }
    bool started() const { return relay.started() && first.started && second.started; }

    QVariant stored(const QString &sql) { return testing::stored(watcher, sql); }
    QString stored4(const QString &column)
    {
        return stored(QStringLiteral("select %1 from INSTALACION where ID = 4").arg(column)).toString();
    }

    void cut() { QCOMPARE(relay.ask("cut", 5000), QByteArray("ok")); }

    // A edits the installation's remarks and the first cabinet's columns,
    // unsaved, and the line fails under the next move. Returns the
    // cabinet's key (0 when something went otherwise).
    int typeInTheInstallationAndACabinetThenLoseTheLine()
    {
        if (a().DSarmarios.isEmpty())
            return 0;
        set(a(), QStringLiteral("SOLICITANTE_NOTA"), kTyped);
        const int cabinet = currentId(a().DSarmarios);
        a().DSarmarios.edit();
        field(a().DSarmarios, QStringLiteral("N_COLUMNAS")).setValue(kColumns);
        if (relay.ask("cut", 5000) != "ok" || !losesTheLine([this] { a().DSinstalacion.refreshRecord(); }))
            return 0;
        return cabinet;
    }

    // The next operation of A meets the lost line.
    template <typename Operation>
    bool losesTheLine(Operation &&operation)
    {
        try {
            operation();
        } catch (const db::ConnectionLostError &) {
            return true;
        }
        return false;
    }
};

// B changes a column of installation 4 and saves it.
void saveElsewhere(TDatos &b, const QString &column, const QString &value)
{
    set(b, column, value);
    QVERIFY(post(b));
}

} // namespace

class WorkstationsFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
    }

    // A saves the installer while B saves a new SMTP password for it: a
    // change of another column leaves B's password stored; a new password
    // on both is a conflict told to the one who saves last.
    void anInstallersPasswordSavedElsewhereIsNotWrittenBack_data()
    {
        QTest::addColumn<QString>("aColumn");
        QTest::addColumn<QString>("aValue");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("A changes the town") << QStringLiteral("MUNICIPIO") << QStringLiteral("TARAZONA") << false;
        QTest::newRow("A changes the password too") << QStringLiteral("SMTP_CLAVE") << QStringLiteral("de A") << true;
    }

    void anInstallersPasswordSavedElsewhereIsNotWrittenBack()
    {
        QFETCH(QString, aColumn);
        QFETCH(QString, aValue);
        QFETCH(bool, conflict);
        Office o;
        QVERIFY(o.started());
        const auto installerColumn = [&o](const QString &column) {
            return o.stored(QStringLiteral("select %1 from INSTALADOR where ID = 1").arg(column)).toString();
        };
        const QString town = installerColumn(QStringLiteral("MUNICIPIO"));
        for (TDatos *d : {&o.a(), &o.b()})
            QVERIFY(d->DSinstalador.locate(QStringLiteral("ID"), 1));

        o.a().DSinstalador.edit();
        field(o.a().DSinstalador, aColumn).setValue(aValue);
        o.b().DSinstalador.edit();
        field(o.b().DSinstalador, QStringLiteral("SMTP_CLAVE")).setValue(QStringLiteral("nueva de B"));
        o.b().DSinstalador.post();
        const QString sealedByB = installerColumn(QStringLiteral("SMTP_CLAVE"));
        QVERIFY(!sealedByB.isEmpty() && !sealedByB.contains(QLatin1String("nueva")));

        const QString refused = refusal([&o] { o.a().DSinstalador.post(); });
        QCOMPARE(installerColumn(QStringLiteral("SMTP_CLAVE")), sealedByB);
        if (conflict) {
            QCOMPARE(refused, kChangedKept);
            QCOMPARE(o.a().DSinstalador.state(), db::DataSetState::Edit);
            QCOMPARE(installerColumn(QStringLiteral("MUNICIPIO")), town);
            return;
        }
        QCOMPARE(refused, QString());
        QCOMPARE(installerColumn(aColumn), aValue);
        o.a().DSinstalador.refreshRecord();
        QCOMPARE(o.a().smtpLoginPassword(), QStringLiteral("nueva de B"));
    }

    // A types, the line fails, B saves meanwhile; A's typing is put back
    // after the reconnection and its post compares with what A had read:
    // B's change of the same column is a conflict (never overwritten), B's
    // change of another column stays as B saved it.
    void anEditPutBackIsCheckedAgainstWhatWasRead_data()
    {
        QTest::addColumn<QString>("bColumn");
        QTest::newRow("same column") << QStringLiteral("SOLICITANTE_NOMBRE");
        QTest::newRow("another column") << QStringLiteral("SOLICITANTE_NOTA");
    }

    void anEditPutBackIsCheckedAgainstWhatWasRead()
    {
        QFETCH(QString, bColumn);
        Office o;
        QVERIFY(o.started());
        const QString column = QStringLiteral("SOLICITANTE_NOMBRE");
        set(o.a(), column, kTyped);
        o.cut();
        QVERIFY(o.losesTheLine([&o] { o.a().DSinstalacion.post(); }));
        saveElsewhere(o.b(), bColumn, kElsewhere);

        QCOMPARE(o.a().reconnect(), QStringList());
        QCOMPARE(o.a().DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(o.a().DSinstalacion.fieldByName(column).asString(), kTyped);
        const bool saved = post(o.a());
        if (bColumn == column) {
            QVERIFY(!saved);
            QCOMPARE(o.first.view.messages, QStringList{QStringLiteral("ERROR: ") + kChangedKept});
            QCOMPARE(o.stored4(column), kElsewhere);
            // The typing stays on screen over what B saved, to be saved again.
            QCOMPARE(o.a().DSinstalacion.fieldByName(column).asString(), kTyped);
            QVERIFY(post(o.a()));
            QCOMPARE(o.stored4(column), kTyped);
            return;
        }
        QVERIFY(saved);
        QCOMPARE(o.first.view.messages, QStringList());
        QCOMPARE(o.stored4(column), kTyped);
        QCOMPARE(o.stored4(bColumn), kElsewhere);
    }

    // The line fails exactly at the commit of a post: before the commit
    // reaches the server (rolled back there) or after the server committed
    // and answered (the answer lost). Either way the reconnection ends with
    // the record stored once: put back to be saved again in the first case,
    // found stored and left alone in the second (an insert is not made
    // twice).
    void aPostWhoseCommitIsCutIsNeitherLostNorDoubled_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("commitArrives");
        QTest::newRow("edit, cut before the commit") << false << QByteArray("cut") << false;
        QTest::newRow("edit, the commit's answer lost") << false << QByteArray("drop-answer") << true;
        QTest::newRow("insert, cut before the commit") << true << QByteArray("cut") << false;
        QTest::newRow("insert, the commit's answer lost") << true << QByteArray("drop-answer") << true;
    }

    void aPostWhoseCommitIsCutIsNeitherLostNorDoubled()
    {
        QFETCH(bool, inserting);
        QFETCH(QByteArray, how);
        QFETCH(bool, commitArrives);
        Office o;
        QVERIFY(o.started());
        TDatos &a = o.a();
        const QString expediente = QStringLiteral("1000000002");
        const QString note = QStringLiteral("SOLICITANTE_NOTA");
        const QString before = o.stored4(note);
        const auto storedWithNote = [&o, &note] {
            return o.stored(QStringLiteral("select count(*) from INSTALACION where %1 = '%2'").arg(note, kTyped))
                .toInt();
        };
        if (inserting) {
            a.DSinstalacion.insert();
            a.DSinstalacionEXPEDIENTE->setText(expediente);
            field(a.DSinstalacion, note).setValue(kTyped);
        } else {
            set(a, note, kTyped);
        }
        const int key = currentId(a.DSinstalacion);
        const db::DataSet::Handler commit = a.DSinstalacion.afterPost;
        a.DSinstalacion.afterPost = [&](db::DataSet &dataSet) {
            QCOMPARE(o.relay.ask(how, 5000), QByteArray("ok"));
            commit(dataSet);
        };
        QVERIFY(o.losesTheLine([&a] { a.DSinstalacion.post(); }));
        a.DSinstalacion.afterPost = commit;
        // Not known to be stored: still being edited, as typed.
        QCOMPARE(a.DSinstalacion.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(a.DSinstalacion.fieldByName(note).asString(), kTyped);
        QTRY_COMPARE_WITH_TIMEOUT(storedWithNote(), commitArrives ? 1 : 0, 10000);

        QCOMPARE(a.reconnect(), QStringList());
        QCOMPARE(a.DSinstalacion.fieldByName(note).asString(), kTyped);
        if (commitArrives) {
            QCOMPARE(a.DSinstalacion.state(), db::DataSetState::Browse);
            QCOMPARE(currentId(a.DSinstalacion), key);
        } else {
            QCOMPARE(a.DSinstalacion.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);
            QVERIFY(post(o.a()));
        }
        QCOMPARE(storedWithNote(), 1);
        QCOMPARE(o.stored(QStringLiteral("select count(*) from INSTALACION where EXPEDIENTE = '%1'").arg(expediente))
                     .toInt(),
                 inserting ? 1 : 0);
        if (!inserting)
            QVERIFY(o.stored4(note) != before);
        QCOMPARE(o.first.view.messages, QStringList());
    }

    // The reconnection fails half-way (the line lost again while the data
    // sets open): nothing the user had is dropped, and the next attempt puts
    // back the installation's and the cabinet's edits and stands where the
    // user stood.
    void aReconnectionLostHalfWayKeepsEverythingForTheNext()
    {
        Office o;
        QVERIFY(o.started());
        TDatos &a = o.a();
        const int cabinet = o.typeInTheInstallationAndACabinetThenLoseTheLine();
        QVERIFY(cabinet > 0);

        bool cutAgain = false;
        a.DSderivaciones.afterOpen = [&](db::DataSet &) {
            if (std::exchange(cutAgain, true))
                return;
            QCOMPARE(o.relay.ask("cut", 5000), QByteArray("ok"));
        };
        QVERIFY(o.losesTheLine([&a] { a.reconnect(); }));
        QVERIFY(cutAgain);
        QVERIFY(!a.DSinstalacion.active());

        QCOMPARE(a.reconnect(), QStringList());
        QCOMPARE(currentId(a.DSinstalacion), 4);
        QCOMPARE(a.DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(a.DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString(), kTyped);
        QCOMPARE(currentId(a.DSarmarios), cabinet);
        QCOMPARE(a.DSarmarios.state(), db::DataSetState::Edit);
        QCOMPARE(a.DSarmarios.fieldByName(QStringLiteral("N_COLUMNAS")).asInteger(), kColumns);
        a.GrabarPendientes();
        QCOMPARE(o.stored4(QStringLiteral("SOLICITANTE_NOTA")), kTyped);
        QCOMPARE(o.stored(QStringLiteral("select N_COLUMNAS from INSTALACION_ARMARIO where ID = %1").arg(cabinet))
                     .toInt(),
                 kColumns);
    }

    // One edit cannot begin again (B deleted the cabinet A was editing):
    // it is told by name, and the installation's edit is put back all the
    // same.
    void anEditRefusedOnPuttingBackIsToldAndTheOthersKept()
    {
        Office o;
        QVERIFY(o.started());
        TDatos &a = o.a();
        const int cabinet = o.typeInTheInstallationAndACabinetThenLoseTheLine();
        QVERIFY(cabinet > 0);
        db::executeSql(*o.watcher.transaction,
                       QStringLiteral("delete from INSTALACION_ARMARIO where ID = %1").arg(cabinet));
        o.watcher.transaction->commitRetaining();

        QCOMPARE(a.reconnect(),
                 QStringList{QStringLiteral("No se han podido recuperar los cambios sin grabar del armario: "
                                            "Otro puesto de trabajo ha eliminado este registro")});
        QCOMPARE(a.DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(a.DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString(), kTyped);
        QCOMPARE(a.DSarmarios.state(), db::DataSetState::Browse);
        QVERIFY(post(a));
        QCOMPARE(o.stored4(QStringLiteral("SOLICITANTE_NOTA")), kTyped);
    }

    // B saves a new installation while A stands on the last one it holds:
    // Next, and Last, reach it on A without a restart.
    void anInstallationSavedElsewhereIsReachedByTheNavigator_data()
    {
        QTest::addColumn<bool>("byLast");
        QTest::newRow("next") << false;
        QTest::newRow("last") << true;
    }

    void anInstallationSavedElsewhereIsReachedByTheNavigator()
    {
        QFETCH(bool, byLast);
        Office o;
        QVERIFY(o.started());
        TDatos &a = o.a(), &b = o.b();
        QCOMPARE(currentId(a.DSinstalacion), 4);
        b.DSinstalacion.insert();
        b.DSinstalacionEXPEDIENTE->setText(QStringLiteral("1000000002"));
        QVERIFY(post(b));
        const int added = currentId(b.DSinstalacion);
        QVERIFY(added > 4);

        if (byLast)
            a.DSinstalacion.last();
        else
            a.DSinstalacion.next();
        QCOMPARE(currentId(a.DSinstalacion), added);
        QCOMPARE(a.DSinstalacionEXPEDIENTE->asString(), QStringLiteral("1000000002"));
        a.DSinstalacion.prior();
        QCOMPARE(currentId(a.DSinstalacion), 4);
        // Past the true end: nothing more, and A stays where it was.
        a.DSinstalacion.last();
        a.DSinstalacion.next();
        QCOMPARE(currentId(a.DSinstalacion), added);
        QVERIFY(a.DSinstalacion.eof());
    }
};

QTEST_MAIN(WorkstationsFaultsTest)
#include "tst_workstations_faults.moc"
