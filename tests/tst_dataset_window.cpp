// Data sets read by key: a window of rows around the current one. The proof
// is a twin read through one cursor: the same moves, edits, inserts and
// deletes on two copies of one database must leave both on the same record,
// with the same bof, eof and ends, having told their handlers and controls
// the same things, while the window stays small.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/KeyWindow.h"
#include "platform/db/Statement.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ManyInstallations.h"
#include "tests/support/NotificationLog.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using db::DataSet;
using db::EditableDataSet;
using db::WindowRead;
using testing::Session;
using testing::TestDatabase;

Q_DECLARE_METATYPE(WindowRead)

namespace {

const QStringList kInstalacionSql{u"select * from INSTALACION"_s, QString(), u"order by id"_s};

// Enough installations for the window to move several times over them.
constexpr int kCopies = 400;

void fill(db::Transaction &transaction) { testing::addInstallations(transaction, kCopies); }

QList<int> storedKeys(db::Transaction &transaction) { return testing::installationKeys(transaction); }

// One data set over the installations with everything it tells recorded:
// its handlers' events, and what a control hears (the window's own layout
// changes aside: a field control ignores them).
struct Observed {
    Observed(db::Transaction &transaction, bool byKey)
        : set(u"DSinstalacion"_s, transaction, u"INSTALACION"_s)
    {
        set.sql = kInstalacionSql;
        set.generatorName = u"INSTALACION"_s;
        if (byKey)
            set.windowKey = u"ID"_s;
        const auto named = [this](const char *name) {
            return [this, name](DataSet &) { log << QString::fromLatin1(name); };
        };
        set.beforeInsert = named("beforeInsert");
        set.onNewRecord = named("onNewRecord");
        set.afterInsert = named("afterInsert");
        set.beforeEdit = named("beforeEdit");
        set.beforePost = named("beforePost");
        set.afterPost = named("afterPost");
        set.beforeDelete = named("beforeDelete");
        set.afterDelete = named("afterDelete");
        set.afterCancel = named("afterCancel");
        set.afterOpen = named("afterOpen");
        set.afterScroll = [this](DataSet &ds) { log << u"afterScroll "_s + ds.fieldByName(u"ID"_s).asString(); };
        source.setDataSet(&set);
        control.setSource(&source);
    }

    // Where the data set stands and what it told since the last look.
    QString look()
    {
        QStringList heard = control.events;
        heard.removeAll(u"LayoutChanged"_s);
        const QString text =
            u"ID=%1 state=%2 bof=%3 eof=%4 first=%5 last=%6 empty=%7 | %8 | %9"_s.arg(
                set.active() ? set.fieldByName(u"ID"_s).asString() : QString(), db::stateName(set.state()))
                .arg(set.bof())
                .arg(set.eof())
                .arg(set.onFirstRecord())
                .arg(set.onLastRecord())
                .arg(set.isEmpty())
                .arg(log.join(u", "_s), heard.join(u", "_s));
        log.clear();
        control.events.clear();
        return text;
    }

    EditableDataSet set;
    db::DataSource source{u"Sinstalacion"_s, nullptr};
    testing::NotificationLog control;
    QStringList log;
};

// Two copies of one filled database, one data set on each: through one
// cursor and by key.
struct Twins {
    Twins()
        : cursorSession(cursorDatabase.path()), keySession(keyDatabase.path()),
          cursor(*cursorSession.transaction, false), byKey(*keySession.transaction, true)
    {
        fill(*cursorSession.transaction);
        fill(*keySession.transaction);
        keys = storedKeys(*keySession.transaction);
    }

