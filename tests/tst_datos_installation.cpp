// The installation's rules: defaults, expediente, sent lock, commits, and the
// posting of pending work on demand and at the end.
#include "tests/support/DatosRules.h"

#include "data/Expediente.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

using testing::currentId;
using testing::DatosFixture;
using testing::field;
using testing::kColumnaRepetida;
using testing::kDuplicado;
using testing::kEnviada;
using testing::kExpedienteVacio;
using testing::refusal;
using testing::Session;
using testing::stored;
using testing::storedCount;
using testing::TestDatabase;

namespace {

// Compared whole with what refusal() returns, accents included, so rewording the rule's text means
// changing it here too. The other texts these tests compare come from the testing namespace.
const QString kExpedienteInvalido = QStringLiteral("El número de expediente no es válido");

// Copies an installation through the stored procedure, which commits nothing
// by itself: the copy waits for the next commit. Returns the copy's ID.
int uncommittedCopy(TDatos &d, int source)
{
    // VIEJA has to be set before the call, and NUEVA holds the copy's key only after execProc()
    // has run. The procedure runs on the data module's own connection, which is why a separate
    // Session can't see the copy until something there commits.
    d.SPcopiar.setParam("VIEJA", source);
    d.SPcopiar.execProc();
    return d.SPcopiar.param("NUEVA").toInt();
}

// Reads a generator's current value as another workstation would. Generators stand outside
// transactions: a number drawn by an insert shows here at once, even if that insert is later
// cancelled.
int generatorValue(Session &session, const char *generator)
{
    // A step of 0 returns the value without advancing it, so reading doesn't use up a key. The
    // generator's name is pasted into the text because SQL parameters can stand for values but not
    // for names.
    return stored(session, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(QLatin1String(generator)))
        .toInt();
}

// Reads one column of one installation through the given session, so what comes back is what that
// session can see, not what the data set holds in memory.
QVariant installationColumn(Session &session, const char *column, int id)
{
    // The column is an identifier and has to be part of the statement text; the ID is a value and
    // is bound.
    return stored(session, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(QLatin1String(column)),
                  {{"ID", id}});
}

} // namespace

// Each test builds its own DatosFixture, and does so again for each row of its _data slot, so no
// edit, key or lock carries over from one test to the next. Most tests act through the data module
// and then look at the result through a second Session, which tells a committed change from one
// that is merely held in the data set. The IDs used, such as 2 for the sent installation and 4 for
// the one the program starts on, come from the demo contents.
class DatosInstallationTest : public QObject {
    Q_OBJECT

private slots:
    // --- order of events and start-up ---------------------------------------------

    void theRulesSeeTheEventsInOrder()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The key the first insert should draw. It is read before anything is inserted, since the
        // insert itself moves the generator.
        const int next = generatorValue(session, "INSTALACION") + 1;
        QStringList log;
        // Puts a logging wrapper around a handler while keeping the rule that was there. The init
        // capture copies the old handler before the assignment replaces it; capturing by reference
        // would make the wrapper call itself.
        const auto trace = [&log](db::DataSet::Handler &handler, const QString &event) {
            handler = [&log, event, rule = handler](db::DataSet &dataSet) {
                // Logged before the rule runs, so each entry shows the state and key the rule
                // finds on entry, not what it leaves behind.
                log.append(QStringLiteral("%1 %2 %3").arg(event, db::stateName(dataSet.state()),
                                                           dataSet.fieldByName("ID").asString()));
                // An event may have no rule attached, and then there is nothing to call after
                // logging.
                if (rule)
                    rule(dataSet);
            };
        };
        trace(d.DSinstalacion.beforeInsert, "beforeInsert");
        trace(d.DSinstalacion.onNewRecord, "newRecord");
        trace(d.DSinstalacion.afterInsert, "afterInsert");
        trace(d.DSinstalacion.afterScroll, "afterScroll");
        trace(d.DSinstalacion.beforeEdit, "beforeEdit");
        trace(d.DSinstalacion.beforePost, "beforePost");
        trace(d.DSinstalacion.afterPost, "afterPost");
        // Taken before the insert, while the start-up installation is still current. The test
        // returns to this record at the end.
        const QString was = QString::number(currentId(d.DSinstalacion));
        const QString id = QString::number(next);

        // Expected: beforeInsert still sees the old record in Browse, and the three later events
        // see the new key in Insert. Scrolling comes last, after the defaults are in place.
        d.DSinstalacion.insert();
        // The key is drawn before the new-record rule sees the record.
        QCOMPARE(log, QStringList({"beforeInsert Browse " + was, "newRecord Insert " + id, "afterInsert Insert " + id,
                                   "afterScroll Insert " + id}));
        QCOMPARE(f.view.expedienteFocused, 1);

        // Emptied so that the next comparison covers just the post, the two edits and the second
        // post.
        log.clear();
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        d.DSinstalacion.post();
        d.DSinstalacion.edit();
        d.DSinstalacion.edit(); // already editing: no second before-edit
        field(d.DSinstalacion, "LOCALIZA_CALLE").setText("MAYOR");
        d.DSinstalacion.post();
        QCOMPARE(log, QStringList({"beforePost Insert " + id, "afterPost Browse " + id, "beforeEdit Browse " + id,
                                   "beforePost Edit " + id, "afterPost Browse " + id}));

