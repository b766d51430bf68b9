// Data sets over the real database: the order of their events, the
// statements they write with, fields, lookups, master and detail, and how
// their work becomes visible to other workstations.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "tests/support/NotificationLog.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;
using db::DataEvent;
using db::DataSet;
using db::DataSetState;
using db::EditableDataSet;
using db::PostErrorAction;
using db::Query;
using testing::Session;
using testing::TestDatabase;

// Runs data sets against a real database and checks what they do by the events they log, the
// values they show and the rows in the tables. A test builds its own TestDatabase, opens a Session
// on its path, configures a data set through setUp and opens it. recordEvents then writes the
// events to a string list that is compared whole, so a missing, extra or misplaced event fails.
// Most checks on the tables run in the data set's own transaction and so see uncommitted work;
// tests about other workstations open a second Session and commit. The metatype declarations let
// the data tables carry these enumerations.
Q_DECLARE_METATYPE(PostErrorAction)
Q_DECLARE_METATYPE(DataSetState)
Q_DECLARE_METATYPE(TestDatabase::Contents)

namespace {

using Contents = TestDatabase::Contents;

// Appends the name of each event of a data set to a log as it runs; the
// new-record event adds the key it sees, the post-error event the error.
void recordEvents(DataSet &ds, QStringList &log, const QString &prefix = {})
{
    // Builds a handler that keeps its own copy of the prefix and name but a reference to the log,
    // so the log has to live as long as the handlers may run. The prefix tells two data sets apart
    // in one log: "Qacometida." and "afterOpen" give "Qacometida.afterOpen".
    auto named = [&log, prefix](const QString &name) {
        return [&log, prefix, name](DataSet &) { log << prefix + name; };
    };
    // Assigning a handler replaces the one before it. A test that needs its own beforePost or
    // onPostError therefore sets it after calling recordEvents, and a test that calls recordEvents
    // after open leaves the opening events out of its log.
    ds.beforeInsert = named(u"beforeInsert"_s);
    // The key is read while the event runs, which is how the tests show that it was drawn before
    // the new-record event. A set with no ID field logs the bare name, since findField may return
    // null.
    ds.onNewRecord = [&log, prefix](DataSet &d) {
        const db::Field *key = d.findField(u"ID"_s);
        log << prefix + u"onNewRecord"_s + (key ? u" ID="_s + key->asString() : QString());
    };
    ds.afterInsert = named(u"afterInsert"_s);
    ds.beforeEdit = named(u"beforeEdit"_s);
    ds.beforePost = named(u"beforePost"_s);
    ds.afterPost = named(u"afterPost"_s);
    ds.beforeDelete = named(u"beforeDelete"_s);
    ds.afterDelete = named(u"afterDelete"_s);
    ds.afterOpen = named(u"afterOpen"_s);
    ds.afterScroll = named(u"afterScroll"_s);
    // The action parameter is left untouched, so logging the error does not change how the data
    // set goes on to treat it.
    ds.onPostError = [&log, prefix](DataSet &, const platform::Error &error, PostErrorAction &) {
        log << prefix + u"onPostError: "_s + error.message();
    };
}

// A control bound to a data source: it logs the update-record request and
// writes what it holds, as an edit box does before a post.
class ControlLink : public db::DataLink {
public:
    // The link keeps a reference, so the log must be declared before the link and outlive it.
    explicit ControlLink(QStringList &log) : log_(log) {}
    // Optional: when set, it runs inside the update-record request, at the moment a real control
    // would hand over its text.
    std::function<void()> write;
    void dataEvent(DataEvent event, db::Field *) override
    {
        // Other notifications, such as scrolls, are ignored, so an entry in the log means a post
        // has asked the controls for their values.
        if (event != DataEvent::UpdateRecord)
            return;
        log_ << u"updateRecord"_s;
        // Calling an empty std::function throws, so a link without a write action must skip the
        // call.
        if (write)
            write();
    }

private:
    QStringList &log_;
};

using testing::NotificationLog;

// Gives a data set its statement, one list entry per line, and the generator that supplies its
// keys. The tests call it before open, as opening uses the statement; lookup fields, handlers and
// master sources are added separately by the test that needs them.
void setUp(EditableDataSet &ds, const QStringList &sql, const QString &generator)
{
    ds.sql = sql;
    ds.generatorName = generator;
}

// Ordering by id ties row numbers to keys: with the demo contents rows 0 to 3 hold installations 1
// to 4. Tests count on this, for example when moveTo(1) is expected to land on ID 2.
const QStringList kInstalacionSql{u"select * from INSTALACION"_s, QString(), u"order by id"_s};
const QStringList kGestoresSql{u"select * from GESTORES"_s, u"order by Nombre"_s};
// The :ID parameter is filled from the master's current record once a master source is set.
// Ordering by column number and then ID gives the cabinets a fixed order, so their key lists can
// be compared exactly.
const QStringList kArmariosSql{u"select * from INSTALACION_ARMARIO"_s, u"where INSTALACION=:ID"_s,
                               u"order by N_COLUMNAS,ID"_s};

// Reads one value in the transaction given. Passing the data set's own transaction shows work not
// yet committed; passing another session's shows what other workstations can see.
QVariant valueOf(db::Transaction &t, const QString &sql, const QVariantMap &params = {})
{
    return db::selectValue(t, sql, params);
}

// A value that does not convert to a number comes out of toInt as 0, so a test that expects 0
// should know that its statement does return a count.
int countOf(db::Transaction &t, const QString &sql, const QVariantMap &params = {})
{
    return valueOf(t, sql, params).toInt();
}

// Reads the generator with a step of 0, which returns its present value without drawing a key. If
// it stands at 7, the next insert is expected to get 8, and tests may call this as often as they
// like without shifting that.
int generatorValue(db::Transaction &t, const QString &generator)
{
    return valueOf(t, db::sql::generatorStatement(generator, 0)).toInt();
}

// The message of the error of type E that f throws; empty when it throws none.
template <typename E, typename F>
QString errorOf(F &&f)
{
    // Only errors of type E, or derived from it, are caught. Another kind passes through and fails
    // the test, so the helper checks the type of the error as well as its text.
    try {
        f();
    } catch (const E &error) {
        return error.message();
    }
    // An error with an empty message would look the same as no error, which is why callers compare
    // against a text that is not empty.
    return {};
}

// Lists the keys through valueAt, which reads a row by number without moving the current record,
// so no scroll runs and a pending edit is not settled. It covers the rows fetched so far, which is
// what recordCount counts.
QList<int> keysOf(const DataSet &ds)
{
    QList<int> keys;
    const db::Field &id = ds.fieldByName(u"ID"_s);
    for (int row = 0; row < ds.recordCount(); ++row)
        keys << id.valueAt(row).toInt();
    return keys;
}

int currentId(const DataSet &ds) { return ds.fieldByName(u"ID"_s).asInteger(); }

// The pending states a record can be in before another operation.
void leavePending(DataSet &ds, const QString &pending)
{
    // A state not listed here, such as "none", leaves the data set browsing. The untouched states
    // begin an edit or insert and change no field, while the changed ones store a value and so
    // mark the record as modified; that difference decides whether the next operation drops or
    // posts it.
    if (pending == u"untouchedEdit") {
        ds.edit();
    } else if (pending == u"changedEdit") {
        ds.edit();
        // This text serves as a marker: later checks look for CAMBIADA in the table to learn
        // whether the edit was written or dropped.
        ds.fieldByName(u"SOLICITANTE_NOTA"_s).setValue(u"CAMBIADA"_s);
    } else if (pending == u"untouchedInsert") {
        ds.insert();
    } else if (pending == u"changedInsert") {
        // Both fields are filled because some tests let the following operation post this record,
        // and that post has to succeed.
        ds.insert();
        ds.fieldByName(u"EXPEDIENTE"_s).setValue(u"2601009999"_s);
        ds.fieldByName(u"ENVIADO"_s).setValue(u"N"_s);
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row, with a new database and new data sets each time, so
// no row depends on what an earlier one wrote.
class DataSetTest : public QObject {
    Q_OBJECT

private slots:
    // --- order of events -------------------------------------------------

    void openRunsLookupsThenAfterOpenThenScrollWhenNotEmpty_data()
    {
        // The type and name of a column must match the QFETCH that reads it, or the test stops at
        // run time. A plain literal streamed into a row is stored as a QString.
        QTest::addColumn<Contents>("contents");
        QTest::addColumn<QStringList>("expected");
        // The lookup set has rows in both contents, so it scrolls in both cases. The installation
        // set scrolls only in the first, because there is no record to scroll to in an empty
        // table.
        QTest::newRow("rows") << Contents::Demo
                              << QStringList{"Qacometida.afterOpen", "Qacometida.afterScroll", "afterOpen",
                                             "afterScroll"};
        QTest::newRow("empty table") << Contents::Catalogues
                                     << QStringList{"Qacometida.afterOpen", "Qacometida.afterScroll", "afterOpen"};
    }
    void openRunsLookupsThenAfterOpenThenScrollWhenNotEmpty()
    {
        QFETCH(Contents, contents);
        QFETCH(QStringList, expected);
        TestDatabase database(contents);
        Session s(database.path());
        QStringList log;
        // The lookup set is declared before the data set that refers to it, so it is destroyed
        // after it.
        Query acometida(u"Qacometida"_s, *s.transaction);
        acometida.sql = {u"select * from ACOMETIDA order by DESCRIPCION"_s};
        recordEvents(acometida, log, u"Qacometida."_s);
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        // The test never opens acometida itself. Opening the installations has to open it first,
        // so that a lookup field can already be resolved when the data set's own afterOpen runs.
        ds.addLookupField(u"Ntipoacometida"_s, u"Ntipoacometida"_s, u"ACOMETIDA_TIPO"_s, acometida, u"ID"_s,
                          u"DESCRIPCION"_s, 250);
        recordEvents(ds, log);

        ds.open();
        QCOMPARE(log, expected);
        QVERIFY(acometida.active());
        QCOMPARE(ds.state(), DataSetState::Browse);
        // An empty set has no current record and reports -1; otherwise opening stands on row 0.
        QCOMPARE(ds.recNo(), ds.isEmpty() ? -1 : 0);

        // Opening what is open runs nothing again.
        log.clear();
        ds.open();
        QCOMPARE(log, QStringList());
    }

    void insertSettlesThePendingRecordThenDrawsTheKeyBeforeNewRecord_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("settle"); // events before the insert's own
        QTest::addColumn<int>("keysDrawnBefore");
        QTest::addColumn<int>("rowsInTable");
        // Both counts follow from the pending state. An insert already begun has drawn one key,
        // whether it is then dropped or posted, while an edit draws none. Only the changed insert
        // adds a row, taking the table from 4 to 5.
        QTest::newRow("nothing pending") << "none" << QStringList{} << 0 << 4;
        QTest::newRow("untouched insert is dropped") << "untouchedInsert" << QStringList{"afterScroll"} << 1 << 4;
        QTest::newRow("changed insert is posted")
            << "changedInsert" << QStringList{"beforePost", "afterPost"} << 1 << 5;
        QTest::newRow("untouched edit is dropped") << "untouchedEdit" << QStringList{} << 0 << 4;
        QTest::newRow("changed edit is posted") << "changedEdit" << QStringList{"beforePost", "afterPost"} << 0 << 4;
    }
    void insertSettlesThePendingRecordThenDrawsTheKeyBeforeNewRecord()
    {
        QFETCH(QString, pending);
        QFETCH(QStringList, settle);
        QFETCH(int, keysDrawnBefore);
        QFETCH(int, rowsInTable);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        recordEvents(ds, log);
        ds.open();
        ds.moveTo(1);
        // Read before the pending state is made, so that a key drawn by a pending insert is
        // counted. If the generator stands at 10, firstKey is 11; a pending insert takes 11 and
        // the insert under test must get 12, which is firstKey plus keysDrawnBefore.
        const int firstKey = generatorValue(*s.transaction, u"INSTALACION"_s) + 1;
        leavePending(ds, pending);
        // Drops the events of opening, moving and making the pending state, leaving those of the
        // insert under test.
        log.clear();

        ds.insert();

        const int key = firstKey + keysDrawnBefore;
        const QStringList own{"beforeInsert", u"onNewRecord ID=%1"_s.arg(key), "afterInsert", "afterScroll"};
        // Comparing the joined list proves the order as well: the old record is settled completely
        // before beforeInsert runs.
        QCOMPARE(log, settle + own);
        QCOMPARE(ds.state(), DataSetState::Insert);
        QCOMPARE(currentId(ds), key);
        // Filling in the key does not count as a change. Otherwise a record begun and left alone
        // would be posted by the next operation instead of dropped.
        QVERIFY(!ds.modified());
        QCOMPARE(ds.recNo(), 1); // begun where the current record was
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION"_s), rowsInTable);
        // The test stood on row 1, which is installation 2, when the edit was made, so the marker
        // must now be in that row of the table.
        if (pending == u"changedEdit") {
            QCOMPARE(valueOf(*s.transaction, u"select SOLICITANTE_NOTA from INSTALACION where ID = 2"_s).toString(),
                     u"CAMBIADA"_s);
        }
    }

    void aCancelledInsertConsumesItsKey()
    {
        TestDatabase database;
        Session s(database.path());
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        ds.open();
        // Taken before the first insert. If it is 0, the cancelled record gets 1 and the posted
        // one 2: cancelling does not give the key back, so gaps in the keys are normal.
        const int before = generatorValue(*s.transaction, u"NGESTOR"_s);

        ds.insert();
        const int abandoned = currentId(ds);
        ds.cancel();
        // The table starts without rows here, so dropping the one record begun leaves the set
        // empty again.
        QVERIFY(ds.isEmpty());
        ds.insert();
        ds.fieldByName(u"NOMBRE"_s).setValue(u"GESTOR"_s);
        ds.post();

        QCOMPARE(abandoned, before + 1);
        QCOMPARE(currentId(ds), before + 2);
        const QString byKey = u"select count(*) from GESTORES where ID = :ID"_s;
        // The abandoned key must be in no row and the next one in exactly one, which shows that
        // the cancelled insert never reached the table.
        QCOMPARE(countOf(*s.transaction, byKey, {{u"ID"_s, abandoned}}), 0);
        QCOMPARE(countOf(*s.transaction, byKey, {{u"ID"_s, before + 2}}), 1);
    }

    void editRunsBeforeEditOnceAndInsertsIntoAnEmptySet_data()
    {
        QTest::addColumn<Contents>("contents");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<DataSetState>("state");
        // Editing a set without records begins an insert instead, with the insert's full run of
        // events and no beforeEdit. The %1 stands for the key, which is known only once the
        // database has been built.
        QTest::newRow("a record") << Contents::Demo << QStringList{"beforeEdit"} << DataSetState::Edit;
        QTest::newRow("empty set") << Contents::Catalogues
                                   << QStringList{"beforeInsert", "onNewRecord ID=%1", "afterInsert", "afterScroll"}
                                   << DataSetState::Insert;
    }
    void editRunsBeforeEditOnceAndInsertsIntoAnEmptySet()
    {
        QFETCH(Contents, contents);
        QFETCH(QStringList, expected);
        QFETCH(DataSetState, state);
        TestDatabase database(contents);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        ds.open();
        // Called after open, so the expected lists hold nothing but what edit causes.
        recordEvents(ds, log);
        const int key = generatorValue(*s.transaction, u"NGESTOR"_s) + 1;

        ds.edit();
        ds.edit(); // already editing: nothing runs again
        // Puts the key drawn into the one entry that has the marker; entries without it stay as
        // they are.
        expected.replaceInStrings(u"%1"_s, QString::number(key));
        QCOMPARE(log, expected);
        QCOMPARE(ds.state(), state);
    }

    void postWritesControlsFirstThenRunsBeforeAndAfterPost()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        // The source connects the control to the data set; the link gets its update-record request
        // through it.
        db::DataSource source(u"Sgestores"_s, &ds);
        ControlLink control(log);
        control.setSource(&source);
        // This is the record's only change, and it is made after post has begun. It reaches the
        // table only if post asks the controls before it decides what to write.
        control.write = [&ds] { ds.fieldByName(u"TELEFONO"_s).setAsString(u"976 000 000"_s); };
        ds.open();
        recordEvents(ds, log);
        // Replaces the handler that recordEvents set with one that logs the value it sees. Finding
        // the control's text there proves that the controls write before beforePost, so rules in
        // that event check what the user typed.
        ds.beforePost = [&log](DataSet &d) {
            log << u"beforePost TELEFONO="_s + d.fieldByName(u"TELEFONO"_s).asString();
        };

        ds.edit();
        ds.post();

        QCOMPARE(log, (QStringList{"beforeEdit", "updateRecord", "beforePost TELEFONO=976 000 000", "afterPost"}));
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(valueOf(*s.transaction, u"select TELEFONO from GESTORES where ID = 1"_s).toString(), u"976 000 000"_s);

        // A post asked of a data set in browse state writes nothing.
        log.clear();
        ds.post();
        QCOMPARE(log, QStringList());
    }

    void aRefusedPostKeepsTheRecord_data()
    {
        QTest::addColumn<QString>("expediente"); // empty: left NULL
        QTest::addColumn<bool>("handler");
        QTest::addColumn<PostErrorAction>("action");
        QTest::addColumn<QString>("expectedError");
        // The required check belongs to the data set and gives this exact text. A duplicate is
        // refused by the database instead, so those rows look for INTEG_39 somewhere inside a
        // longer message.
        const QString required = u"Es necesario que el campo 'EXPEDIENTE' contenga algún valor"_s;
        QTest::newRow("required, no handler") << QString() << false << PostErrorAction::Fail << required;
        QTest::newRow("required, handler lets it fail") << QString() << true << PostErrorAction::Fail << required;
        // An empty expected error marks the rows in which the handler aborts and no message is to
        // be reported.
        QTest::newRow("required, handler aborts") << QString() << true << PostErrorAction::Abort << QString();
        QTest::newRow("duplicate, no handler") << u"2601000450"_s << false << PostErrorAction::Fail << u"INTEG_39"_s;
        QTest::newRow("duplicate, handler lets it fail")
            << u"2601000450"_s << true << PostErrorAction::Fail << u"INTEG_39"_s;
        QTest::newRow("duplicate, handler aborts") << u"2601000450"_s << true << PostErrorAction::Abort << QString();
    }
    void aRefusedPostKeepsTheRecord()
    {
        QFETCH(QString, expediente);
        QFETCH(bool, handler);
        QFETCH(PostErrorAction, action);
        QFETCH(QString, expectedError);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        // The field is found here only after open, because the test declares no persistent fields
        // and they are made when the data set opens.
        ds.fieldByName(u"EXPEDIENTE"_s).required = true;
        recordEvents(ds, log);
        QString seen;
        if (handler) {
            // The handler notes the error it is given and answers with the action from the table.
            // It captures by reference, so seen, log and action must outlive the post.
            ds.onPostError = [&](DataSet &, const platform::Error &error, PostErrorAction &decided) {
                log << u"onPostError"_s;
                seen = error.message();
                decided = action;
            };
        } else {
            // Removes the handler that recordEvents installed, so that these rows really run
            // without one.
            ds.onPostError = nullptr;
        }
        ds.insert();
        const int key = currentId(ds);
        // An empty text is stored as NULL, which is how the rows without an expediente come to
        // break the required rule.
        ds.fieldByName(u"EXPEDIENTE"_s).setAsString(expediente);
        ds.fieldByName(u"ENVIADO"_s).setValue(u"N"_s);
        log.clear();

        // Abort replaces the error with platform::Abort, a separate type, so a caller can tell a
        // silent stop from a failure to be shown. With Fail, or without a handler, the first error
        // comes through unchanged.
        if (action == PostErrorAction::Abort) {
            QVERIFY_THROWS_EXCEPTION(platform::Abort, ds.post());
        } else if (expediente.isEmpty()) {
            QCOMPARE(errorOf<db::DataError>([&] { ds.post(); }), expectedError);
        } else {
            const QString message = errorOf<db::DatabaseError>([&] { ds.post(); });
            QVERIFY2(message.contains(expectedError), qPrintable(message));
        }

        // There is no afterPost in either list: a refused post stops after the error event, or
        // after beforePost if no handler is set.
        QCOMPARE(log, (handler ? QStringList{"beforePost", "onPostError"} : QStringList{"beforePost"}));
        if (handler && !expectedError.isEmpty())
            QVERIFY2(seen.contains(expectedError), qPrintable(seen));
        // The record stays in insert state with its key and its values, so the user can correct it
        // and post again without typing it once more. The table still holds its 4 rows.
        QCOMPARE(ds.state(), DataSetState::Insert);
        QCOMPARE(currentId(ds), key);
        QCOMPARE(ds.fieldByName(u"EXPEDIENTE"_s).asString(), expediente);
        QCOMPARE(ds.fieldByName(u"ENVIADO"_s).asString(), u"N"_s);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION"_s), 4);

        // Put right, the same record posts.
        ds.fieldByName(u"EXPEDIENTE"_s).setValue(u"2601009999"_s);
        // The second post writes under the key drawn at the start. It also shows that a statement
        // refused by the database leaves the transaction usable.
        ds.post();
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION where ID = :ID"_s, {{u"ID"_s, key}}), 1);
    }

    void cancelDropsAnInsertAndRestoresAnEdit_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QStringList>("expected");
        // Dropping an insert changes the current record and so scrolls. Cancelling an edit stays
        // on the same record and runs none of the logged events.
        QTest::newRow("insert") << true << QStringList{"afterScroll"};
        QTest::newRow("edit") << false << QStringList{};
    }
    void cancelDropsAnInsertAndRestoresAnEdit()
    {
        QFETCH(bool, inserting);
        QFETCH(QStringList, expected);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        // Row 2 holds installation 3. An insert begins at this position, so cancelling it has to
        // bring the same row and key back.
        ds.moveTo(2);
        recordEvents(ds, log);
        const QString nota = ds.fieldByName(u"SOLICITANTE_NOTA"_s).asString();
        if (inserting)
            ds.insert();
        else
            ds.edit();
        // The same field is changed in both cases: in the insert it goes away with the record, in
        // the edit it must return to the text kept in nota.
        ds.fieldByName(u"SOLICITANTE_NOTA"_s).setValue(u"DESCARTADA"_s);
        log.clear();

        ds.cancel();

        QCOMPARE(log, expected);
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(currentId(ds), 3);
        QCOMPARE(ds.fieldByName(u"SOLICITANTE_NOTA"_s).asString(), nota);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION where SOLICITANTE_NOTA = 'DESCARTADA'"_s),
                 0);
    }

    void deleteRemovesTheRowThenScrolls_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("deletedId"); // 0: none
        QTest::addColumn<QList<int>>("keysAfter");
        QTest::addColumn<int>("currentAfter");
        const QStringList deleted{"beforeDelete", "afterDelete", "afterScroll"};
        // With keys 1, 2, 3, 4, deleting row 1 removes ID 2, and the record after it, ID 3, moves
        // up and becomes current. Deleting the last row leaves no record after it, so the one
        // before, again ID 3, becomes current.
        QTest::newRow("browse") << 1 << "none" << deleted << 2 << QList<int>{1, 3, 4} << 3;
        QTest::newRow("browse, last row") << 3 << "none" << deleted << 4 << QList<int>{1, 2, 3} << 3;
        // The pending change is dropped and not posted first: there is no beforePost, and the
        // delete finds its row by the key that was read.
        QTest::newRow("edit is dropped with the row") << 1 << "changedEdit" << deleted << 2 << QList<int>{1, 3, 4} << 3;
        // A record not yet posted has no row to delete, so the delete acts as a cancel: it
        // scrolls, runs no delete events and returns to ID 2.
        QTest::newRow("insert is cancelled instead")
            << 1 << "changedInsert" << QStringList{"afterScroll"} << 0 << QList<int>{1, 2, 3, 4} << 2;
    }
    void deleteRemovesTheRowThenScrolls()
    {
        QFETCH(int, row);
        QFETCH(QString, pending);
        QFETCH(QStringList, expected);
        QFETCH(int, deletedId);
        QFETCH(QList<int>, keysAfter);
        QFETCH(int, currentAfter);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        ds.moveTo(row);
        recordEvents(ds, log);
        leavePending(ds, pending);
        log.clear();

        ds.deleteRecord();

        QCOMPARE(log, expected);
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(keysOf(ds), keysAfter);
        QCOMPARE(currentId(ds), currentAfter);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION"_s), keysAfter.size());
        // Zero marks the case in which nothing was deleted; no record uses it as a key.
        if (deletedId != 0) {
            const QString byKey = u"select count(*) from INSTALACION where ID = :ID"_s;
            QCOMPARE(countOf(*s.transaction, byKey, {{u"ID"_s, deletedId}}), 0);
        }
        // The marker must be in no row, which shows that deleting during an edit did not write the
        // edit on the way.
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION where SOLICITANTE_NOTA = 'CAMBIADA'"_s), 0);
    }

    void deleteRefusesAnEmptySet()
    {
        TestDatabase database;
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        ds.open();
        recordEvents(ds, log);
        // The refusal comes before beforeDelete, so a handler there can count on a current record.
        QCOMPARE(errorOf<db::DataError>([&] { ds.deleteRecord(); }),
                 u"No es posible realizar ésta operación en un DataSet vacío"_s);
        QCOMPARE(log, QStringList());
    }

    void movesSettleThePendingRecordThenScroll_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("idAfter");
        QTest::addColumn<int>("rowsInTable");
        const QStringList posted{"beforePost", "afterPost", "afterScroll"};
        QTest::newRow("next") << "next" << "none" << QStringList{"afterScroll"} << 3 << 4;
        QTest::newRow("next, untouched edit") << "next" << "untouchedEdit" << QStringList{"afterScroll"} << 3 << 4;
        QTest::newRow("next, changed edit") << "next" << "changedEdit" << posted << 3 << 4;
        // The edit is posted on the way and the move then goes on to ID 4; the marker is counted
        // in the table afterwards to confirm the write.
        QTest::newRow("last, changed edit") << "last" << "changedEdit" << posted << 4 << 4;
        // A record begun sits where the current one was, until it is posted.
        QTest::newRow("next, changed insert") << "next" << "changedInsert" << posted << 2 << 5;
        // Two scrolls: one when the untouched insert is dropped and ID 2 becomes current again,
        // and one for the move itself to ID 1.
        QTest::newRow("prior, untouched insert")
            << "prior" << "untouchedInsert" << QStringList{"afterScroll", "afterScroll"} << 1 << 4;
        QTest::newRow("first, untouched insert")
            << "first" << "untouchedInsert" << QStringList{"afterScroll", "afterScroll"} << 1 << 4;
    }
    void movesSettleThePendingRecordThenScroll()
    {
        QFETCH(QString, move);
        QFETCH(QString, pending);
        QFETCH(QStringList, expected);
        QFETCH(int, idAfter);
        QFETCH(int, rowsInTable);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        ds.moveTo(1);
        recordEvents(ds, log);
        leavePending(ds, pending);
        log.clear();

        if (move == u"next")
            ds.next();
        else if (move == u"prior")
            ds.prior();
        else if (move == u"first")
            ds.first();
        else
            ds.last();

        QCOMPARE(log, expected);
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(currentId(ds), idAfter);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION"_s), rowsInTable);
        // Only the changed edit leaves the marker in the table. The changed insert fills other
        // fields, so it is checked by the row count instead.
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION where SOLICITANTE_NOTA = 'CAMBIADA'"_s),
                 pending == u"changedEdit" ? 1 : 0);
    }

    void navigationKeepsBofAndEof()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        // Opening stands on the first row with bof already set, so a loop going backwards from
        // here ends at once.
        QVERIFY(ds.bof() && !ds.eof());
        QCOMPARE(currentId(ds), 1);

        ds.prior(); // at the first row already
        QVERIFY(ds.bof());
        QCOMPARE(currentId(ds), 1);
        ds.next();
        ds.next();
        ds.next();
        QCOMPARE(currentId(ds), 4);
        // Standing on the last row is not yet eof. The flag needs one more next that finds no row,
        // which is what lets a loop until eof handle the last record too.
        QVERIFY(!ds.bof() && !ds.eof());
        ds.next(); // past the last row
        QVERIFY(ds.eof());
        QCOMPARE(currentId(ds), 4);
        // The failed next had kept ID 4 current, so prior goes to ID 3 and not back to ID 4.
        ds.prior();
        QVERIFY(!ds.eof());
        QCOMPARE(currentId(ds), 3);
        ds.first();
        QVERIFY(ds.bof());
        QCOMPARE(currentId(ds), 1);
        ds.last();
        // Unlike reaching the last row with next, last sets eof at once.
        QVERIFY(ds.eof() && !ds.bof());
        QCOMPARE(currentId(ds), 4);
    }

    void lastOnAnEmptySetStillScrolls()
    {
        TestDatabase database;
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        recordEvents(ds, log);
        // The scroll runs even though there is no record, so a scroll handler must cope with an
        // empty set. There bof and eof are both true, the row is -1 and fields read as NULL.
        ds.last();
        QCOMPARE(log, QStringList{"afterScroll"});
        QVERIFY(ds.bof() && ds.eof());
        QCOMPARE(ds.recNo(), -1);
        QVERIFY(ds.fieldByName(u"ID"_s).isNull());
    }

    void locateMovesOnlyWhenFound_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("idAfter"); // 0: not found
        QTest::newRow("key") << "ID" << QVariant(2) << 2;
        // The value is converted before it is compared, so the text "3" finds the integer key 3.
        QTest::newRow("key given as text") << "ID" << QVariant(u"3"_s) << 3;
        QTest::newRow("text") << "EXPEDIENTE" << QVariant(u"2601001878"_s) << 2;
        QTest::newRow("missing key") << "ID" << QVariant(99) << 0;
        QTest::newRow("missing text") << "EXPEDIENTE" << QVariant(u"0000000000"_s) << 0;
        // This value is the beginning of an existing expediente. It must not be found, as a match
        // on the beginning would move to the wrong record.
        QTest::newRow("text compares exactly") << "EXPEDIENTE" << QVariant(u"260100187"_s) << 0;
    }
    void locateMovesOnlyWhenFound()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, idAfter);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        // Starting from the last row means that a search that succeeds has to move, and one that
        // fails can be seen to stay on ID 4.
        ds.last();
        recordEvents(ds, log);

        const bool found = ds.locate(field, value);

        QCOMPARE(found, idAfter != 0);
        QCOMPARE(log, (found ? QStringList{"afterScroll"} : QStringList{}));
        QCOMPARE(currentId(ds), found ? idAfter : 4);
    }

    void rowsAreFetchedAsNeeded()
    {
        TestDatabase database;
        Session s(database.path());
        const int total = countOf(*s.transaction, u"select count(*) from SIGDAT_ENTIDAD_POBLACION"_s);
        Query q(u"Qentidades"_s, *s.transaction);
        q.sql = {u"select * from SIGDAT_ENTIDAD_POBLACION"_s, u"order by CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION"_s};
        q.open();
        // recordCount tells how many rows have been fetched, not how many the statement would
        // return. It must not be used as a total until allFetched is true.
        const int atOpen = q.recordCount();
        QVERIFY(atOpen > 0 && atOpen < total);
        QVERIFY(!q.allFetched());

        // Going from row 0, this many steps ends one row past those fetched at opening. If 50 rows
        // came with open, 50 steps lead to row 50, the fifty-first, and the last step has to fetch
        // more.
        for (int i = 0; i < atOpen; ++i)
            q.next();
        QCOMPARE(q.recNo(), atOpen);
        QVERIFY(q.recordCount() > atOpen);
        // Moving on fetches a further part and not the whole table, which would make a large set
        // slow to walk through.
        QVERIFY(q.recordCount() < total);
        QCOMPARE(q.fieldByName(u"CODIGO_ENTIDAD_POBLACION"_s).asString().isEmpty(), false);

        // The last row is known only after everything has been read, so last fetches the rest and
        // makes the count a true total.
        q.last();
        QCOMPARE(q.recordCount(), total);
        QVERIFY(q.allFetched());
        QCOMPARE(q.recNo(), total - 1);
    }

    // --- statements, keys and commits -----------------------------------------

    void statementsNameEveryColumnOfTheTable()
    {
        TestDatabase database;
        Session s(database.path());
        EditableDataSet gestores(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(gestores, kGestoresSql, u"NGESTOR"_s);
        gestores.open();
        QCOMPARE(gestores.insertSql(),
                 u"insert into GESTORES (ID, NOMBRE, EMAIL, TELEFONO) values (:ID, :NOMBRE, :EMAIL, :TELEFONO)"_s);
        // A modify writes the columns changed, in table order, while they
        // still hold what was read; the key addresses the row.
        QCOMPARE(gestores.modifySql({u"TELEFONO"_s, u"NOMBRE"_s}),
                 u"update GESTORES set NOMBRE = :NOMBRE, TELEFONO = :TELEFONO where ID = :OLD_ID "
                 "and NOMBRE is not distinct from :OLD_NOMBRE and TELEFONO is not distinct from :OLD_TELEFONO"_s);
        // When the key itself changes, the new value goes into the set part while the row is still
        // found by :OLD_ID. The key needs no second comparison, as the condition already has it.
        QCOMPARE(gestores.modifySql({u"TELEFONO"_s, u"ID"_s}),
                 u"update GESTORES set ID = :ID, TELEFONO = :TELEFONO where ID = :OLD_ID "
                 "and TELEFONO is not distinct from :OLD_TELEFONO"_s);
        QCOMPARE(gestores.deleteSql(), u"delete from GESTORES where ID = :OLD_ID"_s);
        QCOMPARE(gestores.refreshSql(), u"Select ID, NOMBRE, EMAIL, TELEFONO from GESTORES where ID = :ID"_s);

        // The installation's 52 columns, in the order the table declares them.
        db::Statement columns(*s.transaction);
        // Takes the expected column list from the database's own catalogue, so it follows the
        // table's declared order. The names are stored padded with blanks, hence the trim.
        columns.prepare(u"select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                        "where RDB$RELATION_NAME = 'INSTALACION' order by RDB$FIELD_POSITION"_s);
        columns.execute();
        QStringList names, params;
        while (columns.fetch()) {
            names << columns.value(0).toString();
            params << u":"_s + names.last();
        }
        QCOMPARE(names.size(), 52);
        EditableDataSet instalacion(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(instalacion, kInstalacionSql, u"INSTALACION"_s);
        instalacion.open();
        // The parameters are named like the columns, so joining both lists gives the complete
        // expected statement.
        QCOMPARE(instalacion.insertSql(),
                 u"insert into INSTALACION (%1) values (%2)"_s.arg(names.join(u", "_s), params.join(u", "_s)));
        const QString everyColumn = instalacion.modifySql(names);
        QVERIFY(everyColumn.startsWith(u"update INSTALACION set ID = :ID, EXPEDIENTE = :EXPEDIENTE, "_s));
        QVERIFY(everyColumn.contains(u", CGP_NUMERO = :CGP_NUMERO where ID = :OLD_ID and EXPEDIENTE is not distinct "_s));
        // 52 assignments plus the key condition make 53. The old-value comparisons are written
        // differently and number 51, one for each column except the key.
        QCOMPARE(everyColumn.count(u" = :"_s), 53);
        QCOMPARE(everyColumn.count(u" is not distinct from :OLD_"_s), 51);
        // A guard column is compared whatever the change.
        instalacion.guardColumns = {u"ENVIADO"_s};
        QCOMPARE(instalacion.modifySql({u"SOLICITANTE_NOTA"_s}),
                 u"update INSTALACION set SOLICITANTE_NOTA = :SOLICITANTE_NOTA where ID = :OLD_ID "
                 "and SOLICITANTE_NOTA is not distinct from :OLD_SOLICITANTE_NOTA "
                 "and ENVIADO is not distinct from :OLD_ENVIADO"_s);
    }

    void aChangedKeyUpdatesTheRowItWasReadFrom()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        ds.open();
        const QString nombre = ds.fieldByName(u"NOMBRE"_s).asString();

        ds.edit();
        // The update must look for the key as it was read and write 50 into that row. Looking for
        // 50 would find nothing. One row before and one row after shows that the record was
        // changed and not added.
        ds.fieldByName(u"ID"_s).setValue(50);
        ds.post();
        QCOMPARE(valueOf(*s.transaction, u"select NOMBRE from GESTORES where ID = 50"_s).toString(), nombre);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from GESTORES"_s), 1);

        // The key as read is now the new one.
        ds.edit();
        ds.fieldByName(u"NOMBRE"_s).setValue(u"OTRO NOMBRE"_s);
        ds.post();
        QCOMPARE(valueOf(*s.transaction, u"select NOMBRE from GESTORES where ID = 50"_s).toString(), u"OTRO NOMBRE"_s);
        QCOMPARE(countOf(*s.transaction, u"select count(*) from GESTORES"_s), 1);

        // Refresh looks the row up by its current key, so it works only if the data set has taken
        // over 50; the delete that follows relies on the same thing.
        ds.refreshRecord();
        QCOMPARE(currentId(ds), 50);
        ds.deleteRecord();
        QCOMPARE(countOf(*s.transaction, u"select count(*) from GESTORES"_s), 0);
    }

    void commitRetainingShowsTheWorkToOthersAndKeepsEveryCursor()
    {
        TestDatabase database(Contents::Demo);
        Session mine(database.path());
        Session other(database.path());
        db::Transaction &t = *mine.transaction;
        EditableDataSet ds(u"DSgestores"_s, t, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        // Committing in afterPost shows the work to others as soon as it is written. The retaining
        // form keeps the transaction and its cursors open, which a plain commit would end.
        ds.afterPost = [&t](DataSet &) { t.commitRetaining(); };
        Query entidades(u"Qentidades"_s, t);
        entidades.sql = {u"select * from SIGDAT_ENTIDAD_POBLACION"_s,
                         u"order by CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION"_s};
        ds.open();
        entidades.open();
        const int fetched = entidades.recordCount();
        // Stands on the last row fetched so far, with more still waiting in the cursor. This lets
        // the test check both that the position is kept and that fetching can go on after the
        // commit.
        entidades.moveTo(fetched - 1);
        const QString entidad = entidades.fieldByName(u"NOMBRE_ENTIDAD_POBLACION"_s).asString();
        // Counts again in the other session's transaction, which stays open throughout. It
        // therefore shows commits made after that transaction began, as seen by a second
        // workstation.
        const auto othersCount = [&other] {
            return countOf(*other.transaction, u"select count(*) from GESTORES"_s);
        };

        // The appended record goes after the existing one, so it is expected at row 1 of 2 both
        // before and after the commit.
        ds.append();
        ds.fieldByName(u"NOMBRE"_s).setValue(u"ZUERA GESTIONES"_s);
        ds.post();
        QCOMPARE(othersCount(), 2);
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.fieldByName(u"NOMBRE"_s).asString(), u"ZUERA GESTIONES"_s);
        QCOMPARE(entidades.recNo(), fetched - 1);
        QCOMPARE(entidades.fieldByName(u"NOMBRE_ENTIDAD_POBLACION"_s).asString(), entidad);
        // The cursor opened before the commit goes on fetching.
        entidades.last();
        QCOMPARE(entidades.recordCount(), countOf(t, u"select count(*) from SIGDAT_ENTIDAD_POBLACION"_s));

        // A delete waits for the next commit to be seen.
        ds.first();
        // Nothing commits after a delete here, so the other session still counts 2 while this data
        // set holds 1.
        ds.deleteRecord();
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(othersCount(), 2);
        ds.edit();
        ds.fieldByName(u"TELEFONO"_s).setValue(u"976 111 222"_s);
        // The commit in afterPost takes in everything done in the transaction, so the earlier
        // delete becomes visible together with this edit and the other session's count falls to 1.
        ds.post();
        QCOMPARE(othersCount(), 1);
    }

    void refreshReadsOnlyTheCurrentRecordAgain()
    {
        TestDatabase database(Contents::Demo);
        Session mine(database.path());
        Session other(database.path());
        // The second record comes from the other session and is committed before this data set
        // opens, so both rows are present from the start.
        db::executeSql(*other.transaction, u"insert into GESTORES (ID, NOMBRE) values (2, 'ZETA')"_s);
        other.transaction->commitRetaining();
        QStringList log;
        EditableDataSet ds(u"DSgestores"_s, *mine.transaction, u"GESTORES"_s);
        setUp(ds, kGestoresSql, u"NGESTOR"_s);
        ds.open();
        QCOMPARE(keysOf(ds), (QList<int>{1, 2}));
        recordEvents(ds, log);

        // Changes both rows, giving "NUEVO 1" and "NUEVO 2". Refreshing on the first must bring in
        // only the first text; the second row goes on showing what was read at opening.
        db::executeSql(*other.transaction, u"update GESTORES set TELEFONO = 'NUEVO ' || ID"_s);
        other.transaction->commitRetaining();
        ds.refreshRecord();

        const db::Field &telefono = ds.fieldByName(u"TELEFONO"_s);
        QCOMPARE(telefono.asString(), u"NUEVO 1"_s);
        QCOMPARE(telefono.valueAt(1).toString(), QString()); // not read again
        QCOMPARE(ds.recNo(), 0);
        // A refresh that finds its row stays on the same record, so no event runs and handlers are
        // not triggered just by reading again.
        QCOMPARE(log, QStringList());

        // A row another workstation deleted leaves the set on refresh.
        db::executeSql(*other.transaction, u"delete from GESTORES where ID = 1"_s);
        other.transaction->commitRetaining();
        ds.refreshRecord();
        QCOMPARE(keysOf(ds), QList<int>{2});
        QCOMPARE(currentId(ds), 2);
        // Now the current record has changed, and a scroll tells handlers so.
        QCOMPARE(log, QStringList{"afterScroll"});
    }

    // A record deleted here and one found deleted by another workstation on
    // refresh leave the set alike: the same current record, bof and eof, the
    // same notifications to the controls and after scroll.
    void aRowGoneOnRefreshSettlesAsADelete_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("pastTheEnd"); // a move past the last row first
        QTest::addColumn<QList<int>>("keysAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<bool>("bofAfter");
        QTest::addColumn<bool>("eofAfter");
        // After removal of the first row, ID 2 takes its place at the top and bof is set.
        QTest::newRow("first row") << 0 << false << QList<int>{2, 3, 4} << 2 << true << false;
        QTest::newRow("middle row") << 1 << false << QList<int>{1, 3, 4} << 3 << false << false;
        QTest::newRow("last row") << 3 << false << QList<int>{1, 2, 3} << 3 << false << false;
        // The move past the end sets eof before the removal. Afterwards ID 3 is current and eof
        // must be cleared, as in the row above.
        QTest::newRow("last row, at eof") << 3 << true << QList<int>{1, 2, 3} << 3 << false << false;
    }
    void aRowGoneOnRefreshSettlesAsADelete()
    {
        QFETCH(int, row);
        QFETCH(bool, pastTheEnd);
        QFETCH(QList<int>, keysAfter);
        QFETCH(int, currentAfter);
        QFETCH(bool, bofAfter);
        QFETCH(bool, eofAfter);
        // Holds copies of the results, as the data set and its database are gone once the lambda
        // returns.
        struct Outcome {
            QList<int> keys;
            int current = 0;
            bool bof = false;
            bool eof = false;
            QStringList notifications;
            QStringList events;
            bool eofBefore = false;
            DataSetState state = DataSetState::Inactive;
        };
        // Removes the record at row, by a delete here or by another
        // workstation's delete found on refresh.
        const auto removed = [&](bool byRefresh) {
            TestDatabase database(Contents::Demo);
            Session mine(database.path());
            Session other(database.path());
            EditableDataSet ds(u"DSinstalacion"_s, *mine.transaction, u"INSTALACION"_s);
            setUp(ds, kInstalacionSql, u"INSTALACION"_s);
            db::DataSource source(u"DTSinstalacion"_s, &ds);
            NotificationLog controls;
            controls.setSource(&source);
            ds.open();
            ds.moveTo(row);
            // Called on the last row, next finds nothing, keeps the record current and sets eof.
            if (pastTheEnd)
                ds.next();
            const int id = currentId(ds);
            Outcome outcome;
            outcome.eofBefore = ds.eof();
            recordEvents(ds, outcome.events);
            // The notifications caused by opening and positioning are dropped, leaving those of
            // the removal.
            controls.events.clear();
            if (byRefresh) {
                db::executeSql(*other.transaction, u"delete from INSTALACION where ID = :ID"_s, {{u"ID"_s, id}});
                // Without this commit the delete would not be visible in the first session and
                // refresh would still find the row.
                other.transaction->commitRetaining();
                ds.refreshRecord();
            } else {
                ds.deleteRecord();
            }
            outcome.state = ds.state();
            outcome.keys = keysOf(ds);
            outcome.current = currentId(ds);
            outcome.bof = ds.bof();
            outcome.eof = ds.eof();
            outcome.notifications = controls.events;
            // The delete's own events apart, both run the same.
            outcome.events.removeAll(u"beforeDelete"_s);
            outcome.events.removeAll(u"afterDelete"_s);
            return outcome;
        };

        const Outcome deleted = removed(false);
        const Outcome gone = removed(true);

        // Checks the starting point first: if eof had not been as intended, the cases with and
        // without it would test the same thing.
        QCOMPARE(deleted.eofBefore, pastTheEnd);
        QCOMPARE(gone.eofBefore, pastTheEnd);
        QCOMPARE(deleted.state, DataSetState::Browse);
        QCOMPARE(gone.state, DataSetState::Browse);
        QCOMPARE(deleted.keys, keysAfter);
        QCOMPARE(deleted.current, currentAfter);
        QCOMPARE(deleted.bof, bofAfter);
        QCOMPARE(deleted.eof, eofAfter);
        // Controls learn first that the rows have changed and then that the current record has, so
        // they read the new position from an up-to-date list.
        QCOMPARE(deleted.notifications, (QStringList{u"LayoutChanged"_s, u"Scrolled"_s}));
        QCOMPARE(deleted.events, QStringList{u"afterScroll"_s});
        // The refresh is compared with the delete's result and not with the table again, which
        // states the rule directly: both ways must end alike.
        QCOMPARE(gone.keys, deleted.keys);
        QCOMPARE(gone.current, deleted.current);
        QCOMPARE(gone.bof, deleted.bof);
        QCOMPARE(gone.eof, deleted.eof);
        QCOMPARE(gone.notifications, deleted.notifications);
        QCOMPARE(gone.events, deleted.events);
    }

    void storedProcedureCopiesInTheSameTransaction()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        db::StoredProc copiar(*s.transaction, u"COPIAR_INSTALACION"_s);
        // VIEJA is the key of the installation to copy; after the call NUEVA returns the key of
        // the copy.
        copiar.setParam(u"VIEJA"_s, 1);
        copiar.execProc();
        const int nueva = copiar.param(u"NUEVA"_s).toInt();

        // The procedure draws the key from the same generator the data set uses, so copies and
        // inserts cannot get the same one.
        QCOMPARE(nueva, generatorValue(*s.transaction, u"INSTALACION"_s));
        const QVariantMap copy{{u"ID"_s, nueva}};
        // The copy gets its own expediente built from its key: key 12 would give "COPIA 12".
        QCOMPARE(valueOf(*s.transaction, u"select EXPEDIENTE from INSTALACION where ID = :ID"_s, copy).toString(),
                 u"COPIA %1"_s.arg(nueva));
        const QString cabinets = u"select count(*) from INSTALACION_ARMARIO where INSTALACION = :ID"_s;
        QCOMPARE(countOf(*s.transaction, cabinets, copy), countOf(*s.transaction, cabinets, {{u"ID"_s, 1}}));
        // Rules out the case in which both counts are 0 and the comparison above would prove
        // nothing.
        QVERIFY(countOf(*s.transaction, cabinets, copy) > 0);
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        // The data set finds the copy though nothing has been committed, because the procedure ran
        // in its transaction.
        QVERIFY(ds.locate(u"ID"_s, nueva));

        // The same object runs again with a new parameter. The database adds its own text around
        // the procedure's message, so the test looks for the sentence inside it.
        copiar.setParam(u"VIEJA"_s, 999);
        const QString message = errorOf<db::DatabaseError>([&] { copiar.execProc(); });
        QVERIFY2(message.contains(u"No existe la instalación que se quiere copiar"_s), qPrintable(message));
    }

    // --- fields -----------------------------------------------------------------

    void fieldsTakeTypeAndSizeFromTheirColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size"); // characters, for text
        QTest::addColumn<bool>("fixedChar");
        QTest::newRow("VARCHAR(25)") << "EXPEDIENTE" << int(QMetaType::QString) << 25 << false;
        QTest::newRow("VARCHAR(250)") << "LOCALIZA_CALLE" << int(QMetaType::QString) << 250 << false;
        // The size column is compared for text fields alone; for the other types the 0 is just a
        // filler.
        QTest::newRow("DOUBLE PRECISION") << "POTENCIA" << int(QMetaType::Double) << 0 << false;
        QTest::newRow("INTEGER") << "INSTALADOR" << int(QMetaType::Int) << 0 << false;
        QTest::newRow("TIMESTAMP") << "FECHA" << int(QMetaType::QDateTime) << 0 << false;
        QTest::newRow("CHAR(1)") << "ENVIADO" << int(QMetaType::QString) << 1 << true;
    }
    void fieldsTakeTypeAndSizeFromTheirColumns()
    {
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, fixedChar);
        TestDatabase database;
        Session s(database.path());
        // A read-only query: an editable one must have a field for every
        // column it writes back.
        db::Query ds(u"DSinstalacion"_s, *s.transaction);
        ds.sql = kInstalacionSql;
        // A persistent field, declared before the data set opens.
        db::Field &field = ds.addField(column);
        ds.open();
        // A field's name is the data set's name followed by the column, here for example
        // "DSinstalacionEXPEDIENTE", while lookups by fieldByName use the column alone.
        QCOMPARE(field.name(), u"DSinstalacion"_s + column);
        QCOMPARE(int(field.dataType), type);
        if (field.isText())
            QCOMPARE(field.size, size);
        QCOMPARE(field.fixedChar, fixedChar);
        // Opening fills in the type and size of the field already declared and does not replace
        // it, so a reference taken beforehand stays good.
        QCOMPARE(&ds.fieldByName(column), &field);
        // The statement selects every column, yet there is one field: declaring a field by hand
        // stops the data set from making the others itself.
        QCOMPARE(ds.fields().size(), std::size_t(1));
    }

    void anEditableDataSetRefusesToOpenWithoutAFieldForEveryColumn()
    {
        TestDatabase database;
        Session s(database.path());
        EditableDataSet ds(u"DSgestores"_s, *s.transaction, u"GESTORES"_s);
        ds.sql = kGestoresSql;
        // With ID and NOMBRE declared by hand, EMAIL and TELEFONO get no field. The insert
        // statement names every column, so the refusal at open prevents those two from being
        // written as NULL later.
        ds.addField(u"ID"_s);
        ds.addField(u"NOMBRE"_s);
        try {
            ds.open();
            QFAIL("opened with columns that would be written as NULL");
        } catch (const db::DataError &e) {
            QVERIFY2(e.message().contains(u"EMAIL"_s), qPrintable(e.message()));
        }
    }

    void aFieldTheStatementLacksIsRefusedAtEveryOpen()
    {
        TestDatabase database;
        Session s(database.path());
        Query q(u"Qcable"_s, *s.transaction);
        q.sql = {u"select ID, DESCRIPCION from CABLE"_s, u"order by DESCRIPCION"_s};
        q.addField(u"ID"_s);
        // CODIGO is not in the select list, so the field has no column to take its type and values
        // from.
        q.addField(u"CODIGO"_s);
        // The second attempt shows that a failed open leaves nothing behind: the query is still
        // closed and gives the same error, instead of opening halfway.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(errorOf<db::DataError>([&] { q.open(); }), u"Qcable: no se encuentra el campo 'CODIGO'"_s);
            QVERIFY(!q.active());
        }
    }

    void textIsConvertedToTheFieldsType_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected"); // invalid: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << "LOCALIZA_CALLE" << "CALLE MAYOR" << QVariant(u"CALLE MAYOR"_s) << QString();
        QTest::newRow("empty text is NULL") << "LOCALIZA_CALLE" << "" << QVariant() << QString();
        QTest::newRow("decimal comma") << "POTENCIA" << "12,5" << QVariant(12.5) << QString();
        // Numbers are read in the Spanish style, with a point between thousands and a comma before
        // decimals, so "1.234,5" becomes 1234.5.
        QTest::newRow("grouped thousands") << "POTENCIA" << "1.234,5" << QVariant(1234.5) << QString();
        QTest::newRow("empty number is NULL") << "POTENCIA" << "" << QVariant() << QString();
        QTest::newRow("integer") << "INSTALADOR" << "7" << QVariant(7) << QString();
        // A date typed without a time is stored as midnight of that day.
        QTest::newRow("date") << "FECHA" << "14/12/2026" << QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0)))
                              << QString();
        QTest::newRow("not an integer") << "INSTALADOR" << "abc" << QVariant() << "'abc' no es un valor entero válido";
        QTest::newRow("decimals in an integer")
            << "INSTALADOR" << "1,5" << QVariant() << "'1,5' no es un valor entero válido";
        QTest::newRow("not a number")
            << "POTENCIA" << "12,5x" << QVariant() << "'12,5x' no es un valor de coma flotante válido";
        // FECHA is a TIMESTAMP: refused as a date and time.
        QTest::newRow("not a date and time")
            << "FECHA" << "31/02/2026" << QVariant() << "'31/02/2026' no es una fecha y hora válida";
        QTest::newRow("month 13") << "FECHA" << "32/13/2026" << QVariant() << "'32/13/2026' no es una fecha y hora válida";
    }
    void textIsConvertedToTheFieldsType()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, error);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        db::Field &field = ds.fieldByName(column);
        const QVariant before = field.value();
        // The field must start with a value. Otherwise the rows that expect NULL would pass
        // without any change, and the refused rows could not show that the old value was kept.
        QVERIFY(!before.isNull());
        ds.edit();

        if (error.isEmpty()) {
            field.setAsString(text);
            QCOMPARE(field.value(), expected);
            // An invalid QVariant in the table stands for NULL.
            QCOMPARE(field.isNull(), !expected.isValid());
            ds.post();
            // A column name cannot be a parameter, so it is put into the text of the statement.
            // Row 0 is installation 1, and reading it back shows that the converted value survives
            // the post.
            QCOMPARE(valueOf(*s.transaction, u"select %1 from INSTALACION where ID = 1"_s.arg(column)), expected);
        } else {
            // The text is converted before anything is stored, so a refusal leaves the old value
            // and the record still counts as unmodified.
            QCOMPARE(errorOf<db::DataError>([&] { field.setAsString(text); }), error);
            QCOMPARE(field.value(), before);
            QVERIFY(!ds.modified());
        }
    }

    // A DATE column is refused as a date, not as a date and time.
    void aDateFieldIsRefusedAsADate()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet ds(u"DSdia"_s, *s.transaction, u"INSTALACION"_s);
        // The cast turns the TIMESTAMP column into a DATE in the result, which gives the field the
        // other type and with it the other message.
        setUp(ds, {u"select ID, cast(FECHA as date) as DIA from INSTALACION"_s, QString(), u"order by id"_s},
              u"INSTALACION"_s);
        ds.open();
        db::Field &dia = ds.fieldByName(u"DIA"_s);
        QCOMPARE(int(dia.dataType), int(QMetaType::QDate));
        const QVariant before = dia.value();
        ds.edit();
        QCOMPARE(errorOf<db::DataError>([&] { dia.setAsString(u"32/13/2026"_s); }),
                 u"'32/13/2026' no es una fecha válida"_s);
        QCOMPARE(dia.value(), before);
        dia.setAsString(u"14/12/2026"_s);
        QCOMPARE(dia.value(), QVariant(QDate(2026, 12, 14)));
        // DIA is an expression of the select and not something to write back, so the edit is
        // dropped here instead of posted.
        ds.cancel();
    }

    void validateAndChangeRunAroundTheStore()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        QStringList log;
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        db::Field &calle = ds.fieldByName(u"LOCALIZA_CALLE"_s);
        const QString original = calle.asString();
        // The validate event already sees the new value through the field itself. If it throws,
        // the data set puts the previous value back and the error reaches the caller.
        calle.onValidate = [&log](db::Field &f) {
            log << u"validate "_s + f.asString();
            if (f.asString() == u"MALA")
                throw platform::Error(u"Calle no admitida"_s);
        };
        // Runs after validation has accepted the value; that is why "change MALA" is missing from
        // the expected log.
        calle.onChange = [&log](db::Field &f) { log << u"change "_s + f.asString(); };

        // Outside edit or insert nothing is stored and no event runs.
        const QString outside = errorOf<db::DataError>([&] { calle.setValue(u"FUERA"_s); });
        QVERIFY2(outside.contains(u"no está en modo de edición o inserción"_s), qPrintable(outside));
        QCOMPARE(log, QStringList());
        QCOMPARE(calle.asString(), original);

        ds.edit();
        QCOMPARE(errorOf<platform::Error>([&] { calle.setValue(u"MALA"_s); }), u"Calle no admitida"_s);
        QCOMPARE(calle.asString(), original);
        QVERIFY(!ds.modified());

        calle.setValue(u"BUENA"_s);
        calle.setValue(u"BUENA"_s); // unchanged: the change event still runs
        // Clearing goes through both events like any other store, and they see an empty text.
        calle.clear();
        QCOMPARE(log, (QStringList{"validate MALA", "validate BUENA", "change BUENA", "validate BUENA", "change BUENA",
                                   "validate ", "change "}));
        QVERIFY(calle.isNull());
        QVERIFY(ds.modified());

        // A change event that refuses also restores the previous value.
        calle.setValue(u"ANTES"_s);
        // This event runs after the value has been stored, so throwing here must undo the store:
        // the field returns to ANTES.
        calle.onChange = [](db::Field &) { throw platform::Error(u"No"_s); };
        QCOMPARE(errorOf<platform::Error>([&] { calle.setValue(u"DESPUES"_s); }), u"No"_s);
        QCOMPARE(calle.asString(), u"ANTES"_s);
    }

    void displayTextFollowsTheFormat_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The pattern is written with a comma for thousands and a point for decimals, but the
        // result follows the Spanish signs: 1234.5 with two decimals becomes "1.234,50".
        QTest::newRow("grouped, two decimals") << "POTENCIA" << QVariant(1234.5) << "#,##0.00" << "1.234,50";
        QTest::newRow("no format") << "POTENCIA" << QVariant(12.5) << "" << "12,5";
        // NULL shows as nothing whatever the format, so it cannot be taken for a real 0,00.
        QTest::newRow("NULL number") << "POTENCIA" << QVariant() << "#,##0.00" << "";
        QTest::newRow("date") << "FECHA" << QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0))) << "dd/mm/yyyy"
                              << "14/12/2026";
        QTest::newRow("NULL date") << "FECHA" << QVariant() << "dd/mm/yyyy" << "";
    }
    void displayTextFollowsTheFormat()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        ds.open();
        db::Field &field = ds.fieldByName(column);
        // The format affects display alone; the value posted below is the number or date itself.
        field.displayFormat = format;
        ds.edit();
        field.setValue(value);
        ds.post();
        QCOMPARE(field.displayText(), expected);
        QCOMPARE(field.displayTextAt(0), expected);
    }

    void lookupFieldsResolveAgainstTheLookupSetAsItIsNow()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        Query acometida(u"Qacometida"_s, *s.transaction);
        acometida.sql = {u"select * from ACOMETIDA order by DESCRIPCION"_s};
        Query municipios(u"Qmunicipios"_s, *s.transaction);
        // The list depends on a province parameter that has no value at first, so it opens empty
        // until one is set. Codes are unique only within a province, which is why the list must be
        // limited to one.
        municipios.sql = {u"select CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION"_s,
                          u"where codigo_provincia=:CODIGO_PROVINCIA and codigo_entidad_poblacion like '%0000'"_s,
                          u"order by NOMBRE_ENTIDAD_POBLACION"_s};
        EditableDataSet ds(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(ds, kInstalacionSql, u"INSTALACION"_s);
        // Ntipoacometida has no column of its own: it takes the key in ACOMETIDA_TIPO, finds it
        // among the IDs of acometida and shows that row's DESCRIPCION.
        db::Field &tipo = ds.addLookupField(u"Ntipoacometida"_s, u"Ntipoacometida"_s, u"ACOMETIDA_TIPO"_s, acometida,
                                            u"ID"_s, u"DESCRIPCION"_s, 250);
        db::Field &municipio = ds.addLookupField(u"Nmunicipio"_s, u"Nmunicipio"_s, u"LOCALIZA_CODIGO_MUNICIPIO"_s,
                                                 municipios, u"CODIGO_ENTIDAD_POBLACION"_s,
                                                 u"NOMBRE_ENTIDAD_POBLACION"_s, 250);
        ds.open();
        QVERIFY(municipios.active() && municipios.isEmpty()); // no province yet
        QCOMPARE(tipo.displayText(), u"Subterránea"_s);       // ACOMETIDA_TIPO 4
        QCOMPARE(municipio.displayText(), QString());

        // The list of one province, then of another: nothing is remembered.
        municipios.close();
        municipios.setParam(u"CODIGO_PROVINCIA"_s, u"50"_s);
        municipios.open();
        QCOMPARE(municipio.displayText(), u"Zaragoza"_s);
        // Installation 2 is in Huesca; its code means another town in Zaragoza.
        QCOMPARE(municipio.displayTextAt(1),
                 valueOf(*s.transaction, u"select NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION "
                                         "where CODIGO_PROVINCIA = '50' and CODIGO_ENTIDAD_POBLACION = '1250000'"_s)
                     .toString());
        QVERIFY(municipio.displayTextAt(1) != u"Huesca"_s);
        municipios.close();
        municipios.setParam(u"CODIGO_PROVINCIA"_s, u"22"_s);
        municipios.open();
        // The roles are now reversed: the first installation's code is not in the list for Huesca,
        // while the second one's is.
        QCOMPARE(municipio.displayText(), QString());
        QCOMPARE(municipio.displayTextAt(1), u"Huesca"_s);
        municipios.close();
        // With the lookup set closed the field shows an empty text instead of raising an error, so
        // displaying a record does not depend on the list being open.
        QCOMPARE(municipio.displayTextAt(1), QString());

        ds.edit();
        // Choosing by key writes ACOMETIDA_TIPO, and the text shown follows from it. The next step
        // goes the other way, from the text to the key.
        tipo.setLookupKey(3);
        QCOMPARE(ds.fieldByName(u"ACOMETIDA_TIPO"_s).value(), QVariant(3));
        QCOMPARE(tipo.displayText(), u"Aérea tensada desde apoyo"_s);
        tipo.setValue(u"Aérea tensada"_s); // picks that row's key
        QCOMPARE(ds.fieldByName(u"ACOMETIDA_TIPO"_s).value(), QVariant(2));
        ds.fieldByName(u"ACOMETIDA_TIPO"_s).clear();
        QCOMPARE(tipo.displayText(), QString());
        QVERIFY(tipo.isNull());
        // A text that matches no row is accepted without an error, but the key stays NULL, so
        // nothing unknown is stored.
        tipo.setValue(u"No existe"_s);
        QVERIFY(ds.fieldByName(u"ACOMETIDA_TIPO"_s).isNull());
        tipo.setValue(u"Mixta aero-subterránea"_s);
        ds.post();
        QCOMPARE(valueOf(*s.transaction, u"select ACOMETIDA_TIPO from INSTALACION where ID = 1"_s).toInt(), 6);
    }

    // --- master and detail ---------------------------------------------------------

    void aDetailFollowsItsMasterOnlyWhenTheMasterMoves()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet instalacion(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(instalacion, kInstalacionSql, u"INSTALACION"_s);
        db::DataSource source(u"Sinstalacion"_s, &instalacion);
        EditableDataSet armarios(u"DSarmarios"_s, *s.transaction, u"INSTALACION_ARMARIO"_s);
        setUp(armarios, kArmariosSql, u"INSTALACION_ARMARIO"_s);
        armarios.setMasterSource(&source);
        int opened = 0;
        // Counts how often the detail runs its statement, as each reopening calls afterOpen. This
        // shows needless reopenings that a look at the rows would miss.
        armarios.afterOpen = [&opened](DataSet &) { ++opened; };
        instalacion.afterOpen = [&armarios](DataSet &) { armarios.open(); };

        instalacion.open();
        // One opening, although the master also scrolls after it opens.
        QCOMPARE(opened, 1);
        QCOMPARE(keysOf(armarios), (QList<int>{1, 2, 3}));

        instalacion.next();
        QCOMPARE(opened, 2);
        QCOMPARE(keysOf(armarios), (QList<int>{4, 5}));

        // Posting, cancelling or refreshing the master keeps its details.
        instalacion.edit();
        instalacion.fieldByName(u"POTENCIA"_s).setValue(80.0);
        instalacion.post();
        instalacion.edit();
        instalacion.fieldByName(u"POTENCIA"_s).setValue(90.0);
        instalacion.cancel();
        instalacion.refreshRecord();
        instalacion.first(); // moves away and back
        instalacion.next();
        // Two openings so far, and first and next each add one, which makes 4. Post, cancel and
        // refresh of the master therefore added none, and a user's place in the details survives
        // them.
        QCOMPARE(opened, 4);
        const int afterMoves = opened;
        instalacion.edit();
        instalacion.post();
        QCOMPARE(opened, afterMoves);
        QCOMPARE(keysOf(armarios), (QList<int>{4, 5}));

        // A master record begun has no details yet; dropped, its details return.
        instalacion.insert();
        // The new master key has no cabinets, so the detail reopens and is empty but active, ready
        // for an insert.
        QCOMPARE(opened, afterMoves + 1);
        QVERIFY(armarios.active() && armarios.isEmpty());
        instalacion.cancel();
        QCOMPARE(keysOf(armarios), (QList<int>{4, 5}));

        // A detail begun under a master takes the master's key where its rules
        // put it, and is listed under it.
        armarios.insert();
        // The link filters the details but does not fill in their master key, so the test sets it,
        // as a rule in the application would.
        armarios.fieldByName(u"INSTALACION"_s).setValue(instalacion.fieldByName(u"ID"_s).value());
        armarios.fieldByName(u"N_COLUMNAS"_s).setValue(3);
        armarios.post();
        // Cabinets 4 and 5 plus the new one make 3.
        QCOMPARE(countOf(*s.transaction, u"select count(*) from INSTALACION_ARMARIO where INSTALACION = 2"_s), 3);
    }

    void aDetailSettlesItsEditBeforeTheMasterMoves_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void aDetailSettlesItsEditBeforeTheMasterMoves()
    {
        QFETCH(bool, refused);
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet instalacion(u"DSinstalacion"_s, *s.transaction, u"INSTALACION"_s);
        setUp(instalacion, kInstalacionSql, u"INSTALACION"_s);
        db::DataSource source(u"Sinstalacion"_s, &instalacion);
        EditableDataSet armarios(u"DSarmarios"_s, *s.transaction, u"INSTALACION_ARMARIO"_s);
        setUp(armarios, kArmariosSql, u"INSTALACION_ARMARIO"_s);
        armarios.setMasterSource(&source);
        // Stands for a rule that refuses the cabinet, so that the post forced by the master's move
        // fails.
        if (refused)
            armarios.beforePost = [](DataSet &) { throw platform::Error(u"Armario no válido"_s); };
        instalacion.open();
        // Installation 2 is current when the detail opens, so its list holds cabinets 4 and 5 and
        // the edit below is on cabinet 4.
        instalacion.moveTo(1);
        armarios.open();
        armarios.edit();
        armarios.fieldByName(u"N_CELDAS"_s).setValue(12);

        if (refused) {
            // The detail is posted before the master leaves its record. As the post fails, the
            // move does not happen: both sets stay where they were, the 12 typed is kept for
            // correction, and the table still holds 6.
            QCOMPARE(errorOf<platform::Error>([&] { instalacion.next(); }), u"Armario no válido"_s);
            QCOMPARE(currentId(instalacion), 2);
            QCOMPARE(armarios.state(), DataSetState::Edit);
            QCOMPARE(armarios.fieldByName(u"N_CELDAS"_s).value(), QVariant(12));
            QCOMPARE(keysOf(armarios), (QList<int>{4, 5}));
            QCOMPARE(valueOf(*s.transaction, u"select N_CELDAS from INSTALACION_ARMARIO where ID = 4"_s).toInt(), 6);
        } else {
            // The edit is written to cabinet 4 first, and only then does the detail reopen for
            // installation 3 with cabinets 6 and 7.
            instalacion.next();
            QCOMPARE(currentId(instalacion), 3);
            QCOMPARE(armarios.state(), DataSetState::Browse);
            QCOMPARE(keysOf(armarios), (QList<int>{6, 7}));
            QCOMPARE(valueOf(*s.transaction, u"select N_CELDAS from INSTALACION_ARMARIO where ID = 4"_s).toInt(), 12);
        }
    }

    void aDetailParameterTakesTheMastersEditedValue()
    {
        TestDatabase database(Contents::Demo);
        Session s(database.path());
        EditableDataSet armarios(u"DSarmarios"_s, *s.transaction, u"INSTALACION_ARMARIO"_s);
        setUp(armarios, {u"select * from INSTALACION_ARMARIO"_s, u"order by ID"_s}, u"INSTALACION_ARMARIO"_s);
        db::DataSource source(u"Sarmarios"_s, &armarios);
        Query armcol(u"Qarmcol"_s, *s.transaction);
        // The three parameters are matched by name with fields of the current cabinet. The query
        // counts other cabinets of the same installation in the same column, and the last
        // condition keeps the cabinet from counting itself.
        armcol.sql = {u"select count(*) from INSTALACION_ARMARIO"_s, u"where INSTALACION=:INSTALACION"_s,
                      u"and N_COLUMNAS=:N_COLUMNAS"_s, u"and ID<>:ID"_s};
        armcol.setMasterSource(&source);
        armarios.open();
        QVERIFY(armarios.locate(u"ID"_s, 4)); // installation 2, column 1; cabinet 5 has column 2
        // Closes after each count, as the parameters are taken from the master when the query
        // opens; left open, it would go on giving the first answer.
        const auto clashes = [&armcol] {
            armcol.open();
            const int count = armcol.fieldByName(u"COUNT"_s).asInteger();
            armcol.close();
            return count;
        };
        QCOMPARE(clashes(), 0);

        armarios.edit();
        // Not yet posted, but the query must see it. Moving cabinet 4 to column 2 meets cabinet 5
        // and gives 1, while column 3 below is free and gives 0. This allows the clash to be found
        // before the record is written.
        armarios.fieldByName(u"N_COLUMNAS"_s).setValue(2);
        QCOMPARE(clashes(), 1);
        armarios.fieldByName(u"N_COLUMNAS"_s).setValue(3);
        QCOMPARE(clashes(), 0);
        armarios.fieldByName(u"N_COLUMNAS"_s).clear(); // NULL matches nothing
        QCOMPARE(clashes(), 0);
    }
};

// The tests need no windows, so a core application is enough and they can run on a machine without
// a display.
QTEST_GUILESS_MAIN(DataSetTest)
#include "tst_dataset.moc"