    TestDatabase cursorDatabase{TestDatabase::Contents::Demo};
    TestDatabase keyDatabase{TestDatabase::Contents::Demo};
    Session cursorSession, keySession;
    Observed cursor, byKey;
    QList<int> keys;
};

// Runs one step on both and compares what each shows; the window must stay
// within its bounds whatever the step.
bool same(Observed &cursor, Observed &byKey, const QString &step, const std::function<void(Observed &)> &action)
{
    action(cursor);
    action(byKey);
    const QString expected = cursor.look();
    const QString actual = byKey.look();
    if (actual != expected) {
        qWarning("after %s:\n  cursor: %s\n  by key: %s", qPrintable(step), qPrintable(expected), qPrintable(actual));
        return false;
    }
    if (byKey.set.recordCount() > DataSet::kWindowCapacity + DataSet::kWindowRows) {
        qWarning("after %s: %d rows held", qPrintable(step), byKey.set.recordCount());
        return false;
    }
    return true;
}

bool same(Twins &twins, const QString &step, const std::function<void(Observed &)> &action)
{
    return same(twins.cursor, twins.byKey, step, action);
}

bool repeat(Twins &twins, const QString &step, int times, const std::function<void(Observed &)> &action)
{
    for (int i = 0; i < times; ++i) {
        if (!same(twins, step + u" #"_s + QString::number(i + 1), action))
            return false;
    }
    return true;
}

void setNote(Observed &o, const QString &note) { o.set.fieldByName(u"SOLICITANTE_NOTA"_s).setValue(note); }

} // namespace

class DataSetWindowTest : public QObject {
    Q_OBJECT

private slots:
    void statementsReadAWindowNextToAKey_data()
    {
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<WindowRead>("read");
        QTest::addColumn<QString>("expected");
        const QStringList all{u"select * from INSTALACION"_s, QString(), u"order by id"_s};
        const QStringList one{u"select * from INSTALACION"_s, u"where id=5"_s, u"order by id"_s};
        const QStringList lines{u"select * from INSTALACION"_s, u"where ENVIADO = 'N'"_s, u"   or FECHA is null"_s,
                                u"ORDER BY  ID"_s};
        QTest::newRow("first") << all << WindowRead::First << u"select * from INSTALACION\norder by id\nrows 64"_s;
        QTest::newRow("last") << all << WindowRead::Last << u"select * from INSTALACION\norder by id desc\nrows 64"_s;
        QTest::newRow("after") << all << WindowRead::After
                               << u"select * from INSTALACION\nwhere id > :WINDOW_KEY\norder by id\nrows 64"_s;
        QTest::newRow("from") << all << WindowRead::From
                              << u"select * from INSTALACION\nwhere id >= :WINDOW_KEY\norder by id\nrows 64"_s;
        QTest::newRow("before") << all << WindowRead::Before
                                << u"select * from INSTALACION\nwhere id < :WINDOW_KEY\norder by id desc\nrows 64"_s;
        QTest::newRow("filter kept") << one << WindowRead::Last
                                     << u"select * from INSTALACION\nwhere (id=5)\norder by id desc\nrows 64"_s;
        // An "or" must not swallow the key's condition.
        QTest::newRow("filter over lines")
            << lines << WindowRead::Before
            << u"select * from INSTALACION\nwhere (ENVIADO = 'N'\n   or FECHA is null) and id < :WINDOW_KEY\n"
               u"order by id desc\nrows 64"_s;
        QTest::newRow("another order") << QStringList{u"select * from GESTORES"_s, u"order by Nombre"_s}
                                       << WindowRead::First << QString();
        QTest::newRow("order by two columns")
            << QStringList{u"select * from INSTALACION_ARMARIO"_s, u"where INSTALACION=:ID"_s, u"order by N_COLUMNAS,ID"_s}
            << WindowRead::After << QString();
        QTest::newRow("filter inside the select")
            << QStringList{u"select * from INSTALACION where ENVIADO = 'N'"_s, u"order by id"_s} << WindowRead::After
            << QString();
        QTest::newRow("grouping") << QStringList{u"select INSTALADOR as id from INSTALACION"_s,
                                                 u"where ENVIADO = 'N' group by INSTALADOR"_s, u"order by id"_s}
                                  << WindowRead::First << QString();
        QTest::newRow("no order") << QStringList{u"select * from INSTALACION"_s} << WindowRead::First << QString();
    }
    void statementsReadAWindowNextToAKey()
    {
        QFETCH(QStringList, select);
        QFETCH(WindowRead, read);
        QFETCH(QString, expected);
        QCOMPARE(db::windowStatement(select, u"id"_s, read, 64), expected);
    }

