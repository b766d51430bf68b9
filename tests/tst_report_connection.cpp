// Report data connections over real data sets: a run reads every row from
// the first and leaves the data set as it found it, without its controls
// hearing of the walk. A connection that reads a cursor of its own holds a
// window of rows however many it lists.
#include "platform/Error.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/DataConnection.h"
#include "tests/support/NotificationLog.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;
using db::DataEvent;

namespace {

using testing::NotificationLog;

// Population entities: thousands of rows, so the walk fetches beyond what
// opening reads.
const QStringList kEntitiesSql{u"select CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION"_s,
                               u"where CODIGO_PROVINCIA = '22'"_s, u"order by CODIGO_ENTIDAD_POBLACION"_s};

} // namespace

class TestReportConnection : public QObject {
    Q_OBJECT

    testing::TestDatabase database_;
    std::unique_ptr<testing::Session> session_;
    int expectedRows_ = 0;

    // Reads every row through a walk; returns the codes read. Only opening
    // a closed data set runs its events (after scroll among them): reading
    // runs none.
    QStringList walkAll(report::DataConnection &connection, NotificationLog &log, int &scrolls, int openingScrolls)
    {
        QStringList codes;
        report::ConnectionWalk walk(connection);
        const db::Field &code = walk.field(u"CODIGO_ENTIDAD_POBLACION"_s);
        for (int row = 0; walk.hasRow(row); ++row)
            codes << walk.text(code, row, {});
        [&] { QVERIFY2(log.events.isEmpty(), qPrintable(log.events.join(u", "_s))); }();
        [&] { QCOMPARE(scrolls, openingScrolls); }();
        return codes;
    }

private slots:
    void initTestCase()
    {
        session_ = std::make_unique<testing::Session>(database_.path());
        db::Query count(u"count"_s, *session_->transaction);
        count.sql = {u"select count(*) from SIGDAT_ENTIDAD_POBLACION where CODIGO_PROVINCIA = '22'"_s};
        count.open();
        expectedRows_ = count.fields().front()->asInteger();
        QVERIFY2(expectedRows_ > 300, "the walk is to fetch beyond the rows read on opening");
    }

    void closedStaysClosed()
    {
        db::Query query(u"Qentidades"_s, *session_->transaction);
        query.sql = kEntitiesSql;
        db::DataSource source(u"Sentidades"_s, &query);
        NotificationLog log;
        log.setSource(&source);
        int scrolls = 0;
        query.afterScroll = [&scrolls](db::DataSet &) { ++scrolls; };
        report::DataConnection connection(u"RVentidades"_s, &query);

        const QStringList codes = walkAll(connection, log, scrolls, 1);
        QCOMPARE(codes.size(), expectedRows_);
        QVERIFY(std::is_sorted(codes.begin(), codes.end()));
        QVERIFY(!query.active());
        // Opened and closed again: told once that it is closed, nothing more.
        QCOMPARE(log.events, QStringList{u"ActiveChanged"_s});
        QCOMPARE(query.sql, kEntitiesSql);
    }

    void openStaysOnItsRowUnderItsFilter()
    {
        db::Query query(u"Qentidades"_s, *session_->transaction);
        query.sql = kEntitiesSql;
        query.open();
        query.moveTo(5);
        const QString current = query.fieldByName(u"CODIGO_ENTIDAD_POBLACION"_s).asString();
        const int fetchedBefore = query.recordCount();
        QVERIFY(fetchedBefore < expectedRows_);

        db::DataSource source(u"Sentidades"_s, &query);
        NotificationLog log;
        log.setSource(&source);
        int scrolls = 0;
        query.afterScroll = [&scrolls](db::DataSet &) { ++scrolls; };
        report::DataConnection connection(u"RVentidades"_s, &query);

        const QStringList codes = walkAll(connection, log, scrolls, 0);
        QCOMPARE(codes.size(), expectedRows_);
        // Read from the first row, whatever row was current.
        QCOMPARE(codes.first(), query.fieldByName(u"CODIGO_ENTIDAD_POBLACION"_s).displayTextAt(0));
        QVERIFY(query.active());
        QCOMPARE(query.recNo(), 5);
        QCOMPARE(query.fieldByName(u"CODIGO_ENTIDAD_POBLACION"_s).asString(), current);
        QCOMPARE(query.sql, kEntitiesSql);
        QCOMPARE(scrolls, 0);
        // The rows fetched during the walk are told once, afterwards.
        QCOMPARE(log.events, QStringList{u"LayoutChanged"_s});
    }

