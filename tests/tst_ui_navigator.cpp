// The record navigator over the demo database: the buttons it enables in
// each state and position, what each button does under the data module's
// rules, the delete question, the refresh of the current record only, and
// the hook that runs after a click.
#include "platform/db/EditableDataSet.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/ListPosition.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ManyInstallations.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestOutput.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using Button = ui::DBNavigator::Button;
using testing::DatosFixture;
using testing::ModalAnswerer;

// Lets the data tables below hold these types: addColumn stores each cell by its metatype and
// QFETCH asks for the same type back.
Q_DECLARE_METATYPE(QList<Button>)
Q_DECLARE_METATYPE(db::DataSetState)

namespace {

// Compared to the letter with the error box in refusedActionShowsTheErrorAndSkipsTheHook, so it
// has to change together with the rule's message.
const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

// The order matters: the hints are matched to it by index, the buttons must stand from left to
// right in it, and enabledButtons and allBut return their lists in it. A list written by hand for
// a comparison must follow it too.
const QList<Button> kAll = {Button::First, Button::Prior, Button::Next, Button::Last, Button::Insert,
                            Button::Delete, Button::Edit, Button::Post, Button::Cancel, Button::Refresh};

using testing::outputFolder;

// The key of the enum value, which is also the object name each button must carry. Failed
// comparisons therefore show words such as Prior rather than numbers.
QString nameOf(Button which) { return QString::fromLatin1(QMetaEnum::fromType<Button>().valueToKey(int(which))); }

QStringList names(const QList<Button> &buttons)
{
    QStringList result;
    for (Button b : buttons)
        result << nameOf(b);
    return result;
}

// Reads the live state of each button. The result keeps the order of kAll, so it can be compared
// directly with names(allBut(...)).
QStringList enabledButtons(const ui::DBNavigator &navigator)
{
    QStringList result;
    for (Button b : kAll) {
        if (navigator.button(b)->isEnabled())
            result << nameOf(b);
    }
    return result;
}

// The order of the excluded buttons does not matter, as the result is built by walking kAll.
QList<Button> allBut(const QList<Button> &excluded)
{
    QList<Button> result;
    for (Button b : kAll) {
        if (!excluded.contains(b))
            result << b;
    }
    return result;
}

// A navigator in a window of its own, as a page's bar holds it.
struct Bar {
    // The layout and the navigator are children of the window and go with it. The source is only
    // pointed to, so tests declare the bar after whatever owns the source, and the bar is
    // destroyed first.
    explicit Bar(db::DataSource *source)
    {
        auto *layout = new QVBoxLayout(&window);
        navigator = new ui::DBNavigator(&window);
        navigator->setDataSource(source);
        layout->addWidget(navigator);
        window.resize(260, 33);
        window.show();
    }

    // A real mouse click, so a disabled button ignores it and the data set stays as it was.
    void click(Button which) const { QTest::mouseClick(navigator->button(which), Qt::LeftButton); }

    QWidget window;
    ui::DBNavigator *navigator = nullptr;
};

// Closes an error box with its one button, whatever the translation calls it.
int cabinetsOf(DatosFixture &f, int installation)
{
    // Counts in the table through the data module's own transaction, which sees that module's
    // changes, and does not rely on the rows the data set holds.
    return db::selectValue(f.datos->IBTrans, QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = :I"),
                           {{QStringLiteral("I"), installation}})
        .toInt();
}

// Hundreds of installations more, read again by the data module: their
// keys in order.
QList<int> manyInstallations(DatosFixture &f)
{
    testing::addInstallations(f.datos->IBTrans, 400);
    // The open data set still holds what it read before the rows were added; closing and opening
    // it makes it read again. The keys returned come from the table, so they are an independent
    // measure of what the data set shows.
    f.datos->DSinstalacion.close();
    f.datos->DSinstalacion.open();
    return testing::installationKeys(f.datos->IBTrans);
}

} // namespace