    void movesShowWhatACursorShows()
    {
        Twins twins;
        QVERIFY(twins.keys.size() > 3 * DataSet::kWindowCapacity / 2);
        QVERIFY(same(twins, u"open"_s, [](Observed &o) { o.set.open(); }));
        QVERIFY(twins.byKey.set.readsByKey());
        QVERIFY(!twins.cursor.set.readsByKey());

        QVERIFY(same(twins, u"last"_s, [](Observed &o) { o.set.last(); }));
        // Read where it is: not every row on the way.
        QVERIFY(twins.byKey.set.recordCount() <= 2 * DataSet::kWindowRows);
        QVERIFY(same(twins, u"next past the last"_s, [](Observed &o) { o.set.next(); }));
        QVERIFY(repeat(twins, u"prior"_s, 170, [](Observed &o) { o.set.prior(); }));
        QVERIFY(repeat(twins, u"next"_s, 45, [](Observed &o) { o.set.next(); }));
        QVERIFY(same(twins, u"first"_s, [](Observed &o) { o.set.first(); }));
        QVERIFY(same(twins, u"prior before the first"_s, [](Observed &o) { o.set.prior(); }));
        QVERIFY(repeat(twins, u"next"_s, twins.keys.size() + 1, [](Observed &o) { o.set.next(); }));
        QVERIFY(repeat(twins, u"prior"_s, twins.keys.size() + 1, [](Observed &o) { o.set.prior(); }));
        QVERIFY(same(twins, u"last"_s, [](Observed &o) { o.set.last(); }));
        QVERIFY(same(twins, u"first"_s, [](Observed &o) { o.set.first(); }));
        QVERIFY(same(twins, u"moveTo"_s, [](Observed &o) { o.set.moveTo(40); }));
    }

    void locateReadsAroundTheKey()
    {
        Twins twins;
        const QList<int> &keys = twins.keys;
        QVERIFY(same(twins, u"open and last"_s, [](Observed &o) {
            o.set.open();
            o.set.last();
        }));
        bool foundCursor = false, foundByKey = false;
        const auto locate = [&](const QVariant &key) {
            return [&foundCursor, &foundByKey, key](Observed &o) {
                (o.set.readsByKey() ? foundByKey : foundCursor) = o.set.locate(u"ID"_s, key);
            };
        };
        // Far from the window, both ends, next to the ends, and back.
        for (const int key : {keys[keys.size() / 3], keys.first(), keys[1], keys.last(), keys[keys.size() - 2],
                              keys[keys.size() / 2]}) {
            QVERIFY(same(twins, u"locate "_s + QString::number(key), locate(key)));
            QVERIFY(foundCursor && foundByKey);
            QVERIFY(repeat(twins, u"prior after locate"_s, 3, [](Observed &o) { o.set.prior(); }));
            QVERIFY(repeat(twins, u"next after locate"_s, 5, [](Observed &o) { o.set.next(); }));
        }
        // A key as text finds the same record; deleted, beyond the ends or
        // NULL finds nothing and leaves the record where it was.
        QVERIFY(same(twins, u"locate by text"_s, locate(QString::number(keys[100]))));
        QVERIFY(foundCursor && foundByKey);
        for (const QVariant &missing : {QVariant(14), QVariant(0), QVariant(keys.last() + 1), QVariant()}) {
            QVERIFY(same(twins, u"locate missing "_s + missing.toString(), locate(missing)));
            QVERIFY(!foundCursor && !foundByKey);
        }
        QCOMPARE(twins.byKey.set.fieldByName(u"ID"_s).asInteger(), keys[100]);

        // Any other field: the first record holding the value, in key order.
        const QString expediente = u"COPIA "_s + QString::number(keys[250]);
        QVERIFY(same(twins, u"locate by expediente"_s, [&](Observed &o) {
            (o.set.readsByKey() ? foundByKey : foundCursor) = o.set.locate(u"EXPEDIENTE"_s, expediente);
        }));
        QVERIFY(foundCursor && foundByKey);
        QCOMPARE(twins.byKey.set.fieldByName(u"ID"_s).asInteger(), keys[250]);
        QVERIFY(same(twins, u"prior after it"_s, [](Observed &o) { o.set.prior(); }));
        QVERIFY(same(twins, u"locate by a missing expediente"_s, [&](Observed &o) {
            (o.set.readsByKey() ? foundByKey : foundCursor) = o.set.locate(u"EXPEDIENTE"_s, u"NO EXISTE"_s);
        }));
        QVERIFY(!foundCursor && !foundByKey);
        QVERIFY(repeat(twins, u"next after it"_s, 3, [](Observed &o) { o.set.next(); }));

        // A lookup by key does not move, held or not.
        for (const int key : {keys[5], keys[200], 14}) {
            QCOMPARE(twins.byKey.set.lookup(u"ID"_s, key, u"EXPEDIENTE"_s),
                     twins.cursor.set.lookup(u"ID"_s, key, u"EXPEDIENTE"_s));
        }
        QVERIFY(same(twins, u"after the lookups"_s, [](Observed &) {}));
    }