    // Through a cursor of its own: every row in order, the fields of the
    // data set (a calculated one too, handed the copy it reads) under their
    // formats; never more rows held than a window; the count and a second
    // pass from the first row, as the page count needs; the data set itself
    // neither moved, read nor told. Text that cannot be read by key is read
    // in place.
    void ownCursor_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("apart");
        QTest::newRow("thousands of rows") << u"where CODIGO_PROVINCIA = '22'"_s << u"order by CODIGO_ENTIDAD_POBLACION"_s << true;
        QTest::newRow("a few rows") << u"where CODIGO_PROVINCIA = '22' and CODIGO_ENTIDAD_POBLACION < '0030'"_s
                                    << u"order by CODIGO_ENTIDAD_POBLACION"_s << true;
        QTest::newRow("none") << u"where CODIGO_PROVINCIA = 'ZZ'"_s << u"order by CODIGO_ENTIDAD_POBLACION"_s << true;
        QTest::newRow("not by key: in place") << u"where CODIGO_PROVINCIA = '22'"_s
                                              << u"order by CODIGO_PROVINCIA, CODIGO_ENTIDAD_POBLACION"_s << false;
    }

    void ownCursor()
    {
        QFETCH(QString, filter);
        QFETCH(QString, order);
        QFETCH(bool, apart);
        const QString code = u"CODIGO_ENTIDAD_POBLACION"_s;
        const QStringList sql{kEntitiesSql[0], filter, order};
        QStringList expected;
        {
            db::Query all(u"all"_s, *session_->transaction);
            all.sql = sql;
            all.open();
            all.fetchAll();
            for (int row = 0; row < all.recordCount(); ++row)
                expected << all.fieldByName(code).displayTextAt(row) + u" · "_s
                                + all.fieldByName(u"NOMBRE_ENTIDAD_POBLACION"_s).displayTextAt(row);
        }

        db::Query query(u"Qentidades"_s, *session_->transaction);
        query.sql = sql;
        query.windowKey = code;
        query.addField(code);
        query.addField(u"NOMBRE_ENTIDAD_POBLACION"_s);
        std::set<const db::DataSet *> readFrom;
        int mostHeld = 0;
        query.addCalculatedField(u"QentidadesEtiqueta"_s, u"Etiqueta"_s, QMetaType::QString,
                                 [&](const db::DataSet &set, int row) -> QVariant {
                                     readFrom.insert(&set);
                                     mostHeld = std::max(mostHeld, set.recordCount());
                                     return set.fields()[0]->valueAt(row).toString() + u" · "_s
                                         + set.fields()[1]->valueAt(row).toString();
                                 });
        query.open();
        const bool moved = expected.size() > 5;
        if (moved)
            query.moveTo(5);
        const int currentRow = query.recNo();
        const int heldBefore = query.recordCount();
        const QString current = query.isEmpty() ? QString() : query.fieldByName(code).asString();
        db::DataSource source(u"Sentidades"_s, &query);
        NotificationLog log;
        log.setSource(&source);
        int scrolls = 0;
        query.afterScroll = [&scrolls](db::DataSet &) { ++scrolls; };
        report::DataConnection connection(u"RVentidades"_s, &query);
        connection.readsOwnCursor = true;
        mostHeld = 0;
        readFrom.clear();
        {
            report::ConnectionWalk walk(connection);
            const db::Field &label = walk.field(u"Etiqueta"_s);
            QStringList listed;
            for (int row = 0; walk.hasRow(row); ++row) {
                listed << walk.text(label, row, {});
                // The row before stays readable: a footer reads the last one printed.
                if (row > 0)
                    QCOMPARE(walk.text(label, row - 1, {}), expected[row - 1]);
            }
            QCOMPARE(listed, expected);
            QCOMPARE(walk.rowCount(), expected.size());
            QVERIFY(!walk.hasRow(expected.size()));
            // A second pass, from the first row again.
            QCOMPARE(walk.hasRow(0), !expected.isEmpty());
            if (!expected.isEmpty())
                QCOMPARE(walk.text(walk.field(code), 0, {}), expected.first().section(u" · "_s, 0, 0));
            QCOMPARE(walk.rowCount(), expected.size());
        }
        if (!expected.isEmpty()) {
            QCOMPARE(readFrom.size(), std::size_t{1});
            QCOMPARE(*readFrom.begin() != &query, apart);
        }
        if (apart)
            QVERIFY2(mostHeld <= db::DataSet::kWindowCapacity, qPrintable(QString::number(mostHeld)));
        QVERIFY2(log.events.isEmpty() || !apart, qPrintable(log.events.join(u", "_s)));
        QCOMPARE(scrolls, 0);
        QVERIFY(query.active());
        QCOMPARE(query.recNo(), currentRow);
        if (apart)
            QCOMPARE(query.recordCount(), heldBefore);
        if (!query.isEmpty())
            QCOMPARE(query.fieldByName(code).asString(), current);
        QCOMPARE(query.sql, sql);
    }

    void nestedHoldsReleaseOnce()
    {
        db::Query query(u"Qentidades"_s, *session_->transaction);
        query.sql = kEntitiesSql;
        query.open();
        db::DataSource source(u"Sentidades"_s, &query);
        NotificationLog log;
        log.setSource(&source);
        query.disableControls();
        query.disableControls();
        query.next();
        query.fetchAll();
        query.enableControls();
        QVERIFY(log.events.isEmpty());
        query.enableControls();
        QCOMPARE(log.events, (QStringList{u"LayoutChanged"_s, u"Scrolled"_s}));
        QVERIFY(!query.controlsDisabled());
    }

    void missingFieldIsNamedWithItsConnection()
    {
        db::Query query(u"Qentidades"_s, *session_->transaction);
        query.sql = kEntitiesSql;
        report::DataConnection connection(u"RVentidades"_s, &query);
        {
            report::ConnectionWalk walk(connection);
            try {
                walk.field(u"NOMBRE_MUNICIPIO"_s);
                QFAIL("a field the data set lacks was found");
            } catch (const platform::Error &error) {
                QCOMPARE(error.message(), u"La conexión de datos RVentidades no tiene el campo NOMBRE_MUNICIPIO"_s);
            }
        }
        QVERIFY(!query.active());
    }

    void displayFormats()
    {
        db::Query query(u"Qvalores"_s, *session_->transaction);
        query.sql = {u"select cast(1234.5 as double precision) as IMPORTE, cast('2026-03-07' as date) as FECHA, 'texto' as TEXTO from RDB$DATABASE"_s};
        query.addField(u"IMPORTE"_s).displayFormat = u"#,##0.000"_s;
        query.addField(u"FECHA"_s);
        query.addField(u"TEXTO"_s);
        report::DataConnection connection(u"RVvalores"_s, &query);
        report::ConnectionWalk walk(connection);
        QVERIFY(walk.hasRow(0));
        QVERIFY(!walk.hasRow(1));
        const db::Field &amount = walk.field(u"IMPORTE"_s);
        QCOMPARE(walk.text(amount, 0, {}), u"1.234,500"_s);     // the field's own format
        QCOMPARE(walk.text(amount, 0, u"0.0"_s), u"1234,5"_s);  // the item's
        QCOMPARE(walk.text(walk.field(u"FECHA"_s), 0, {}), u"07/03/2026"_s);
        QCOMPARE(walk.text(walk.field(u"FECHA"_s), 0, u"dd/mm/yy"_s), u"07/03/26"_s);
        QCOMPARE(walk.text(walk.field(u"TEXTO"_s), 0, u"0.0"_s), u"texto"_s);
    }
};

QTEST_GUILESS_MAIN(TestReportConnection)
#include "tst_report_connection.moc"