// The class keeps no fields: each test that needs data builds its own fixture or database, so no
// test relies on the position or edits left by another. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, because they compare Spanish titles and press boxes by their
    // Spanish button texts.
    void initTestCase() { ui::Application::useSpanish(); }

    void buttonsInOrderWithTheirHintsAndNoFocus()
    {
        ui::DBNavigator navigator;
        // In the order of kAll and compared to the letter, both as tool tip and as accessible
        // name.
        const QStringList hints = {"Primer registro",  "Registro anterior", "Siguiente registro", "Último registro",
                                   "Insertar registro", "Borrar registro",  "Editar regisro",     "Validar",
                                   "Cancelar",          "Refrescar datos"};
        navigator.resize(240, 25);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // Starts below zero so that the first button may stand at x 0; each later one must then be
        // strictly further right.
        int left = -1;
        for (int i = 0; i < kAll.size(); ++i) {
            QToolButton *b = navigator.button(kAll[i]);
            QCOMPARE(b->objectName(), nameOf(kAll[i]));
            QCOMPARE(b->toolTip(), hints[i]);
            QCOMPARE(b->accessibleName(), hints[i]);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(!b->icon().isNull());
            QVERIFY2(b->x() > left, qPrintable(b->objectName()));
            left = b->x();
        }
        // Unbound: nothing to do.
        QCOMPARE(enabledButtons(navigator), QStringList());

        // Turning hints off empties the tool tip only. The accessible name stays, as screen
        // readers still need it.
        navigator.setShowHint(false);
        QCOMPARE(navigator.button(Button::Next)->toolTip(), QString());
        QCOMPARE(navigator.button(Button::Next)->accessibleName(), QStringLiteral("Siguiente registro"));

        navigator.setVisibleButtons({Button::First, Button::Prior, Button::Next, Button::Last});
        // Relies on the four movement buttons having the lowest enum values, up to Last. The
        // navigator must already be shown, since isVisible is false for a child of a hidden
        // window.
        for (Button b : kAll)
            QCOMPARE(navigator.button(b)->isVisible(), int(b) <= int(Button::Last));
    }

    // Each row of clicks begins with First or Last, so the result does not depend on where the
    // fixture leaves the data set. recNo counts from 0: the four installations are 0 to 3.
    void enablingFollowsThePosition_data()
    {
        QTest::addColumn<QList<Button>>("clicks");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QList<Button>>("enabled");
        const QList<Button> atFirst = allBut({Button::First, Button::Prior, Button::Post, Button::Cancel});
        // The installations are read by key: at the last one held, Next and
        // Last ask the server for what other workstations saved since.
        const QList<Button> atLast = allBut({Button::Post, Button::Cancel});
        QTest::newRow("first") << QList<Button>{Button::First} << 0 << atFirst;
        // Last goes to 3 and three times Prior gives 2, 1, 0. Arriving by steps must disable First
        // and Prior just as the jump does.
        QTest::newRow("back to the first step by step")
            << QList<Button>{Button::Last, Button::Prior, Button::Prior, Button::Prior} << 0 << atFirst;
        QTest::newRow("middle") << QList<Button>{Button::First, Button::Next} << 1
                                << allBut({Button::Post, Button::Cancel});
        QTest::newRow("last") << QList<Button>{Button::First, Button::Last} << 3 << atLast;
        QTest::newRow("on to the last step by step")
            << QList<Button>{Button::First, Button::Next, Button::Next, Button::Next} << 3 << atLast;
        // Next stays enabled at row 3, so both clicks are carried out; they find no further row
        // and the position remains 3.
        QTest::newRow("past the last") << QList<Button>{Button::Last, Button::Next, Button::Next} << 3 << atLast;
    }

    void enablingFollowsThePosition()
    {
        QFETCH(QList<Button>, clicks);
        QFETCH(int, recNo);
        QFETCH(QList<Button>, enabled);
        DatosFixture f;
        QVERIFY(f.started);
        Bar bar(&f.datos->Sinstalacion);
        for (Button b : clicks)
            bar.click(b);
        // The position is checked first, so that a wrong move is not reported as a wrong set of
        // buttons.
        QCOMPARE(f.datos->DSinstalacion.recNo(), recNo);
        QCOMPARE(enabledButtons(*bar.navigator), names(enabled));
    }

    // Hundreds of installations, held a window at a time: the first is
    // known where the user stands, and only there; at the last one held,
    // Next and Last stay on, as the server may hold more.
    void enablingFollowsThePositionOverManyInstallations()
    {
        DatosFixture f;
        QVERIFY(f.started);
        db::DataSet &installations = f.datos->DSinstalacion;
        const QList<int> keys = manyInstallations(f);
        installations.last();
        // The walk below tests something only if the set reads by key.
        QVERIFY(installations.readsByKey());
        // Bound when the set already stands on its last row, so the first check covers the state
        // taken on binding, before any click.
        Bar bar(&f.datos->Sinstalacion);
        const QStringList atFirst = names(allBut({Button::First, Button::Prior, Button::Post, Button::Cancel}));
        const QStringList between = names(allBut({Button::Post, Button::Cancel}));
        const QStringList atLast = between; // the server may hold more: Next and Last ask it
        const auto id = [&installations] { return installations.fieldByName(QStringLiteral("ID")).asInteger(); };

        QCOMPARE(enabledButtons(*bar.navigator), atLast);
        // Walks up from the last row. With i = 1 the key is the last but one; with i = keys.size()
        // - 1 it is keys[0], the only step where First and Prior must go off. Keys are compared
        // because the set holds only part of the rows.
        for (int i = 1; i < keys.size(); ++i) {
            bar.click(Button::Prior);
            QCOMPARE(id(), keys[keys.size() - 1 - i]);
            QCOMPARE(enabledButtons(*bar.navigator), i + 1 < keys.size() ? between : atFirst);
        }
        bar.click(Button::Last);
        QCOMPARE(id(), keys.last());
        QCOMPARE(enabledButtons(*bar.navigator), atLast);
        bar.click(Button::First);
        QCOMPARE(id(), keys.first());
        QCOMPARE(enabledButtons(*bar.navigator), atFirst);
        // The same walk downwards, where a row skipped or repeated when more rows are fetched
        // would show as a wrong key.
        for (int i = 1; i < keys.size(); ++i) {
            bar.click(Button::Next);
            QCOMPARE(id(), keys[i]);
            QCOMPARE(enabledButtons(*bar.navigator), i + 1 < keys.size() ? between : atLast);
        }
        // Checked after walking the whole list both ways, so the count must stay below the total
        // even when every row has been visited.
        QVERIFY(installations.recordCount() < keys.size()); // a window, not every installation
    }

    // Where the current row stands in the whole list, for every count: a
    // count made before other workstations saved or deleted rows may be
    // smaller than the rows held, and the place stays inside the list all
    // the same; with the exact count it is exact at the ends and close to
    // the truth in between.
    void theListPositionHoldsForAnyCount()
    {
        DatosFixture f;
        QVERIFY(f.started);
        db::DataSet &installations = f.datos->DSinstalacion;
        const QList<int> keys = manyInstallations(f);
        const qint64 size = keys.size();
        // The true index of each key in the full list, against which the computed position is
        // measured.
        const struct {
            const char *name;
            int key;
            qint64 index;
        } places[] = {{"first", keys.first(), 0},
                      {"middle", keys[keys.size() / 2], size / 2},
                      {"last", keys.last(), size - 1}};
        for (const auto &place : places) {
            QVERIFY(installations.locate(QStringLiteral("ID"), place.key));
            const qint64 held = installations.recordCount();
            // Without this the set could hold the whole list, and the estimate for a partly held
            // one would go untested.
            QVERIFY2(held < size, place.name);
            // Counts around each boundary: none or almost none, one either side of the rows held,
            // one below the true size, the true size, and far too many.
            for (qint64 count : {qint64(0), qint64(1), qint64(2), held - 1, held, held + 1, size - 1, size, size * 3}) {
                const qint64 position = ui::listPosition(installations, db::RowSpan{count, keys.first(), keys.last()});
                // The highest place allowed. With count 2 and 50 rows held from the first, it is
                // 49, because the held rows prove the list is longer than the count says. When the
                // rows held do not begin at the first, only the count limits it, and count 0 still
                // allows place 0.
                const qint64 last = std::max<qint64>(count - 1, installations.heldFromFirst() ? held - 1 : 0);
                QVERIFY2(position >= 0 && position <= last,
                         qPrintable(QStringLiteral("%1, count %2: %3").arg(place.name).arg(count).arg(position)));
            }
            const qint64 exact = ui::listPosition(installations, db::RowSpan{size, keys.first(), keys.last()});
            // Two percent of the list either way: 404 rows would allow a difference of 8.
            QVERIFY2(std::abs(exact - place.index) <= size / 50,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(place.name).arg(exact).arg(place.index)));
            if (place.index == 0 || place.index == size - 1)
                QCOMPARE(exact, place.index);
        }
    }

    void enablingWhileEditingOrInserting_data()
    {
        QTest::addColumn<QList<Button>>("clicks");
        QTest::addColumn<db::DataSetState>("state");
        QTest::addColumn<QList<Button>>("enabled");
        // While a record is edited only Edit itself is off; movement, Insert, Delete and Refresh
        // stay available beside Post and Cancel.
        const QList<Button> editing = allBut({Button::Edit});
        // The third installation is not sent: the rules let it change.
        QTest::newRow("edit") << QList<Button>{Button::First, Button::Next, Button::Next, Button::Edit}
                              << db::DataSetState::Edit << editing;
        QTest::newRow("insert in the middle")
            << QList<Button>{Button::First, Button::Next, Button::Next, Button::Insert} << db::DataSetState::Insert
            << editing;
        // The new record goes before the last one, which is still below it.
        QTest::newRow("insert at the last") << QList<Button>{Button::Last, Button::Insert} << db::DataSetState::Insert
                                            << editing;
        // The new record goes above the first one, so nothing stands before it and First and Prior
        // go off as well.
        QTest::newRow("insert at the first")
            << QList<Button>{Button::First, Button::Insert} << db::DataSetState::Insert
            << allBut({Button::First, Button::Prior, Button::Edit});
    }

    void enablingWhileEditingOrInserting()
    {
        QFETCH(QList<Button>, clicks);
        QFETCH(db::DataSetState, state);
        QFETCH(QList<Button>, enabled);
        DatosFixture f;
        Bar bar(&f.datos->Sinstalacion);
        for (Button b : clicks)
            bar.click(b);
        QCOMPARE(f.datos->DSinstalacion.state(), state);
        QCOMPARE(enabledButtons(*bar.navigator), names(enabled));

        // Cancel: back to browsing, where edit is offered again.
        const int before = f.datos->DSinstalacion.recNo();
        // The position compared afterwards was taken while still editing. A new record takes the
        // place of the one it was put before, so cancelling brings that one back to the same
        // number: an insert at row 0 ends at row 0.
        bar.click(Button::Cancel);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QVERIFY(bar.navigator->button(Button::Edit)->isEnabled());
        QVERIFY(!bar.navigator->button(Button::Post)->isEnabled());
        QCOMPARE(f.datos->DSinstalacion.recNo(), before);
    }

    // Walks one data set through closed, open and empty, inserting, closed again and unbound. It
    // uses a session of its own, as it needs a query that finds no rows.
    void emptyInactiveAndUnbound()
    {
        testing::TestDatabase database(testing::TestDatabase::Contents::Demo);
        testing::Session s(database.path());
        db::EditableDataSet gestores(QStringLiteral("DSgestores"), *s.transaction, QStringLiteral("GESTORES"));
        gestores.sql = QStringList{QStringLiteral("select * from GESTORES where ID < 0")};
        gestores.generatorName = QStringLiteral("NGESTOR");
        db::DataSource source(QStringLiteral("Sgestores"), &gestores);
        Bar bar(&source);
        // Bound but not yet open: no button is offered, the same as without a source.
        QCOMPARE(enabledButtons(*bar.navigator), QStringList());

        gestores.open();
        QVERIFY(gestores.isEmpty());
        // An empty set has nothing to move to or delete, but Edit stays on because it can begin
        // the first record.
        QCOMPARE(enabledButtons(*bar.navigator), names({Button::Insert, Button::Edit, Button::Refresh}));

        // Editing an empty data set begins a record: one row, both ends.
        bar.click(Button::Edit);
        QCOMPARE(gestores.state(), db::DataSetState::Insert);
        // Next and Last are off here, unlike on the last installation, which is read by key. Edit
        // is off because a record is already being entered.
        QCOMPARE(enabledButtons(*bar.navigator),
                 names({Button::Insert, Button::Delete, Button::Post, Button::Cancel, Button::Refresh}));
        bar.click(Button::Cancel);
        QVERIFY(gestores.isEmpty());
        QCOMPARE(enabledButtons(*bar.navigator), names({Button::Insert, Button::Edit, Button::Refresh}));

        // No click is involved: the navigator must follow the opening and closing of the data set
        // by itself.
        gestores.close();
        QCOMPARE(enabledButtons(*bar.navigator), QStringList());
        // Opened again before unbinding, so that the disabled buttons come from the missing source
        // and not from a closed set.
        gestores.open();
        bar.navigator->setDataSource(nullptr);
        QCOMPARE(enabledButtons(*bar.navigator), QStringList());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("Cancelar keeps the record") << QStringLiteral("Cancelar") << 2;
        QTest::newRow("OK deletes it") << QStringLiteral("OK") << 1;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        DatosFixture f; // on the last installation, which has two cabinets
        db::DataSet &cabinets = f.datos->DSarmarios;
        QCOMPARE(cabinets.recordCount(), 2);
        Bar bar(&f.datos->Sarmarios);
        bar.click(Button::Last);
        // Copied before the delete, since afterwards the current row is another one and its key
        // could no longer be read.
        const QVariant last = cabinets.fieldByName(QStringLiteral("ID")).value();

        // The answer is set up before the click, because the modal box opens while the click is
        // being handled and needs someone to press its button.
        ModalAnswerer boxes;
        boxes.press(answer);
        bar.click(Button::Delete);
        QTRY_VERIFY(boxes.allAnswered());
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].text, QStringLiteral("¿Desea eliminar el registro?"));
        QCOMPARE(boxes.seen()[0].title, QStringLiteral("Confirmación"));
        QCOMPARE(boxes.seen()[0].icon, int(QMessageBox::Question));
        QCOMPARE(boxes.seen()[0].buttons, (QStringList{"OK", "Cancelar"}));

        // The rows on screen and the rows in the table must agree. The count by key below then
        // shows that it was the current cabinet that went, not its neighbour.
        QCOMPARE(cabinets.recordCount(), left);
        QCOMPARE(cabinetsOf(f, 4), left);
        const QVariant exists = db::selectValue(f.datos->IBTrans, QStringLiteral("select count(*) from INSTALACION_ARMARIO where ID = :ID"),
                                                {{QStringLiteral("ID"), last}});
        // With two left the cursor is still on the second, so Prior is on; with one left it is
        // off.
        QCOMPARE(exists.toInt(), left == 2 ? 1 : 0);
        // A single record left is both the first and the last.
        QCOMPARE(bar.navigator->button(Button::Prior)->isEnabled(), left == 2);
    }

    void refreshReadsOnlyTheCurrentRecord()
    {
        DatosFixture f;
        // Moving the installation also changes which cabinets are read, so this comes before the
        // cabinets are counted and the bar is bound.
        f.datos->DSinstalacion.first(); // three cabinets
        db::DataSet &cabinets = f.datos->DSarmarios;
        QCOMPARE(cabinets.recordCount(), 3);
        Bar bar(&f.datos->Sarmarios);
        bar.click(Button::Next);
        // valueAt reads a held row by its index without moving the cursor, so looking at the
        // neighbours does not disturb the current record.
        const db::Field &cells = cabinets.fieldByName(QStringLiteral("N_CELDAS"));
        QList<int> before;
        for (int row = 0; row < 3; ++row)
            before << cells.valueAt(row).toInt();

        // Another workstation changes every cabinet of the installation.
        testing::Session other(f.database.path());
        db::executeSql(*other.transaction,
                       QStringLiteral("update INSTALACION_ARMARIO set N_CELDAS = N_CELDAS + 10 where INSTALACION = 1"));
        // Without the commit the data module's transaction could not see the new values, and the
        // refresh would find the old ones.
        other.transaction->commitRetaining();

        bar.click(Button::Refresh);
        QCOMPARE(cabinets.recNo(), 1);
        // Row 1 shows its value plus 10. Rows 0 and 2 keep the old values although the table has
        // changed for them too, which proves that only one record was read.
        QCOMPARE(cells.valueAt(1).toInt(), before[1] + 10);
        QCOMPARE(cells.valueAt(0).toInt(), before[0]);
        QCOMPARE(cells.valueAt(2).toInt(), before[2]);
    }

    void hookRunsAfterEachAction()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first();
        db::DataSet &cabinets = f.datos->DSarmarios;
        Bar bar(&f.datos->Sarmarios);
        QStringList log;
        // Logs the state and position as they are when the hook runs, so each entry shows that the
        // action was already complete: Edit is logged in state Edit, Post back in Browse.
        bar.navigator->onClick = [&log, &cabinets](Button which) {
            log << QStringLiteral("%1 %2 %3").arg(nameOf(which), db::stateName(cabinets.state())).arg(cabinets.recNo());
        };
        ModalAnswerer boxes;
        // One answer is enough, as Delete, the last click, is the only one that asks.
        boxes.press(QStringLiteral("OK"));
        for (Button b : {Button::Next, Button::Last, Button::Prior, Button::First, Button::Edit, Button::Post,
                         Button::Insert, Button::Cancel, Button::Refresh, Button::Delete})
            bar.click(b);
        QTRY_VERIFY(boxes.allAnswered());
        // The three cabinets give positions 1, 2, 1, 0 for the four moves. Insert puts its record
        // at 0, Cancel removes it, and after Delete the next cabinet has moved up to 0.
        QCOMPARE(log, (QStringList{"Next Browse 1", "Last Browse 2", "Prior Browse 1", "First Browse 0",
                                   "Edit Edit 0", "Post Browse 0", "Insert Insert 0", "Cancel Browse 0",
                                   "Refresh Browse 0", "Delete Browse 0"}));
        // The cabinet rules ran: a new cabinet opens its window.
        QCOMPARE(f.view.detailWindowsShown, QStringList{"Farmarios"});
        // Three cabinets less the one deleted; the cancelled insert left nothing behind in the
        // table.
        QCOMPARE(cabinetsOf(f, 1), 2);
    }

    void refusedActionShowsTheErrorAndSkipsTheHook()
    {
        DatosFixture f;
        f.datos->DSinstalacion.moveTo(1); // the sent installation
        QVERIFY(f.view.sent);
        db::DataSet &cabinets = f.datos->DSarmarios;
        const int rows = cabinets.recordCount();
        // There must be a record, since Edit on an empty set would begin an insert and Delete
        // would be off.
        QVERIFY(rows > 0);
        Bar bar(&f.datos->Sarmarios);
        QList<Button> told;
        bar.navigator->onClick = [&told](Button which) { told << which; };

        for (Button b : {Button::Insert, Button::Edit}) {
            // A new answerer for each button, so that texts() holds the message of that one click
            // only.
            ModalAnswerer boxes;
            boxes.acknowledge();
            bar.click(b);
            QTRY_VERIFY(boxes.allAnswered());
            QCOMPARE(boxes.texts(), QStringList{kSentLock});
            QCOMPARE(boxes.seen()[0].icon, int(QMessageBox::Critical));
            // The refusal must leave no trace: the set is still browsing and no half-made row has
            // been added.
            QCOMPARE(cabinets.state(), db::DataSetState::Browse);
            QCOMPARE(cabinets.recordCount(), rows);
        }
        QCOMPARE(told, QList<Button>());
        QVERIFY(f.view.detailWindowsShown.isEmpty());
        // The buttons follow state and position, not the rules: Insert, Edit and Delete stay
        // enabled on a sent installation, and the refusal comes only on the click.
        QCOMPARE(enabledButtons(*bar.navigator), names(allBut({Button::First, Button::Prior, Button::Post, Button::Cancel})));

        // Declining the delete question is no failure: the hook runs.
        ModalAnswerer boxes;
        // The list is still empty from the refused clicks, so it must now hold Delete alone.
        boxes.press(QStringLiteral("Cancelar"));
        bar.click(Button::Delete);
        QTRY_VERIFY(boxes.allAnswered());
        QCOMPARE(told, QList<Button>{Button::Delete});
        QCOMPARE(cabinets.recordCount(), rows);
    }

    // Compares nothing but saves a picture of the bar while editing. It goes to the third
    // installation because the rules refuse changes to a sent one; the test fails if the window
    // does not appear or the file cannot be written.
    void screenshot()
    {
        DatosFixture f;
        Bar bar(&f.datos->Sinstalacion);
        bar.click(Button::First);
        bar.click(Button::Next);
        bar.click(Button::Next);
        bar.click(Button::Edit);
        QVERIFY(QTest::qWaitForWindowExposed(&bar.window));
        QVERIFY(bar.window.grab().save(outputFolder() + QStringLiteral("/ui_navigator_editing.png")));
    }
};

// Creates the application and runs the slots. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestNavigator)
#include "tst_ui_navigator.moc"