    void editsInsertsAndDeletesInTheMiddle()
    {
        Twins twins;
        const QList<int> &keys = twins.keys;
        QVERIFY(same(twins, u"open, last, locate"_s, [&](Observed &o) {
            o.set.open();
            o.set.last();
            o.set.locate(u"ID"_s, keys[150]);
        }));

        // An edit, posted and then read again.
        QVERIFY(same(twins, u"edit and post"_s, [](Observed &o) {
            o.set.edit();
            setNote(o, u"REVISADA"_s);
            o.set.post();
        }));
        QVERIFY(same(twins, u"refresh"_s, [](Observed &o) { o.set.refreshRecord(); }));

        // An insert in the middle stays where it was begun, posted or left.
        QVERIFY(same(twins, u"insert and cancel"_s, [](Observed &o) {
            o.set.insert();
            o.set.cancel();
        }));
        QVERIFY(same(twins, u"insert"_s, [](Observed &o) { o.set.insert(); }));
        QVERIFY(same(twins, u"fill and post"_s, [](Observed &o) {
            o.set.fieldByName(u"EXPEDIENTE"_s).setValue(u"2612140001"_s);
            o.set.fieldByName(u"ENVIADO"_s).setValue(u"N"_s);
            o.set.post();
        }));
        QVERIFY(repeat(twins, u"prior around the new one"_s, 3, [](Observed &o) { o.set.prior(); }));
        QVERIFY(repeat(twins, u"next around the new one"_s, 6, [](Observed &o) { o.set.next(); }));
        QVERIFY(repeat(twins, u"prior back over it"_s, 4, [](Observed &o) { o.set.prior(); }));
        QVERIFY(same(twins, u"insert left untouched by a move"_s, [](Observed &o) {
            o.set.insert();
            o.set.next();
        }));

        // Deletes: in the middle, several in a row, the last and the first.
        QVERIFY(repeat(twins, u"delete in the middle"_s, 5, [](Observed &o) { o.set.deleteRecord(); }));
        QVERIFY(repeat(twins, u"prior after deleting"_s, 2, [](Observed &o) { o.set.prior(); }));
        QVERIFY(same(twins, u"last and delete"_s, [](Observed &o) {
            o.set.last();
            o.set.deleteRecord();
        }));
        QVERIFY(repeat(twins, u"delete from the end"_s, 3, [](Observed &o) { o.set.deleteRecord(); }));
        QVERIFY(same(twins, u"first and delete"_s, [](Observed &o) {
            o.set.first();
            o.set.deleteRecord();
        }));
        QVERIFY(repeat(twins, u"next after the first went"_s, 80, [](Observed &o) { o.set.next(); }));
        QVERIFY(repeat(twins, u"delete further on"_s, 70, [](Observed &o) { o.set.deleteRecord(); }));
        QVERIFY(repeat(twins, u"prior to the first"_s, 100, [](Observed &o) { o.set.prior(); }));

        // Both databases hold the same rows afterwards.
        QCOMPARE(storedKeys(*twins.keySession.transaction), storedKeys(*twins.cursorSession.transaction));
    }