        // The insert is abandoned, yet its key is spent: if the first insert drew 11, this one
        // shows 12. Cancelling fires afterScroll on the record it falls back to, and locate()
        // fires it once more on the original one.
        log.clear();
        d.DSinstalacion.insert();
        d.DSinstalacion.cancel();
        QVERIFY(d.DSinstalacion.locate("ID", was.toInt()));
        const QString after = QString::number(next + 1);
        QCOMPARE(log, QStringList({"beforeInsert Browse " + id, "newRecord Insert " + after,
                                   "afterInsert Insert " + after, "afterScroll Insert " + after,
                                   "afterScroll Browse " + id, "afterScroll Browse " + was}));
    }

    void startsOnASentLastInstallationWithTheIndicatorChecked()
    {
        DatosFixture f;
        {
            Session session(f.database.path());
            // Written from outside the data module, which has already started, so the restart
            // below is what has to pick it up. Without the commit the change would be lost with
            // the session.
            db::executeSql(*session.transaction, "update INSTALACION set ENVIADO = 'S' where ID = 4");
            session.transaction->commit();
        }
        // Both flags are lowered by hand so that finding them raised afterwards can only be the
        // work of the restart.
        f.view.sent = f.view.sentBold = false;
        QVERIFY(testing::restart(f));
        // The program starts on the last installation, and 4 is the last one in the demo.
        QCOMPARE(currentId(f.datos->DSinstalacion), 4);
        QVERIFY(f.view.sent);
        QVERIFY(f.view.sentBold);
        // Moving to an unsent one clears it.
        f.datos->DSinstalacion.prior();
        QVERIFY(!f.view.sent);
        QVERIFY(!f.view.sentBold);
    }

    // --- commits ----------------------------------------------------------------------

    void aPostIsSeenAtOnceByAnotherWorkstation()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        // A second connection with its own transaction. Firebird never shows another transaction's
        // uncommitted rows, so finding a value here proves that the post was committed.
        Session session(f.database.path());

        d.DSinstalacion.insert();
        const int id = currentId(d.DSinstalacion);
        d.DSinstalacionEXPEDIENTE->setText("1234567894");
        d.DSinstalacion.post();
        QCOMPARE(installationColumn(session, "EXPEDIENTE", id).toString(), QStringLiteral("1234567894"));

        d.DSinstalacion.edit();
        // Typed with a decimal comma, as the user would; the column must then hold the number
        // 43.5.
        field(d.DSinstalacion, "POTENCIA").setText("43,5");
        d.DSinstalacion.post();
        QCOMPARE(installationColumn(session, "POTENCIA", id).toDouble(), 43.5);

        // INSTALACION is not set here. The count below asks for it, so it also checks that a new
        // cabinet is tied to the current installation. The attachment further down relies on the
        // same link.
        d.DSarmarios.insert();
        field(d.DSarmarios, "N_COLUMNAS").setText("1");
        d.DSarmarios.post();
        QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = :ID and N_COLUMNAS = 1", {{"ID", id}}), 1);

        d.DSadjuntos.insert();
        field(d.DSadjuntos, "DIRECCION").setText("/home/ana/planos/esquema.pdf");
        d.DSadjuntos.post();
        QCOMPARE(storedCount(session, "INSTALACION_ADJUNTOS", "INSTALACION = :ID", {{"ID", id}}), 1);

        // Managers don't belong to an installation, so this covers a commit from a data set
        // outside the master and its details.
        d.DSgestores.append();
        field(d.DSgestores, "NOMBRE").setText("SANZ PÉREZ, LUIS");
        d.DSgestores.post();
        QCOMPARE(storedCount(session, "GESTORES", "NOMBRE = :N", {{"N", "SANZ PÉREZ, LUIS"}}), 1);
    }

    void aDeleteIsCommittedAtOnce_data()
    {
        // Each row gives the data set's object name, used to find it in the data module, and the
        // table where its records are looked up afterwards.
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("table");
        QTest::newRow("installation, its details with it") << "DSinstalacion" << "INSTALACION";
        QTest::newRow("cabinet") << "DSarmarios" << "INSTALACION_ARMARIO";
        QTest::newRow("derivation") << "DSderivaciones" << "INSTALACION_DERIVACIONES";
        QTest::newRow("installer") << "DSinstalador" << "INSTALADOR";
        QTest::newRow("manager") << "DSgestores" << "GESTORES";
    }

    void aDeleteIsCommittedAtOnce()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The details follow the current installation, so this also decides which cabinet or
        // derivation will be deleted.
        QVERIFY(d.DSinstalacion.locate("ID", 3));
        // findChild() matches on object name and type and gives null for an unknown name; the
        // QVERIFY below then ends the test before the pointer is used.
        auto *set = d.findChild<db::DataSet *>(dataSet);
        QVERIFY(set);
        const int id = currentId(*set);
        // Makes sure the other session sees the row beforehand. Without it, a wrong table or ID
        // would also give 0 after the deletion and the test would pass for nothing.
        QCOMPARE(storedCount(session, table, "ID = :ID", {{"ID", id}}), 1);

        set->deleteRecord();
        // Another workstation no longer sees it, without any later post.
        QCOMPARE(storedCount(session, table, "ID = :ID", {{"ID", id}}), 0);
        // Deleting an installation has to take its cabinets along in the same commit, or the other
        // workstation would find cabinets without an installation.
        if (dataSet == "DSinstalacion")
            QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = 3"), 0);
    }

    void aCopyBecomesDurableWithTheNextCommit_data()
    {
        // The action that brings the next commit. None of them touches the copy itself: it becomes
        // durable because it shares the transaction being committed.
        QTest::addColumn<QString>("then");
        QTest::newRow("a post of the installation") << "installation";
        QTest::newRow("a post of a manager") << "manager";
        QTest::newRow("GrabarPendientes") << "GrabarPendientes";
        QTest::newRow("the end of the program") << "end";
    }

    void aCopyBecomesDurableWithTheNextCommit()
    {
        QFETCH(QString, then);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Must come before the chosen action, and the count of 0 that follows shows that the copy
        // really is still waiting.
        const int copy = uncommittedCopy(d, 3);
        // Not committed yet: another workstation does not see it.
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", copy}}), 0);

        if (then == "installation") {
            // This edits the installation current since start-up, not the copy, which the open
            // data set hasn't read.
            d.DSinstalacion.edit();
            field(d.DSinstalacion, "LOCALIZA_PISO").setText("2");
            d.DSinstalacion.post();
        } else if (then == "manager") {
            d.DSgestores.edit();
            field(d.DSgestores, "TELEFONO").setText("976 000 000");
            d.DSgestores.post();
        } else if (then == "GrabarPendientes") {
            d.GrabarPendientes();
        } else {
            // The data module's connection is closed after this, so the checks below work because
            // they go through the separate session.
            d.DataModuleDestroy();
            QVERIFY(!d.IBDB.connected());
        }
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", copy}}), 1);
        // The copy of installation 3 includes its two cabinets, and they must become visible
        // together with it.
        QCOMPARE(storedCount(session, "INSTALACION_ARMARIO", "INSTALACION = :ID", {{"ID", copy}}), 2);
    }

    void aCancelledInstallationConsumesItsKey()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // With 10 here, the cancelled insert takes 11 and the one that is kept takes 12. The gap
        // at 11 is expected and is not filled later.
        const int before = generatorValue(session, "INSTALACION");

        d.DSinstalacion.insert();
        const int abandoned = currentId(d.DSinstalacion);
        QCOMPARE(abandoned, before + 1);
        d.DSinstalacion.cancel();
        // Cancelling drops the record but doesn't give the number back, so two workstations can't
        // be handed the same key.
        QCOMPARE(generatorValue(session, "INSTALACION"), abandoned);

        d.DSinstalacion.insert();
        const int kept = currentId(d.DSinstalacion);
        QCOMPARE(kept, abandoned + 1);
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        d.DSinstalacion.post();
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", kept}}), 1);
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", abandoned}}), 0);
    }

    void anUntouchedNewInstallationIsDroppedNotRefused()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The condition holds for every row, so this counts the whole table. It is compared both
        // with the data set's own count and with the stored count after the move.
        const int rows = storedCount(session, "INSTALACION", "1 = 1");
        d.DSinstalacion.insert(); // only the defaults: nothing the user typed
        // Moving away from an edited record would normally post it, and this one has no
        // expediente, which a post refuses. As nothing was typed, the record is discarded instead,
        // with no message shown.
        d.DSinstalacion.first();
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(currentId(d.DSinstalacion), 1);
        QCOMPARE(d.DSinstalacion.recordCount(), rows);
        QCOMPARE(storedCount(session, "INSTALACION", "1 = 1"), rows);
        QVERIFY(f.view.messages.isEmpty());
    }

    // --- expediente ------------------------------------------------------------------

    void aWrongExpedienteIsRefusedByTheField_data()
    {
        // The two new rows are of full length with a wrong last digit; the stored ones add a
        // number that is too short and one containing a letter.
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("new, check digit one off") << true << "1000000001";
        QTest::newRow("new, remainder 10 with 5") << true << "5000000005";
        QTest::newRow("stored, wrong check digit") << false << "1234567890";
        QTest::newRow("stored, nine digits") << false << "123456789";
        QTest::newRow("stored, a letter") << false << "12345678a4";
    }

    void aWrongExpedienteIsRefusedByTheField()
    {
        QFETCH(bool, inserting);
        QFETCH(QString, wrong);
        DatosFixture f;
        TDatos &d = *f.datos;
        db::Field &expediente = *d.DSinstalacionEXPEDIENTE;
        // Either way the field must hold an expediente before the wrong one is tried. A new
        // installation has none by default, so a valid one is typed first; a stored one already
        // has its own.
        if (inserting) {
            d.DSinstalacion.insert();
            expediente.setText("1000000002");
        } else {
            d.DSinstalacion.edit();
        }
        const QString previous = expediente.asString();
        QVERIFY(!previous.isEmpty());

        // The refusal comes from setText() itself, before any post. The old value and the editing
        // state must both survive it, so the user can simply type again.
        QCOMPARE(refusal([&] { expediente.setText(wrong); }), kExpedienteInvalido);
        QCOMPARE(expediente.asString(), previous);
        QCOMPARE(d.DSinstalacion.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);

        // A right one goes in, and is what gets stored.
        expediente.setText("5000000000");
        QCOMPARE(expediente.asString(), QStringLiteral("5000000000"));
        d.DSinstalacion.post();
        // Opened after the post and used to read the stored column, which shows that the accepted
        // value got past the field and into the database.
        Session session(f.database.path());
        QCOMPARE(installationColumn(session, "EXPEDIENTE", currentId(d.DSinstalacion)).toString(),
                 QStringLiteral("5000000000"));
    }

    // A copy carries an expediente that is not a number yet; the check runs
    // only when one is typed, so the rest of the copy can still be edited.
    void aStoredExpedienteIsNotCheckedAgain()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int copy = uncommittedCopy(d, 3);
        // The open data set doesn't hold the new row. Reopening queries again on the same
        // connection, which can see its own uncommitted copy, so locate() finds it.
        d.DSinstalacion.close();
        d.DSinstalacion.open();
        QVERIFY(d.DSinstalacion.locate("ID", copy));
        // Checks the premise: if the copy carried a valid expediente, the edit below would prove
        // nothing.
        QVERIFY(!expedienteValido(d.DSinstalacionEXPEDIENTE->asString()));

        d.DSinstalacion.edit();
        field(d.DSinstalacion, "LOCALIZA_PUERTA").setText("B");
        d.DSinstalacion.post();
        QCOMPARE(installationColumn(session, "LOCALIZA_PUERTA", copy).toString(), QStringLiteral("B"));
    }

    void aMissingExpedienteIsRefusedAtPost_data()
    {
        // Both ways of reaching a post without an expediente: one that was never typed, and one
        // that was there and has been removed.
        QTest::addColumn<bool>("inserting");
        QTest::newRow("new installation") << true;
        QTest::newRow("expediente cleared") << false;
    }

    void aMissingExpedienteIsRefusedAtPost()
    {
        QFETCH(bool, inserting);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int rows = storedCount(session, "INSTALACION", "1 = 1");
        if (inserting)
            d.DSinstalacion.insert();
        else
            d.DSinstalacion.edit();
        // Read after insert() or edit(), so for a new installation it is already the drawn key,
        // and the same ID serves for the lookups before and after the post.
        const int id = currentId(d.DSinstalacion);
        // A new installation has no row yet, so this holds no value; for a stored one it is the
        // original expediente. In both cases the refused post must leave it as it was.
        const QVariant storedExpediente = installationColumn(session, "EXPEDIENTE", id);
        field(d.DSinstalacion, "LOCALIZA_CALLE").setText("CALLE MAYOR");
        // Clearing is allowed by the field, unlike typing a wrong number. It stands outside
        // refusal() because the missing value should be refused at the post and not here.
        d.DSinstalacionEXPEDIENTE->clear();

        QCOMPARE(refusal([&] { d.DSinstalacion.post(); }), kExpedienteVacio);
        QCOMPARE(d.DSinstalacion.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(field(d.DSinstalacion, "LOCALIZA_CALLE").asString(), QStringLiteral("CALLE MAYOR"));
        // The refusal travels as an exception with its text and is not shown through the view as
        // well; otherwise the user would read it twice.
        QVERIFY(f.view.messages.isEmpty());
        QCOMPARE(storedCount(session, "INSTALACION", "1 = 1"), rows);
        QCOMPARE(installationColumn(session, "EXPEDIENTE", id), storedExpediente);

        // Supplying the expediente is enough: the street typed before the refusal is still in the
        // record and gets stored with it.
        d.DSinstalacionEXPEDIENTE->setText("1100000000");
        d.DSinstalacion.post();
        QCOMPARE(installationColumn(session, "LOCALIZA_CALLE", id).toString(), QStringLiteral("CALLE MAYOR"));
    }

    void aDuplicateExpedienteIsReportedOnce_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("new installation") << true;
        QTest::newRow("stored installation") << false;
    }

    void aDuplicateExpedienteIsReportedOnce()
    {
        QFETCH(bool, inserting);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Installation 1 lends its expediente. The edited one is the start-up installation, so the
        // clash is with another row and not with itself.
        const QString taken = installationColumn(session, "EXPEDIENTE", 1).toString();
        QVERIFY(!taken.isEmpty());
        if (inserting)
            d.DSinstalacion.insert();
        else
            d.DSinstalacion.edit();
        const int id = currentId(d.DSinstalacion);
        field(d.DSinstalacion, "SOLICITANTE_NOMBRE").setText("ANA LÓPEZ");
        d.DSinstalacionEXPEDIENTE->setText(taken);

        // Abort carries no text for the user: the message has already gone to the view, and the
        // exception just stops whatever was running. That is why the test expects exactly one
        // message and no errors.
        QVERIFY_THROWS_EXCEPTION(platform::Abort, d.DSinstalacion.post());
        QCOMPARE(f.view.messages, QStringList{kDuplicado});
        QVERIFY(f.view.errors.isEmpty());
        QCOMPARE(d.DSinstalacion.state(), inserting ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(d.DSinstalacionEXPEDIENTE->asString(), taken);
        QCOMPARE(field(d.DSinstalacion, "SOLICITANTE_NOMBRE").asString(), QStringLiteral("ANA LÓPEZ"));
        // Still just the original holder. The refused record stays in the data set with all its
        // values but has left nothing in the table.
        QCOMPARE(storedCount(session, "INSTALACION", "EXPEDIENTE = :E", {{"E", taken}}), 1);

        // Only the expediente needs changing.
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        d.DSinstalacion.post();
        // The list still holds the one message from the refused post; the successful one adds
        // nothing.
        QCOMPARE(f.view.messages.size(), 1);
        QCOMPARE(installationColumn(session, "SOLICITANTE_NOMBRE", id).toString(), QStringLiteral("ANA LÓPEZ"));
        QCOMPARE(installationColumn(session, "EXPEDIENTE", id).toString(), QStringLiteral("1000000002"));
    }

    void anotherServerRefusalIsReportedWithTheServersText()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Long enough for the server to refuse it, so the failure arises there and not in one of
        // the data module's own rules.
        const QString tooLong(300, QLatin1Char('A'));
        // The same value is tried in a separate session to obtain the server's own wording. The
        // expected text therefore doesn't have to be written into the test, where it would depend
        // on the server.
        const QString serverText = testing::serverRefusal(
            session, "update INSTALACION set LOCALIZA_CALLE = :C where ID = 1", {{"C", tooLong}});
        QVERIFY(!serverText.isEmpty());

        d.DSinstalacion.insert();
        const int id = currentId(d.DSinstalacion);
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        field(d.DSinstalacion, "LOCALIZA_CALLE").setValue(tooLong);
        QVERIFY_THROWS_EXCEPTION(platform::Abort, d.DSinstalacion.post());
        // Apart from the duplicate expediente, which has its own text, a server refusal is shown
        // as it came, with the prefix in front.
        QCOMPARE(f.view.messages, QStringList{"ERROR: " + serverText});
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(d.DSinstalacionEXPEDIENTE->asString(), QStringLiteral("1000000002"));

        // The record is still being inserted under the same key, so shortening the street and
        // posting again is all that's needed.
        field(d.DSinstalacion, "LOCALIZA_CALLE").setText("CALLE ANCHA");
        d.DSinstalacion.post();
        QCOMPARE(installationColumn(session, "LOCALIZA_CALLE", id).toString(), QStringLiteral("CALLE ANCHA"));
    }

    void aRequiredFieldLeftEmptyIsReportedAsAnError()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        d.DSinstalacion.insert();
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        // A new installation starts with ENVIADO set to N, so the field has to be emptied on
        // purpose. The expediente is valid, which leaves this as the one reason for the refusal.
        d.DSinstalacionENVIADO->clear();
        QVERIFY_THROWS_EXCEPTION(platform::Abort, d.DSinstalacion.post());
        QCOMPARE(f.view.messages, QStringList{"ERROR: Es necesario que el campo 'ENVIADO' contenga algún valor"});
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
    }

    // --- defaults of a new installation -------------------------------------------

    void aNewInstallationGetsItsDefaults()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        // Starting from a sent installation means the indicator is on, so finding it off after the
        // insert shows that the insert itself cleared it.
        QVERIFY(d.DSinstalacion.locate("ID", 2));
        QVERIFY(f.view.sent); // the demo's sent installation
        // The count is noted first so that the check below measures one further request for focus,
        // whatever happened before.
        const int focused = f.view.expedienteFocused;

        d.DSinstalacion.insert();
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(d.DSinstalacionENVIADO->asString(), QStringLiteral("N"));
        QCOMPARE(field(d.DSinstalacion, "LINEAGENERAL_NORDEN").asString(), QStringLiteral("1"));
        QCOMPARE(field(d.DSinstalacion, "LINEAGENERAL_MATERIAL").asString(), QStringLiteral("Cobre"));
        // The date is today's at midnight: the column holds a time as well, and the default must
        // not carry the hour of the insert.
        QCOMPARE(field(d.DSinstalacion, "FECHA").value().toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), 1); // the only installer
        QCOMPARE(field(d.DSinstalacion, "GESTOR").asInteger(), 1); // the only manager
        // ID is listed because the key is drawn on insert. A new default has to be added here, or
        // the loop below will report its column as not null.
        const QStringList defaulted = {"ID", "INSTALADOR", "FECHA", "ENVIADO", "LINEAGENERAL_NORDEN",
                                       "LINEAGENERAL_MATERIAL", "GESTOR"};
        // Every stored column outside the list must be null. Fields of other kinds are skipped,
        // since their content is worked out from other data, such as the installer's name.
        for (const auto &column : d.DSinstalacion.fields()) {
            if (column->kind() == db::Field::Kind::Data && !defaulted.contains(column->fieldName()))
                QVERIFY2(column->isNull(), qPrintable(column->fieldName()));
        }
        QCOMPARE(f.view.expedienteFocused, focused + 1);
        QVERIFY(!f.view.sent);
        QVERIFY(!f.view.sentBold);
        // The details must follow the new key at once; showing the previous installation's
        // cabinets here would let the user edit the wrong ones.
        QVERIFY(d.DSarmarios.isEmpty());
        QVERIFY(d.DSderivaciones.isEmpty());
        QVERIFY(d.DSadjuntos.isEmpty());

        // The defaults so far were read from the data set. Posting and reading them back from a
        // session shows that they are also what is stored.
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        d.DSinstalacion.post();
        Session session(f.database.path());
        const int id = currentId(d.DSinstalacion);
        QCOMPARE(installationColumn(session, "ENVIADO", id).toString(), QStringLiteral("N"));
        QCOMPARE(installationColumn(session, "LINEAGENERAL_MATERIAL", id).toString(), QStringLiteral("Cobre"));
        QCOMPARE(installationColumn(session, "FECHA", id).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    }

    void installerAndManagerOfANewInstallation_data()
    {
        // The expected installer is the previous installation's if it had one; failing that, the
        // sole installer in the catalogue; otherwise none. The manager depends on the catalogue
        // alone and is filled in when there is exactly one. In ultimo, 0 means that the previous
        // installation gave no installer.
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("installers");
        QTest::addColumn<int>("managers");
        QTest::addColumn<QVariant>("previousInstaller"); // of installation 4; unused without installations
        QTest::addColumn<int>("installer");             // expected; 0: none
        QTest::addColumn<int>("manager");
        QTest::addColumn<int>("ultimo");

        QTest::newRow("one of each") << true << 1 << 1 << QVariant(1) << 1 << 1 << 1;
        // The previous installation gives nothing, so ultimo is 0, but with one installer in the
        // catalogue there is no doubt and installer 1 is still filled in.
        QTest::newRow("one installer, previous had none") << true << 1 << 1 << QVariant() << 1 << 1 << 0;
        // The previous installer, 2, wins even though there are two to choose from. With two
        // managers and no such memory, the manager is left empty.
        QTest::newRow("two installers, previous had the second") << true << 2 << 2 << QVariant(2) << 2 << 0 << 2;
        QTest::newRow("two installers, previous had the first") << true << 2 << 1 << QVariant(1) << 1 << 1 << 1;
        // Nothing to go by: two installers, none remembered, and three managers. Both fields stay
        // empty for the user to choose.
        QTest::newRow("two installers, previous had none") << true << 2 << 3 << QVariant() << 0 << 0 << 0;
        // Without installations there is no previous one to copy from, so two installers give
        // none, while the single manager is still filled in.
        QTest::newRow("two installers, no installation yet") << false << 2 << 1 << QVariant() << 0 << 1 << 0;
        QTest::newRow("one of each, no installation yet") << false << 1 << 1 << QVariant() << 1 << 1 << 0;
        QTest::newRow("empty catalogues") << false << 0 << 0 << QVariant() << 0 << 0 << 0;
    }

    void installerAndManagerOfANewInstallation()
    {
        QFETCH(bool, demo);
        QFETCH(int, installers);
        QFETCH(int, managers);
        QFETCH(QVariant, previousInstaller);
        QFETCH(int, installer);
        QFETCH(int, manager);
        QFETCH(int, ultimo);
        // The demo contents bring installations; the catalogue contents start without any, which
        // the check after the restart confirms.
        DatosFixture f(demo ? TestDatabase::Contents::Demo : TestDatabase::Contents::Catalogues);
        {
            Session session(f.database.path());
            // The demo already has installer 1, so the loop starts at 2 there: asking for 2 adds
            // one row, asking for 1 adds none. Without the demo it starts at 1 and adds them all.
            // The managers' loop counts the same way.
            for (int id = demo ? 2 : 1; id <= installers; ++id)
                db::executeSql(*session.transaction,
                               "insert into INSTALADOR (ID, NOMBRE, CORREO, SMTP_SERVIDOR) "
                               "values (:ID, 'INSTALADOR ' || :ID, 'i@example.com', 'smtp.example.com')",
                               {{"ID", id}});
            for (int id = demo ? 2 : 1; id <= managers; ++id)
                db::executeSql(*session.transaction, "insert into GESTORES (ID, NOMBRE) values (:ID, 'GESTOR ' || :ID)",
                               {{"ID", id}});
            // Installation 4 is the one the program starts on, so its installer is what the insert
            // will take as the previous one. An invalid QVariant is written as null.
            if (demo)
                db::executeSql(*session.transaction, "update INSTALACION set INSTALADOR = :I where ID = 4",
                               {{"I", previousInstaller}});
            session.transaction->commit();
        }
        // The rows were added behind the data module's back, so it has to start again to read
        // them. The session is already closed by then and its changes committed.
        QVERIFY(testing::restart(f));
        TDatos &d = *f.datos;
        QCOMPARE(d.DSinstalacion.isEmpty(), !demo);

        d.DSinstalacion.insert();
        QCOMPARE(d.UltimoInstalador, ultimo);
        // A null field reads as 0 through asInteger(), so the number alone couldn't tell an empty
        // field from a stored 0; hence both checks.
        QCOMPARE(d.DSinstalacionINSTALADOR->isNull(), installer == 0);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), installer);
        QCOMPARE(field(d.DSinstalacion, "GESTOR").isNull(), manager == 0);
        QCOMPARE(field(d.DSinstalacion, "GESTOR").asInteger(), manager);
    }

    void aNewInstallationTakesTheInstallerJustChosen()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        // A second installer, added through the installers' data set.
        d.DSinstalador.append();
        // The key is drawn when the record is appended, so it can be read before the post.
        const int second = currentId(d.DSinstalador);
        field(d.DSinstalador, "NOMBRE").setText("ELECTRICIDAD EBRO, S.L.");
        field(d.DSinstalador, "CORREO").setText("ebro@example.com");
        field(d.DSinstalador, "SMTP_SERVIDOR").setText("smtp.example.com");
        d.DSinstalador.post();

        // Adding an installer must leave the current installation where it was, still with
        // installer 1; otherwise the change below would prove nothing.
        QCOMPARE(currentId(d.DSinstalacion), 4);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), 1);
        d.DSinstalacion.edit();
        d.DSinstalacionINSTALADOR->setValue(second);
        d.DSinstalacion.insert(); // the change is saved first, then remembered

        // The pending change to installation 4 is posted before its installer is remembered. In
        // the opposite order the new installation would get installer 1.
        QCOMPARE(d.UltimoInstalador, second);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), second);
        // The name shown is found through the INSTALADOR number, so the installer just added must
        // be available to it without a restart.
        QCOMPARE(field(d.DSinstalacion, "Ninstalador").displayText(), QStringLiteral("ELECTRICIDAD EBRO, S.L."));
        Session session(f.database.path());
        QCOMPARE(installationColumn(session, "INSTALADOR", 4).toInt(), second);
    }

    // --- the sent lock ---------------------------------------------------------------

    void editingASentInstallationIsRefused_data()
    {
        // The installation and the two details that are locked along with it. Attachments and the
        // catalogues are not part of this test.
        QTest::addColumn<QString>("dataSet");
        QTest::newRow("installation") << "DSinstalacion";
        QTest::newRow("cabinet") << "DSarmarios";
        QTest::newRow("derivation") << "DSderivaciones";
    }

    void editingASentInstallationIsRefused()
    {
        QFETCH(QString, dataSet);
        DatosFixture f;
        TDatos &d = *f.datos;
        auto *edited = d.findChild<db::DataSet *>(dataSet);
        QVERIFY(edited);

        QVERIFY(d.DSinstalacion.locate("ID", 2));
        // With no record to edit, the outcome would say nothing about the lock, so the sent
        // installation must have a cabinet and a derivation.
        QVERIFY(!edited->isEmpty());
        // Every value is kept for comparison, since a refused edit must leave the record untouched
        // as well as in Browse.
        const QVariantList before = testing::recordValues(*edited);
        QCOMPARE(refusal([&] { edited->edit(); }), kEnviada);
        QCOMPARE(edited->state(), db::DataSetState::Browse);
        QCOMPARE(testing::recordValues(*edited), before);

        // An unsent installation and its details can be edited.
        QVERIFY(d.DSinstalacion.locate("ID", 3));
        edited->edit();
        QCOMPARE(edited->state(), db::DataSetState::Edit);
        edited->cancel();
    }

    void theSentBoxChangesTheStateThroughTheBypass()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());

        // Unchecking: the lock lets the box's own change through, and only it.
        QVERIFY(d.DSinstalacion.locate("ID", 2));
        // The flag has to be up before edit(), because that is where the lock refuses, and it
        // comes down after the post so that ordinary edits meet the lock again.
        d.CambiandoEnviado = true;
        d.DSinstalacion.edit();
        d.DSinstalacionENVIADO->setValue("N");
        d.DSinstalacion.post();
        d.CambiandoEnviado = false;
        QCOMPARE(installationColumn(session, "ENVIADO", 2).toString(), QStringLiteral("N"));
        // The cabinet's lock looks at its installation's ENVIADO, which is now N, so the edit goes
        // through even with the flag down.
        d.DSarmarios.edit();
        QCOMPARE(d.DSarmarios.state(), db::DataSetState::Edit);
        d.DSarmarios.cancel();

        // Checking: from then on the lock holds.
        QVERIFY(d.DSinstalacion.locate("ID", 4));
        d.CambiandoEnviado = true;
        d.DSinstalacion.edit();
        d.DSinstalacionENVIADO->setValue("S");
        d.DSinstalacion.post();
        d.CambiandoEnviado = false;
        QCOMPARE(installationColumn(session, "ENVIADO", 4).toString(), QStringLiteral("S"));
        // With the flag down, the value S just stored is enough to refuse the installation and its
        // derivations alike.
        QCOMPARE(refusal([&] { d.DSinstalacion.edit(); }), kEnviada);
        QCOMPARE(refusal([&] { d.DSderivaciones.edit(); }), kEnviada);
    }

    // The sent box's change as the data module runs it, without a window.
    void markingSentPostsThroughTheLock_data()
    {
        // One row for each direction: installation 2 is sent in the demo and 4 is not.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("sent");
        QTest::newRow("unmark a sent one") << 2 << false;
        QTest::newRow("mark one sent") << 4 << true;
    }
    void markingSentPostsThroughTheLock()
    {
        QFETCH(int, id);
        QFETCH(bool, sent);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QVERIFY(d.DSinstalacion.locate("ID", id));
        // Covers in one call the flag, edit, change and post that the previous test does by hand,
        // so the flag must be down and the record in Browse afterwards.
        d.markSent(sent);
        QCOMPARE(d.CambiandoEnviado, false);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(installationColumn(session, "ENVIADO", id).toString(), sent ? QStringLiteral("S") : QStringLiteral("N"));
        // refusal() gives an empty string when nothing is thrown. If the edit is refused, cancel()
        // is not reached and isn't needed, as the cabinet never left Browse.
        QCOMPARE(refusal([&] {
                     d.DSarmarios.edit();
                     d.DSarmarios.cancel();
                 }),
                 sent ? kEnviada : QString());
    }

    void aRefusedSentMarkStoresNothing()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QVERIFY(d.DSinstalacion.locate("ID", 4));
        // The installation is already being edited, with its expediente removed, when the mark is
        // asked for. The post inside markSent() therefore fails, after the flag has been raised.
        d.DSinstalacion.edit();
        d.DSinstalacionEXPEDIENTE->clear();
        // Which text comes back doesn't matter here, only that there is a refusal; what is being
        // tested is the state it leaves behind.
        QVERIFY(!refusal([&] { d.markSent(true); }).isEmpty());
        // The post was refused: nothing stored, and the lock is not left open.
        QCOMPARE(d.CambiandoEnviado, false);
        QCOMPARE(installationColumn(session, "ENVIADO", 4).toString(), QStringLiteral("N"));
        d.DSinstalacion.cancel();
    }

    void aNewInstallationCanBeBegunOnASentOne()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.locate("ID", 2));
        // The lock guards edit(), and an insert doesn't go through it. The new record has its own
        // ENVIADO, set to N, so posting it isn't refused either.
        d.DSinstalacion.insert();
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Insert);
        QVERIFY(!f.view.sent);
        d.DSinstalacionEXPEDIENTE->setText("1000000002");
        d.DSinstalacion.post();
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
    }

    void deletingIsNotLocked_data()
    {
        // Includes attachments, besides the three data sets whose editing is locked.
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("table");
        QTest::newRow("installation") << "DSinstalacion" << "INSTALACION";
        QTest::newRow("cabinet") << "DSarmarios" << "INSTALACION_ARMARIO";
        QTest::newRow("derivation") << "DSderivaciones" << "INSTALACION_DERIVACIONES";
        QTest::newRow("attachment") << "DSadjuntos" << "INSTALACION_ADJUNTOS";
    }

    void deletingIsNotLocked()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Gives the sent installation an attachment to delete. It is committed before locate()
        // moves there, so the details read for installation 2 include it.
        db::executeSql(*session.transaction, "insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION) "
                                             "values (100, 2, '/home/ana/planos/alzado.pdf')");
        session.transaction->commitRetaining();
        auto *deleted = d.findChild<db::DataSet *>(dataSet);
        QVERIFY(deleted);

        QVERIFY(d.DSinstalacion.locate("ID", 2));
        QVERIFY(f.view.sent);
        // Key and count are read before the deletion, because afterwards the data set stands on
        // another record or on none.
        const int id = currentId(*deleted);
        const int rows = deleted->recordCount();
        deleted->deleteRecord();
        QCOMPARE(deleted->recordCount(), rows - 1);
        // The indicator follows the installation now current.
        QCOMPARE(f.view.sent, d.DSinstalacionENVIADO->asString() == "S");
        // Run before looking at the table, so this test depends only on the deletion being stored
        // in the end; that it is committed at once is tested separately.
        d.GrabarPendientes();
        QCOMPARE(storedCount(session, table, "ID = :ID", {{"ID", id}}), 0);
    }

    // --- GrabarPendientes ------------------------------------------------------------

    void grabarPendientesPostsDerivationsThenCabinetsThenTheInstallation()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QStringList posted;
        // The casts give the list a single element type, which a braced list in a range-for needs
        // in order to be deduced.
        for (db::DataSet *dataSet : {static_cast<db::DataSet *>(&d.DSinstalacion),
                                     static_cast<db::DataSet *>(&d.DSarmarios),
                                     static_cast<db::DataSet *>(&d.DSderivaciones)}) {
            // The old handler is copied into the wrapper before being replaced, and called after
            // the name is noted. It is called without a check, so all three data sets must have an
            // afterPost rule.
            dataSet->afterPost = [&posted, rule = dataSet->afterPost](db::DataSet &self) {
                posted.append(self.objectName());
                rule(self);
            };
        }
        // The edits are begun in the opposite order to the expected posts, so the order found
        // can't simply be the one in which they were made.
        d.DSinstalacion.edit();
        field(d.DSinstalacion, "LOCALIZA_PISO").setText("3");
        d.DSarmarios.edit();
        const int cabinet = currentId(d.DSarmarios);
        field(d.DSarmarios, "N_CELDAS").setText("6");
        d.DSderivaciones.edit();
        const int derivation = currentId(d.DSderivaciones);
        field(d.DSderivaciones, "OBSERVACIONES").setText("revisada");

        // The details go before the installation, and all three must be out of editing afterwards,
        // with their values visible to the other session.
        d.GrabarPendientes();
        QCOMPARE(posted, QStringList({"DSderivaciones", "DSarmarios", "DSinstalacion"}));
        QVERIFY(!d.DSinstalacion.editing() && !d.DSarmarios.editing() && !d.DSderivaciones.editing());
        QCOMPARE(installationColumn(session, "LOCALIZA_PISO", 4).toString(), QStringLiteral("3"));
        QCOMPARE(stored(session, "select N_CELDAS from INSTALACION_ARMARIO where ID = :ID", {{"ID", cabinet}}).toInt(),
                 6);
        // Typed in lower case and stored in capitals.
        QCOMPARE(stored(session, "select OBSERVACIONES from INSTALACION_DERIVACIONES where ID = :ID",
                        {{"ID", derivation}})
                     .toString(),
                 QStringLiteral("REVISADA"));
    }

    void grabarPendientesCommitsWithNothingPending()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // The copy serves as a marker: no data set is being edited, so if it becomes visible,
        // GrabarPendientes() has committed even with nothing to post.
        const int copy = uncommittedCopy(d, 1);
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", copy}}), 0);
        d.GrabarPendientes();
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", copy}}), 1);
    }

    void aRefusedPostStopsGrabarPendientes()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        // Here the copy must stay invisible, which shows that a refused post prevents the commit
        // too.
        const int copy = uncommittedCopy(d, 1); // waits for the next commit
        d.DSinstalacion.edit();
        field(d.DSinstalacion, "LOCALIZA_PISO").setText("3");
        // Goes to the first cabinet so that column 2, typed below, is the one already taken by the
        // other.
        d.DSarmarios.first();
        d.DSarmarios.edit();
        field(d.DSarmarios, "N_COLUMNAS").setText("2"); // the other cabinet's column

        // No derivation is pending, so the cabinet is the first to be posted. Its refusal leaves
        // the installation's post untried, and both stay in Edit with what was typed.
        QCOMPARE(refusal([&] { d.GrabarPendientes(); }), kColumnaRepetida);
        QCOMPARE(d.DSarmarios.state(), db::DataSetState::Edit);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Edit);
        QVERIFY(installationColumn(session, "LOCALIZA_PISO", 4).isNull());
        QCOMPARE(storedCount(session, "INSTALACION", "ID = :ID", {{"ID", copy}}), 0);
    }

    // --- the end of the program ------------------------------------------------------

    void theEndPostsWhatIsPendingAndCommits()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        QVERIFY(d.DSinstalacion.locate("ID", 3));
        // A deletion and, on another installation, three pending edits: the end has to leave all
        // four in the database.
        d.DSinstalacion.deleteRecord();
        QVERIFY(d.DSinstalacion.locate("ID", 4));
        d.DSinstalacion.edit();
        field(d.DSinstalacion, "LOCALIZA_PISO").setText("3");
        d.DSarmarios.edit();
        const int cabinet = currentId(d.DSarmarios);
        field(d.DSarmarios, "N_CELDAS").setText("6");
        d.DSderivaciones.edit();
        const int derivation = currentId(d.DSderivaciones);
        field(d.DSderivaciones, "PUERTA").setText("nave 9");

        // Nobody is there to press save, so the pending edits are posted here before the
        // connection closes. The view must have received neither messages nor errors.
        d.DataModuleDestroy();
        QVERIFY(!d.IBDB.connected());
        QVERIFY(f.view.messages.isEmpty());
        QVERIFY(f.view.errors.isEmpty());
        QCOMPARE(storedCount(session, "INSTALACION", "ID = 3"), 0);
        QCOMPARE(installationColumn(session, "LOCALIZA_PISO", 4).toString(), QStringLiteral("3"));
        QCOMPARE(stored(session, "select N_CELDAS from INSTALACION_ARMARIO where ID = :ID", {{"ID", cabinet}}).toInt(),
                 6);
        QCOMPARE(stored(session, "select PUERTA from INSTALACION_DERIVACIONES where ID = :ID", {{"ID", derivation}})
                     .toString(),
                 QStringLiteral("NAVE 9"));
    }

    void aRefusedPostAtTheEndIsShownOnceAndTheProgramEnds_data()
    {
        // One row for each place where the closing posts can fail. Each pending edit has a
        // harmless change as well, used below to see how far the posts got.
        QTest::addColumn<QString>("refused");
        QTest::newRow("installation, duplicate expediente") << "duplicate";
        QTest::newRow("installation, no expediente") << "missing";
        QTest::newRow("cabinet, column taken") << "cabinet";
        QTest::newRow("derivation, refused by the server") << "derivation";
    }

    void aRefusedPostAtTheEndIsShownOnceAndTheProgramEnds()
    {
        QFETCH(QString, refused);
        DatosFixture f;
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const QString tooLong(300, QLatin1Char('X'));
        // Obtains the server's wording for this column by making the same kind of update fail in a
        // separate session.
        const QString serverText = testing::serverRefusal(
            session, "update INSTALACION_DERIVACIONES set OBSERVACIONES = :O where ID = 1", {{"O", tooLong}});
        QVERIFY(d.DSinstalacion.locate("ID", 3));
        d.DSinstalacion.deleteRecord(); // committed at the end whatever happens
        QVERIFY(d.DSinstalacion.locate("ID", 4));

        // Pending at the end, in the order the end posts them.
        d.DSarmarios.first();
        d.DSarmarios.edit();
        const int cabinet = currentId(d.DSarmarios);
        // The marker for the cabinet: 7 is stored if its post went through. In the cabinet case,
        // the repeated column added below makes the whole record fail, marker included.
        field(d.DSarmarios, "N_CELDAS").setText("7");
        if (refused == "cabinet")
            field(d.DSarmarios, "N_COLUMNAS").setText("2");
        d.DSderivaciones.edit();
        const int derivation = currentId(d.DSderivaciones);
        field(d.DSderivaciones, "PUERTA").setText("nave 9");
        if (refused == "derivation")
            field(d.DSderivaciones, "OBSERVACIONES").setValue(tooLong);
        if (refused == "missing") {
            // In this case the cabinet and the derivation are already stored before the end
            // begins, and the new installation is the only thing left to post.
            d.DSinstalacion.insert(); // posts the details first
            // Something has to be typed: an untouched new installation would be dropped quietly
            // and there would be no refusal to show.
            field(d.DSinstalacion, "LOCALIZA_CALLE").setText("CALLE NUEVA");
        } else {
            d.DSinstalacion.edit();
            field(d.DSinstalacion, "LOCALIZA_PISO").setText("3");
            if (refused == "duplicate")
                d.DSinstalacionEXPEDIENTE->setText(installationColumn(session, "EXPEDIENTE", 1).toString());
        }

        // An exception leaving here would keep the program from closing, so every type is caught
        // and turned into a test failure.
        try {
            d.DataModuleDestroy();
        } catch (...) {
            QFAIL("an exception escaped the end of the program");
        }
        QVERIFY(!d.IBDB.connected());
        // The refusal must not leave the transaction open: it has to be ended and the connection
        // closed in all four cases.
        QVERIFY(!d.IBTrans.active());
        // The duplicate is reported by the post itself as a message and then stops with Abort,
        // which has nothing more to show. The other refusals carry their text in the exception,
        // and the end shows it once as an error. The server's text comes here without the prefix
        // that the installation's post adds.
        if (refused == "duplicate") {
            QCOMPARE(f.view.messages, QStringList{kDuplicado});
            QVERIFY(f.view.errors.isEmpty());
        } else {
            QVERIFY(f.view.messages.isEmpty());
            const QString shown = refused == "missing" ? kExpedienteVacio
                                  : refused == "cabinet" ? kColumnaRepetida
                                                         : serverText;
            QCOMPARE(f.view.errors, QStringList{shown});
        }
        QCOMPARE(storedCount(session, "INSTALACION", "ID = 3"), 0);
        const bool cabinetPosted = refused != "cabinet";
        // At the end cabinets go first, then derivations, then the installation, unlike
        // GrabarPendientes(), where derivations lead. A refused cabinet therefore also keeps the
        // derivation from being stored, while a refused derivation leaves the cabinet's 7 in
        // place.
        const bool derivationPosted = cabinetPosted && refused != "derivation";
        // Compares two truth values, so the same line demands 7 where the cabinet was posted and
        // anything else where it was not. The derivation's check below works alike.
        QCOMPARE(stored(session, "select N_CELDAS from INSTALACION_ARMARIO where ID = :ID", {{"ID", cabinet}}).toInt() ==
                     7,
                 cabinetPosted);
        QCOMPARE(stored(session, "select PUERTA from INSTALACION_DERIVACIONES where ID = :ID", {{"ID", derivation}})
                         .toString() == QStringLiteral("NAVE 9"),
                 derivationPosted);
        // The refused edit, and what came after it, is lost.
        QVERIFY(installationColumn(session, "LOCALIZA_PISO", 4).isNull());
        QCOMPARE(storedCount(session, "INSTALACION", "LOCALIZA_CALLE = 'CALLE NUEVA'"), 0);
    }
};

// Runs the tests with a QCoreApplication and no graphical interface; the view they inspect is the
// fixture's.
QTEST_GUILESS_MAIN(DatosInstallationTest)
#include "tst_datos_installation.moc"
