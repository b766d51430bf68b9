// Data sets read by key: a window of rows around the current one. The proof
// is a twin read through one cursor: the same moves, edits, inserts and
// deletes on two copies of one database must leave both on the same record,
// with the same bof, eof and ends, having told their handlers and controls
// the same things, while the window stays small.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/EditableDataSet.h"
#include "platform/db/KeyWindow.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ManyInstallations.h"
#include "tests/support/NotificationLog.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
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

// The search list's query: a few columns of the installations under a
// filter line, read by key and counted.
struct CountedList {
    explicit CountedList(db::Transaction &transaction, const QString &filter = {})
        : query(u"Qlist"_s, transaction)
    {
        query.sql = QStringList{u"select ID, EXPEDIENTE, ENVIADO from INSTALACION"_s, filter, u"order by ID"_s};
        query.windowKey = u"ID"_s;
        query.countRows = true;
    }
    int id() const { return query.fieldByName(u"ID"_s).asInteger(); }
    db::Query query;
};

QList<int> keysWhere(db::Transaction &transaction, const QString &condition)
{
    db::Statement keys(transaction);
    keys.prepare(u"select ID from INSTALACION where "_s + condition + u" order by ID"_s);
    keys.execute();
    QList<int> result;
    while (keys.fetch())
        result << keys.value(0).toInt();
    return result;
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

    void statementsCountAndMatch_data()
    {
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("match");
        QTest::newRow("all") << QStringList{u"select ID, EXPEDIENTE from INSTALACION"_s, QString(), u"order by ID"_s}
                             << u"select count(*), min(ID), max(ID) from INSTALACION"_s
                             << u"select ID from INSTALACION\nwhere EXPEDIENTE = :MATCH_VALUE\norder by ID\nrows 1"_s;
        // The filter stays whole inside its parentheses.
        QTest::newRow("filtered")
            << QStringList{u"select ID,\n EXPEDIENTE from INSTALACION"_s, u"Where  fecha>='01/31/2026' or enviado='S'"_s,
                           u"order by ID"_s}
            << u"select count(*), min(ID), max(ID) from INSTALACION\nwhere (fecha>='01/31/2026' or enviado='S')"_s
            << u"select ID from INSTALACION\nwhere (fecha>='01/31/2026' or enviado='S') and EXPEDIENTE = :MATCH_VALUE\n"
               u"order by ID\nrows 1"_s;
        // A column list the count cannot replace safely, and a shape not read by key.
        QTest::newRow("expression") << QStringList{u"select ID, (select 1 from RDB$DATABASE) as X from INSTALACION"_s,
                                                   QString(), u"order by ID"_s}
                                    << QString() << QString();
        QTest::newRow("another order") << QStringList{u"select ID from INSTALACION"_s, u"order by FECHA"_s} << QString()
                                       << QString();
    }
    void statementsCountAndMatch()
    {
        QFETCH(QStringList, select);
        QFETCH(QString, count);
        QFETCH(QString, match);
        QCOMPARE(db::countStatement(select, u"ID"_s), count);
        QCOMPARE(db::matchStatement(select, u"ID"_s, u"EXPEDIENTE"_s), match);
    }

    // The count arrives after the opening, on its own attachment, for the
    // filter of that opening; a count overtaken by another opening (or by a
    // close) is never told.
    void theCountFollowsTheOpening()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        Session session(database.path());
        fill(*session.transaction);
        db::executeSql(*session.transaction, u"update INSTALACION set ENVIADO = 'S' where mod(ID, 3) = 0"_s);
        session.transaction->commitRetaining();
        const QList<int> all = storedKeys(*session.transaction);
        const QList<int> sent = keysWhere(*session.transaction, u"ENVIADO = 'S'"_s);

        CountedList list(*session.transaction);
        QSignalSpy told(&list.query, &DataSet::rowSpanChanged);
        list.query.open();
        QVERIFY(list.query.readsByKey());
        QVERIFY(list.query.recordCount() <= DataSet::kWindowRows);
        QVERIFY(told.wait(10000));
        db::RowSpan span = list.query.rowSpan();
        QCOMPARE(span.count, all.size());
        QCOMPARE(span.lowKey.toInt(), all.first());
        QCOMPARE(span.highKey.toInt(), all.last());

        // Reopened under another filter twice at once: only the last is told.
        list.query.close();
        list.query.open();
        list.query.close();
        list.query.sql[1] = u"where ENVIADO = 'S'"_s;
        list.query.open();
        told.clear();
        QVERIFY(told.wait(10000));
        QTest::qWait(100);
        QCOMPARE(told.size(), 1);
        span = list.query.rowSpan();
        QCOMPARE(span.count, sent.size());
        QCOMPARE(span.highKey.toInt(), sent.last());

        // Closed while counting: nothing told, nothing known.
        list.query.close();
        list.query.open();
        list.query.close();
        told.clear();
        QTest::qWait(300);
        QCOMPARE(told.size(), 0);
        QVERIFY(!list.query.rowSpan().known());
    }

    // A jump by another column reads the key it finds and the rows around
    // it, under the filter; a jump to a place in the list stands on the
    // first key from there.
    void jumpsReadByKey()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        Session session(database.path());
        fill(*session.transaction);
        db::executeSql(*session.transaction, u"update INSTALACION set EXPEDIENTE = 'E' || ID"_s);
        db::executeSql(*session.transaction, u"update INSTALACION set ENVIADO = 'S' where mod(ID, 3) = 0"_s);
        session.transaction->commitRetaining();
        const QList<int> keys = storedKeys(*session.transaction);
        const QList<int> unsent = keysWhere(*session.transaction, u"ENVIADO = 'N'"_s);

        CountedList list(*session.transaction, u"where ENVIADO = 'N'"_s);
        list.query.open();
        const int far = unsent[unsent.size() * 2 / 3];
        QVERIFY(list.query.locate(u"EXPEDIENTE"_s, u"E%1"_s.arg(far)));
        QCOMPARE(list.id(), far);
        QVERIFY(list.query.recordCount() <= DataSet::kWindowCapacity);
        // One the filter hides, and one nobody has: no move.
        const int hidden = *std::find_if(keys.begin(), keys.end(), [far](int k) { return k > far && k % 3 == 0; });
        QVERIFY(!list.query.locate(u"EXPEDIENTE"_s, u"E%1"_s.arg(hidden)));
        QVERIFY(!list.query.locate(u"EXPEDIENTE"_s, u"NADIE"_s));
        QCOMPARE(list.id(), far);

        // A deleted key (every seventh) stands on the next one listed.
        const int gap = 7 * (unsent[unsent.size() / 3] / 7 + 1);
        list.query.locateNearest(gap);
        QCOMPARE(list.id(), *std::lower_bound(unsent.begin(), unsent.end(), gap));
        list.query.next();
        list.query.prior();
        QCOMPARE(list.id(), *std::lower_bound(unsent.begin(), unsent.end(), gap));
        list.query.locateNearest(keys.last() + 100);
        QCOMPARE(list.id(), unsent.last());
        QVERIFY(list.query.onLastRecord());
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
            // The last row held (Last, read by key, asks the server again).
            o.set.moveTo(o.set.recordCount() - 1);
            try {
                o.set.edit();
            } catch (const platform::Error &e) {
                o.log << e.message();
            }
        }));
        // Last reads the end of the list from the server: it reaches the last
        // record stored, where the cursor still holds the deleted ones it read.
        twins.byKey.set.last();
        QCOMPARE(twins.byKey.set.fieldByName(u"ID"_s).asInteger(), keys[keys.size() - 80]);
        QVERIFY(twins.byKey.set.eof() && twins.byKey.set.onLastRecord());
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

        // The count's own attachment logs in as the session did.
        CountedList list(*session.transaction);
        list.query.open();
        QCOMPARE(list.query.waitForRowSpan().count, keys.size());
    }
};

QTEST_GUILESS_MAIN(DataSetWindowTest)
#include "tst_dataset_window.moc"