    void aRecordGoneElsewhereLeavesTheWindow()
    {
        Twins twins;
        const QList<int> &keys = twins.keys;
        QVERIFY(same(twins, u"open, last"_s, [](Observed &o) {
            o.set.open();
            o.set.last();
        }));
        // Every record of the window deleted by "another workstation" (a
        // statement of the same transaction), then found gone on refresh.
        for (Session *session : {&twins.cursorSession, &twins.keySession})
            db::executeSql(*session->transaction, u"delete from INSTALACION where ID > %1"_s.arg(keys[keys.size() - 80]));
        QVERIFY(repeat(twins, u"refresh a deleted record"_s, 3, [](Observed &o) { o.set.refreshRecord(); }));
        QVERIFY(repeat(twins, u"prior"_s, 3, [](Observed &o) { o.set.prior(); }));
        QVERIFY(same(twins, u"edit a deleted one"_s, [](Observed &o) {
            o.set.last();
            try {
                o.set.edit();
            } catch (const platform::Error &e) {
                o.log << e.message();
            }
        }));
        QVERIFY(same(twins, u"last"_s, [](Observed &o) { o.set.last(); }));
    }

    void anEmptyTableReadByKey()
    {
        TestDatabase database(TestDatabase::Contents::Catalogues);
        Session session(database.path());
        Observed o(*session.transaction, true);
        o.set.open();
        QVERIFY(o.set.readsByKey());
        o.set.last();
        QVERIFY(o.set.isEmpty() && o.set.onFirstRecord() && o.set.onLastRecord() && o.set.bof() && o.set.eof());
        o.set.insert();
        o.set.fieldByName(u"EXPEDIENTE"_s).setValue(u"2612140002"_s);
        o.set.fieldByName(u"ENVIADO"_s).setValue(u"N"_s);
        o.set.post();
        o.set.first();
        o.set.last();
        QCOMPARE(o.set.recordCount(), 1);
        QVERIFY(o.set.onFirstRecord() && o.set.onLastRecord());
        o.set.deleteRecord();
        QVERIFY(o.set.isEmpty());
    }

    // The data module stands on the last installation having read only the
    // rows around it, with its details.
    void theProgramReadsItsInstallationsByKey()
    {
        testing::DatosFixture fixture;
        QVERIFY(fixture.started);
        TDatos &datos = *fixture.datos;
        fill(datos.IBTrans);
        datos.DSinstalacion.close();
        datos.DSinstalacion.open();
        datos.DSinstalacion.last();
        QVERIFY(datos.DSinstalacion.readsByKey());
        const QList<int> keys = storedKeys(datos.IBTrans);
        QCOMPARE(datos.DSinstalacion.fieldByName(u"ID"_s).asInteger(), keys.last());
        QVERIFY(datos.DSinstalacion.recordCount() <= 2 * DataSet::kWindowRows);
        QVERIFY(datos.DSinstalacion.onLastRecord() && !datos.DSinstalacion.onFirstRecord());
        // A copy of the first demo installation: its two cabinets came along.
        QCOMPARE(datos.DSarmarios.recordCount(),
                 db::selectValue(datos.IBTrans, u"select count(*) from INSTALACION_ARMARIO where INSTALACION = %1"_s
                                                    .arg(keys.last()))
                     .toInt());
        QVERIFY(datos.DSarmarios.recordCount() > 0);
    }

    void readingByKeyWorksThroughTheServer()
    {
        const QString password = testing::DatosFixture::serverPassword();
        if (password.isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
        TestDatabase database(TestDatabase::Contents::Demo);
        {
            Session filler(database.path());
            fill(*filler.transaction);
            filler.transaction->commit();
        }
        Session session(u"localhost:"_s + database.path(), u"SYSDBA"_s, password);
        // Read-only moves: both data sets on one database.
        Observed cursor(*session.transaction, false), byKey(*session.transaction, true);
        const QList<int> keys = storedKeys(*session.transaction);
        const auto step = [&](const QString &name, const std::function<void(Observed &)> &action) {
            return same(cursor, byKey, name, action);
        };
        QVERIFY(step(u"open and last"_s, [](Observed &o) {
            o.set.open();
            o.set.last();
        }));
        QVERIFY(byKey.set.readsByKey());
        for (int i = 0; i < 130; ++i)
            QVERIFY(step(u"prior"_s, [](Observed &o) { o.set.prior(); }));
        QVERIFY(step(u"locate"_s, [&](Observed &o) { o.set.locate(u"ID"_s, keys[20]); }));
        for (int i = 0; i < 25; ++i)
            QVERIFY(step(u"prior to the first"_s, [](Observed &o) { o.set.prior(); }));
    }
};

QTEST_GUILESS_MAIN(DataSetWindowTest)
#include "tst_dataset_window.moc"
