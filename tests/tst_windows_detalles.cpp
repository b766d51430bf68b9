// The cabinet and derivation windows over the demo data, opened as the user
// opens them: by a double click on the main window's grids, or by a record
// begun on the main window's pages. They are modal, so each test drives the
// window from inside, through the modal answerer, and closes it.
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/DemoInstallations.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"
#include "windows/Uarmarios.h"
#include "windows/Uderivaciones.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using Button = ui::DBNavigator::Button;

namespace {

using testing::demo::kEnviada;
using testing::demo::kHuescaEnviada;
using testing::demo::kUltima;
using testing::demo::kZaragoza;

// What tells the two windows apart in the main window and the data module.
struct Detalle {
    // Index of the tab in PageControl1 that holds the grid: 1 for the cabinets, 2 for the
    // derivations. The tests make it current before touching the grid or its navigator.
    int page;
    QString grid;
    // The navigator on the main window's page, whose Insert button begins a record. It is not the
    // DBNavigator1 that the tests look up inside the detail window.
    QString navigator;
    // Goes into the SQL text through arg(), so it has to be the exact table name.
    QString table;
    // A plain function pointer, which works because the lambdas given to it capture nothing. It
    // takes the data module as an argument, so one Detalle serves whichever fixture the running
    // test has built.
    db::EditableDataSet &(*dataSet)(TDatos &);
};

// Any name other than Farmarios gets the derivation values, so a third window would need its own
// branch here.
Detalle detalle(const QString &window)
{
    if (window == QLatin1String("Farmarios"))
        return {1, QStringLiteral("DBGrid1"), QStringLiteral("DBNavigator2"), QStringLiteral("INSTALACION_ARMARIO"),
                [](TDatos &d) -> db::EditableDataSet & { return d.DSarmarios; }};
    return {2, QStringLiteral("DBGrid2"), QStringLiteral("DBNavigator3"), QStringLiteral("INSTALACION_DERIVACIONES"),
            [](TDatos &d) -> db::EditableDataSet & { return d.DSderivaciones; }};
}

int topLevelsNamed(const QString &name)
{
    // topLevelWidgets() lists hidden windows too, so a count of 1 also rules out a second instance
    // that was created but not shown.
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += w->objectName() == name ? 1 : 0;
    return count;
}

// Shows the window's page and double-clicks its grid (the first row, or the
// empty grid); drive runs inside the modal window, which is closed after it
// unless drive closed it. Returns the object names of the modal windows
// the double click opened.
QStringList openByDoubleClick(MainWindowFixture &f, const QString &window, const std::function<void(QDialog *)> &drive)
{
    // The answerer has to be armed before the double click, because the click does not return
    // until the modal window has closed. Everything done to the window therefore happens in the
    // callback, while this function is still waiting at mouseDClick. That is also why the callback
    // can capture locals by reference.
    const Detalle d = detalle(window);
    f.window->PageControl1->setCurrentIndex(d.page);
    QCoreApplication::processEvents();
    auto *grid = f.control<ui::DBGrid>(d.grid);
    ModalAnswerer answer;
    answer.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        // Drive runs just for a QDialog; another kind of modal widget is simply closed, and its
        // name still reaches the caller's comparison. The wait is there because focus changes and
        // Tab depend on the window being active. If activation fails the run goes on with a
        // warning, which helps to explain a later focus mismatch.
        if (dialog) {
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                qWarning("the window was not activated");
            drive(dialog);
        }
        // A modal window left open would keep the double click from returning and hang the test.
        // The check skips windows that drive has already closed.
        if (modal->isVisible())
            modal->close();
    });
    // With no rows the index is invalid, and the click falls on a fixed point of the empty
    // viewport instead. The event goes to the viewport because that is the widget that receives
    // mouse input in a scroll area.
    const QModelIndex first = grid->model()->index(0, 1);
    const QPoint at = first.isValid() ? grid->visualRect(first).center() : QPoint(40, 20);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QStringList names;
    // The names keep the order in which the windows appeared, so comparing with a one-element list
    // proves both which window opened and that no second one was answered here.
    for (const ModalAnswerer::Seen &seen : answer.seen())
        names.append(seen.objectName);
    return names;
}

template <typename T = QWidget>
T *child(QDialog *window, const QString &name)
{
    // The search goes through all levels of children. It yields null when the name is absent or
    // the widget is not a T, so a wrong type shows up the same way as a wrong name.
    return window->findChild<T *>(name);
}

QString captionOf(QDialog *window, QWidget *control)
{
    // The caption is found through the label's buddy link, not its position, so the test also
    // proves that the link is set. A control without a label gives an empty string, which then
    // fails against the expected caption.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return label->text();
    }
    return {};
}

// Types text key by key, letters outside ASCII (ñ, á) included, as a
// Spanish keyboard sends them: the key code of the Latin-1 capital and the
// character itself.
void typeText(QWidget *widget, const QString &text)
{
    // For ñ (U+00F1) the capital is Ñ (U+00D1), below 0x100, so its code serves directly as the Qt
    // key. For µ the capital is the Greek U+039C, above the limit, so the key is Key_unknown and
    // just the text carries the letter. ß has no single-letter capital, so toUpper() leaves it as
    // it is.
    for (QChar c : text) {
        const QChar upper = c.toUpper();
        const auto code = upper.unicode() < 0x100 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, code, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, code, QString(c), Qt::NoModifier);
    }
}

void saveScreenshot(QWidget *window, const QString &name)
{
    // A failed QVERIFY returns from the function it stands in, here just this helper. The failure
    // is recorded against the running test, while the callback goes on and the window still gets
    // closed.
    QVERIFY(testing::saveScreenshot(window, name));
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name. Each run builds its own
// MainWindowFixture and checks that it started before doing anything else. Values are gathered
// while the modal window is open and compared once it has closed, since a failing QCOMPARE inside
// a callback would leave the callback but not the test.
class WindowsDetallesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The expected hints are in Spanish, so the language has to
    // be set before any window is created.
    void initTestCase() { ui::Application::useSpanish(); }

    // --- the windows as drawn ------------------------------------------------

    void theWindowShowsTheGridsRecordAsDrawn_data()
    {
        // The values streamed into each row must follow the order and the types of these columns.
        // tabOrder and captions are parallel lists: the label at one position belongs to the
        // control at the same position.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("shownControl");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("cabinet") << "Farmarios" << "Conjunto de Medida / Armarios" << QSize(331, 188)
                                 << QStringList{"DBLookupComboBox1", "DBEdit1", "DBEdit2", "DBEdit3",
                                                "DBLookupComboBox2", "DBLookupComboBox3"}
                                 << QStringList{"Tipo:", "Columna Nº:", "Nº Celdas:", "Nº Circuitos:",
                                                "Disposición armario:", "Disposición D.I.:"}
                                 << "DBEdit2" << "9";
        // DBMemo1 is last in the tab order, so Tab has to leave the memo rather than type a tab
        // into it. The expected 16,0 also fixes the decimal comma and the single decimal place of
        // the section.
        QTest::newRow("derivation") << "Fderivaciones" << "Derivaciones individuales" << QSize(342, 275)
                                    << QStringList{"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit5",
                                                   "DBLookupComboBox1", "DBEdit6", "DBEdit7", "DBEdit8", "DBMemo1"}
                                    << QStringList{"Escalera:", "Planta:", "Puerta:", "Nº Columna:", "Nº Celda:",
                                                   "Tipo de suministro:", "Sec.F.", "Sec. N.", "Sec. T.",
                                                   "Observaciones:"}
                                    << "DBEdit6" << "16,0";
    }

    void theWindowShowsTheGridsRecordAsDrawn()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(QStringList, tabOrder);
        QFETCH(QStringList, captions);
        QFETCH(QString, shownControl);
        QFETCH(QString, shownText);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));

        QString title, shown, close;
        QSize client;
        bool modal = false, fixed = false, noMinMax = false, closeSkipped = false;
        QStringList hints, seenCaptions, tabbed, lookupTexts;
        const QStringList opened = openByDoubleClick(f, window, [&](QDialog *w) {
            title = w->windowTitle();
            client = w->size();
            modal = w->isModal();
            // Equal minimum and maximum sizes are what keep the user from resizing the window.
            fixed = w->minimumSize() == w->maximumSize();
            // Three conditions in one: no minimize hint, no maximize hint, and a close hint
            // present.
            noMinMax = !(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
                       && (w->windowFlags() & Qt::WindowCloseButtonHint);
            shown = child<QLineEdit>(w, shownControl)->text();
            for (auto *list : w->findChildren<ui::DBLookupComboBox *>())
                lookupTexts.append(list->currentText());
            auto *navigator = child<ui::DBNavigator>(w, QStringLiteral("DBNavigator1"));
            // Walks the buttons by their enum value, so the expected hints have to be listed in
            // that order. The list comparison checks the number of buttons as well.
            for (int b = 0; b < ui::DBNavigator::kButtonCount; ++b)
                hints.append(navigator->button(Button(b))->toolTip());
            auto *cerrar = child<QPushButton>(w, QStringLiteral("BitBtn1"));
            close = cerrar->text();
            // Close must be out of the Tab round, and it must not be an auto-default button
            // either: in a QDialog, Enter in an edit could otherwise press it.
            closeSkipped = !(cerrar->focusPolicy() & Qt::TabFocus) && !cerrar->autoDefault();
            for (const QString &name : tabOrder)
                seenCaptions.append(captionOf(w, child(w, name)));
            // The real Tab key, from the first control round to it again.
            child(w, tabOrder.first())->setFocus(Qt::OtherFocusReason);
            // The loop runs once more than there are controls, so the last name shows the round
            // closing. The cabinet window has 6 controls and gives 7 names, the seventh being
            // DBLookupComboBox1 again. The name is read before each Tab, so the first entry is the
            // control focused above.
            for (int i = 0; i <= tabOrder.size(); ++i) {
                QWidget *focused = QApplication::focusWidget();
                tabbed.append(focused ? focused->objectName() : QString());
                QTest::keyClick(focused, Qt::Key_Tab);
            }
            saveScreenshot(w, window);
        });

        QCOMPARE(opened, QStringList{window});
        QCOMPARE(title, caption);
        QCOMPARE(client, size);
        QVERIFY(modal);
        QVERIFY(fixed);
        QVERIFY(noMinMax);
        QCOMPARE(hints, (QStringList{"Primer registro", "Registro anterior", "Siguiente registro", "Último registro",
                                     "Insertar registro", "Borrar registro", "Editar regisro", "Validar", "Cancelar",
                                     "Refrescar datos"}));
        QCOMPARE(close, QStringLiteral("&Cerrar"));
        QVERIFY(closeSkipped);
        QCOMPARE(seenCaptions, captions);
        QCOMPARE(tabbed, tabOrder + QStringList{tabOrder.first()});
        // The record double-clicked in the grid, with its lookups resolved.
        QCOMPARE(shown, shownText);
        // Without this check the next one would pass on a window that has no lookup lists at all.
        // An empty text among them would mean a list that shows nothing for its record's key.
        QVERIFY(!lookupTexts.isEmpty());
        QVERIFY(!lookupTexts.contains(QString()));
        // Kept, hidden, for the next time.
        QVERIFY(ui::findWindow(window) && !ui::findWindow(window)->isVisible());
    }

    // --- Insert ---------------------------------------------------------------

    void insertBeginsARecordFromAnyControl_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("modifiers");
        // One row for each control of each window, because the key has to work wherever the focus
        // is. With the two modifier rows below, the test runs 18 times.
        for (const char *name : {"DBLookupComboBox1", "DBEdit1", "DBEdit2", "DBEdit3", "DBLookupComboBox2",
                                 "DBLookupComboBox3"})
            QTest::addRow("cabinet %s", name) << "Farmarios" << name << int(Qt::NoModifier);
        for (const char *name : {"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4", "DBEdit5", "DBLookupComboBox1", "DBEdit6",
                                 "DBEdit7", "DBEdit8", "DBMemo1"})
            QTest::addRow("derivation %s", name) << "Fderivaciones" << name << int(Qt::NoModifier);
        // Only the key code counts.
        QTest::newRow("cabinet Shift+Insert") << "Farmarios" << "DBEdit3" << int(Qt::ShiftModifier);
        QTest::newRow("derivation Ctrl+Insert") << "Fderivaciones" << "DBLookupComboBox1" << int(Qt::ControlModifier);
    }

    void insertBeginsARecordFromAnyControl()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(int, modifiers);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        db::EditableDataSet &dataSet = detalle(window).dataSet(*f.datos);
        // Counted before the window opens, to compare with the count during the insert and again
        // after it is cancelled.
        const int rows = dataSet.recordCount();

        db::DataSetState state = db::DataSetState::Inactive;
        QVariant owner;
        int rowsInside = 0, windowsNamed = 0;
        bool stillOnTop = false;
        const QStringList opened = openByDoubleClick(f, window, [&](QDialog *w) {
            QWidget *target = child(w, control);
            target->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(target, Qt::Key_Insert, Qt::KeyboardModifiers(modifiers));
            // All of this is read between the key and cancel(), the one moment when the new record
            // exists. The row count includes the record being inserted, hence rows + 1 inside and
            // rows again afterwards.
            state = dataSet.state();
            owner = dataSet.fieldByName(QStringLiteral("INSTALACION")).value();
            rowsInside = dataSet.recordCount();
            windowsNamed = topLevelsNamed(window);
            // If Insert had opened another window or a message box, that would be the active modal
            // widget instead of w.
            stillOnTop = QApplication::activeModalWidget() == w;
            // Drops the new record before the window closes, so nothing is posted and the count
            // can return to its first value.
            dataSet.cancel();
        });

        // One window only: the insert rule found this one showing.
        QCOMPARE(opened, QStringList{window});
        QCOMPARE(windowsNamed, 1);
        QVERIFY(stillOnTop);
        QCOMPARE(state, db::DataSetState::Insert);
        QCOMPARE(owner.toInt(), kZaragoza);
        QCOMPARE(rowsInside, rows + 1);
        QCOMPARE(dataSet.recordCount(), rows);
    }

    void insertPostsTheChangedRecordFirst()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        db::EditableDataSet &dataSet = f.datos->DSarmarios;

        db::DataSetState state = db::DataSetState::Inactive;
        openByDoubleClick(f, QStringLiteral("Farmarios"), [&](QDialog *w) {
            // Cabinet 1 (column 1): 9 cells and 8 circuits; typed, not yet left.
            auto *celdas = child<ui::DBEdit>(w, QStringLiteral("DBEdit2"));
            // The 9 is selected so that 12 replaces it instead of being added to it. Insert is
            // then sent with the focus still in the edit, so the typed text has not yet been
            // handed over by leaving the control. The key itself has to bring it into the record
            // and post it.
            celdas->setFocus(Qt::OtherFocusReason);
            celdas->selectAll();
            QTest::keyClicks(celdas, QStringLiteral("12"));
            QTest::keyClick(celdas, Qt::Key_Insert);
            state = dataSet.state();
            // Cancels just the newly begun record. The change to cabinet 1 has been posted by
            // then, which is why the query below still finds 12.
            dataSet.cancel();
        });

        QCOMPARE(state, db::DataSetState::Insert);
        QCOMPARE(stored(f, QStringLiteral("select N_CELDAS from INSTALACION_ARMARIO where ID = 1")).toInt(), 12);
    }

    void aRecordBegunOnThePageOpensItsWindowOnce_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("cabinet") << "Farmarios" << "DBEdit1";
        QTest::newRow("derivation") << "Fderivaciones" << "DBMemo1";
    }

    void aRecordBegunOnThePageOpensItsWindowOnce()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        MainWindowFixture f;
        QVERIFY(f.started);
        const Detalle d = detalle(window);
        db::EditableDataSet &dataSet = d.dataSet(*f.datos);
        f.window->PageControl1->setCurrentIndex(d.page);
        QCoreApplication::processEvents();

        ModalAnswerer answer;
        db::DataSetState onOpening = db::DataSetState::Inactive, afterSecond = db::DataSetState::Inactive;
        bool stillOnTop = false;
        answer.then([&](QWidget *w) {
            // The state is read before any key is sent: the record is already being inserted when
            // the window appears. The Insert that follows meets a new record with nothing typed in
            // it, and must neither leave the insert state nor open the window again.
            onOpening = dataSet.state();
            QTest::keyClick(w->findChild<QWidget *>(control), Qt::Key_Insert);
            afterSecond = dataSet.state();
            stillOnTop = QApplication::activeModalWidget() == w;
            dataSet.cancel();
            w->close();
        });
        // This click too returns just when the window has closed, so the answerer above had to be
        // ready first.
        QTest::mouseClick(f.control<ui::DBNavigator>(d.navigator)->button(Button::Insert), Qt::LeftButton);

        // Checked first, because the comparisons below mean nothing if the callback never ran:
        // onOpening and afterSecond would still hold Inactive.
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen().first().objectName, window);
        QCOMPARE(onOpening, db::DataSetState::Insert);
        QCOMPARE(afterSecond, db::DataSetState::Insert);
        QVERIFY(stillOnTop);
        QCOMPARE(topLevelsNamed(window), 1);
        QVERIFY(!ui::findWindow(window)->isVisible());
    }

    void closingInTheMiddleOfAnInsertLeavesItPending_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cabinet") << "Farmarios" << "DBEdit1" << "7" << "N_COLUMNAS" << "7";
        // Typed in small letters and expected in capitals, so this row also covers the conversion
        // in a plain edit.
        QTest::newRow("derivation") << "Fderivaciones" << "DBEdit2" << "bajo" << "PLANTA" << "BAJO";
    }

    void closingInTheMiddleOfAnInsertLeavesItPending()
    {
        QFETCH(QString, window);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Detalle d = detalle(window);
        db::EditableDataSet &dataSet = d.dataSet(*f.datos);
        // The installation number is written into the query, not taken from kZaragoza, so the two
        // have to be changed together.
        const QString count = QStringLiteral("select count(*) from %1 where INSTALACION = 1").arg(d.table);
        const int storedBefore = stored(f, count).toInt();
        const int rows = dataSet.recordCount();
        f.window->PageControl1->setCurrentIndex(d.page);
        QCoreApplication::processEvents();

        ModalAnswerer answer;
        answer.then([&](QWidget *w) {
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w))
                qWarning("the window was not activated");
            QWidget *target = w->findChild<QWidget *>(edit);
            target->setFocus(Qt::OtherFocusReason);
            // The navigator click below has begun the record by the time this runs, so the text
            // goes into the new record and not into an existing one. The window is then closed
            // with its own button, without posting or cancelling.
            QTest::keyClicks(target, typed);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        });
        QTest::mouseClick(f.control<ui::DBNavigator>(d.navigator)->button(Button::Insert), Qt::LeftButton);

        QVERIFY(answer.allAnswered());
        auto *closed = qobject_cast<QDialog *>(ui::findWindow(window));
        QVERIFY(closed && !closed->isVisible());
        // Closing with a record pending still counts as accepting the dialog, not as rejecting it.
        QCOMPARE(closed->result(), int(QDialog::Accepted));
        // Still being inserted, shown in the main window's grid, not stored.
        QCOMPARE(dataSet.state(), db::DataSetState::Insert);
        // Three views of the same pending record: the data set counts it and holds the typed
        // value, the grid shows it, and the table does not have it. recNo() is used directly as
        // the grid row, and column 1 is where both the cabinet's N_COLUMNAS and the derivation's
        // PLANTA appear.
        QCOMPARE(dataSet.recordCount(), rows + 1);
        QCOMPARE(dataSet.fieldByName(field).asString(), shown);
        auto *grid = f.control<ui::DBGrid>(d.grid);
        QCOMPARE(grid->model()->index(dataSet.recNo(), 1).data().toString(), shown);
        QCOMPARE(stored(f, count).toInt(), storedBefore);
        // The record is still being inserted at this point, so it is dropped before the fixture
        // goes away.
        dataSet.cancel();
    }

    // --- Delete in a lookup list -------------------------------------------

    void deleteInAListEmptiesItsKeyColumnOnly_data()
    {
        // otherKeys names columns that must keep a value when the list's own key is emptied. The
        // derivation window has a single list, so a plain column, SECCION_FUERZA, takes that
        // place.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("otherKeys");
        QTest::newRow("cabinet type") << "Farmarios" << "DBLookupComboBox1" << "TIPO"
                                      << QStringList{"DISPOSICION", "DISPOSICION_DI"};
        QTest::newRow("cabinet layout") << "Farmarios" << "DBLookupComboBox2" << "DISPOSICION"
                                        << QStringList{"TIPO", "DISPOSICION_DI"};
        QTest::newRow("derivation layout") << "Farmarios" << "DBLookupComboBox3" << "DISPOSICION_DI"
                                           << QStringList{"TIPO", "DISPOSICION"};
        QTest::newRow("supply type") << "Fderivaciones" << "DBLookupComboBox1" << "TIPO_SUMINISTRO"
                                     << QStringList{"SECCION_FUERZA"};
    }

    void deleteInAListEmptiesItsKeyColumnOnly()
    {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(QStringList, otherKeys);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Detalle d = detalle(window);
        db::EditableDataSet &dataSet = d.dataSet(*f.datos);

        db::DataSetState state = db::DataSetState::Inactive;
        QVariant id, keyValue, storedKey;
        QStringList others;
        QString shownBefore, shownAfter;
        openByDoubleClick(f, window, [&](QDialog *w) {
            auto *combo = child<ui::DBLookupComboBox>(w, list);
            combo->setFocus(Qt::OtherFocusReason);
            shownBefore = combo->currentText();
            // One key press has to put the record into edit state and set the key to null, without
            // a separate edit step.
            QTest::keyClick(combo, Qt::Key_Delete);
            state = dataSet.state();
            id = dataSet.fieldByName(QStringLiteral("ID")).value();
            keyValue = dataSet.fieldByName(key).value();
            for (const QString &other : otherKeys)
                others.append(dataSet.fieldByName(other).asString());
            shownAfter = combo->currentText();
            // Read while the edit is still pending, so it shows what the table holds at that
            // moment. A null here would mean the emptied key had already been posted.
            storedKey = stored(f, QStringLiteral("select %1 from %2 where ID = %3").arg(key, d.table, id.toString()));
            dataSet.cancel();
        });

        QCOMPARE(state, db::DataSetState::Edit);
        QVERIFY(keyValue.isNull());
        // An empty string stands for a lost value, so this relies on the demo record having all of
        // those columns filled.
        QVERIFY(!others.contains(QString()));
        QVERIFY(!shownBefore.isEmpty());
        QCOMPARE(shownAfter, QString());
        // Not posted: the table still holds the key.
        QVERIFY(!storedKey.isNull());
        // After cancel() the field is back to the value that the table kept all along.
        QCOMPARE(dataSet.fieldByName(key).value(), storedKey);
    }

    void deleteInAListOfNoRecordsBeginsOne_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::newRow("cabinet") << "Farmarios" << "DBLookupComboBox3" << "DISPOSICION_DI";
        QTest::newRow("derivation") << "Fderivaciones" << "DBLookupComboBox1" << "TIPO_SUMINISTRO";
    }

    void deleteInAListOfNoRecordsBeginsOne()
    {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, key);
        MainWindowFixture f;
        QVERIFY(f.started);
        const Detalle d = detalle(window);
        db::EditableDataSet &dataSet = d.dataSet(*f.datos);
        // No locate() here: the test relies on the main window starting at this installation, and
        // checks that before deleting its records.
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("ID")).value().toInt(), kUltima);
        // The rows are deleted in the table, not through the data set, which goes on holding what
        // it had read. Closing and reopening makes it read again and find nothing.
        storeElsewhere(f, QStringLiteral("delete from %1 where INSTALACION = %2").arg(d.table).arg(kUltima));
        dataSet.close();
        dataSet.open();
        QVERIFY(dataSet.isEmpty());

        db::DataSetState state = db::DataSetState::Inactive;
        QVariant owner, keyValue;
        const QStringList opened = openByDoubleClick(f, window, [&](QDialog *w) {
            // With no record to edit, Delete has to begin one. It belongs to the current
            // installation and its key is null, the same result as emptying the key of an existing
            // record.
            QTest::keyClick(child(w, list), Qt::Key_Delete);
            state = dataSet.state();
            owner = dataSet.fieldByName(QStringLiteral("INSTALACION")).value();
            keyValue = dataSet.fieldByName(key).value();
            dataSet.cancel();
        });

        QCOMPARE(opened, QStringList{window});
        QCOMPARE(state, db::DataSetState::Insert);
        QCOMPARE(owner.toInt(), kUltima);
        QVERIFY(keyValue.isNull());
        QVERIFY(dataSet.isEmpty());
    }

    // --- the sent lock ------------------------------------------------------

    void aSentInstallationRefusesInsertAndDelete_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("keyColumn");
        QTest::newRow("cabinet Insert in an edit") << "Farmarios" << "DBEdit2" << int(Qt::Key_Insert) << "TIPO";
        QTest::newRow("cabinet Insert in a list") << "Farmarios" << "DBLookupComboBox1" << int(Qt::Key_Insert) << "TIPO";
        QTest::newRow("cabinet Delete in a list") << "Farmarios" << "DBLookupComboBox2" << int(Qt::Key_Delete)
                                                  << "DISPOSICION";
        QTest::newRow("derivation Insert in the remarks") << "Fderivaciones" << "DBMemo1" << int(Qt::Key_Insert)
                                                          << "TIPO_SUMINISTRO";
        QTest::newRow("derivation Delete in the list") << "Fderivaciones" << "DBLookupComboBox1" << int(Qt::Key_Delete)
                                                       << "TIPO_SUMINISTRO";
    }

    void aSentInstallationRefusesInsertAndDelete()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, keyColumn);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kHuescaEnviada));
        // Both sides of the lock are confirmed first: the stored flag is S and the main window's
        // box is ticked. Otherwise a refusal could not be put down to the installation having been
        // sent.
        QCOMPARE(stored(f, QStringLiteral("select ENVIADO from INSTALACION where ID = 2")).toString(), QStringLiteral("S"));
        QVERIFY(f.window->CBenviado->isChecked());
        db::EditableDataSet &dataSet = detalle(window).dataSet(*f.datos);
        const int rows = dataSet.recordCount();
        // With no rows the double click would land on an empty grid, and there would be no key
        // value to compare.
        QVERIFY(rows > 0);

        QStringList boxes;
        db::DataSetState state = db::DataSetState::Inactive;
        QVariant keyBefore, keyAfter;
        int rowsInside = 0;
        const QStringList opened = openByDoubleClick(f, window, [&](QDialog *w) {
            keyBefore = dataSet.fieldByName(keyColumn).value();
            // A second answerer, armed inside the first one's callback, because the refusal opens
            // its own modal box over the window. keyClick returns just after that box is
            // dismissed, so the values read next are those after the refusal. The box does not
            // count among the windows in opened.
            ModalAnswerer error;
            error.press(QStringLiteral("OK"));
            QTest::keyClick(child(w, control), Qt::Key(key));
            boxes = error.texts();
            state = dataSet.state();
            keyAfter = dataSet.fieldByName(keyColumn).value();
            rowsInside = dataSet.recordCount();
        });

        QCOMPARE(opened, QStringList{window});
        QCOMPARE(boxes, QStringList{kEnviada});
        // Browse means that neither an insert nor an edit was begun, so there is nothing to cancel
        // before closing.
        QCOMPARE(state, db::DataSetState::Browse);
        QCOMPARE(rowsInside, rows);
        // If the key had been null from the start, the comparison below would hold even after
        // Delete had emptied it.
        QVERIFY(!keyBefore.isNull());
        QCOMPARE(keyAfter, keyBefore);
    }

    // --- the remarks box ----------------------------------------------------

    void theRemarksAreTypedInCapitals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("small letters") << "bajo izquierda" << "BAJO IZQUIERDA";
        QTest::newRow("accents and ñ") << "acceso por la peña, ático" << "ACCESO POR LA PEÑA, ÁTICO";
        QTest::newRow("digits and punctuation") << "nº 3; utm 30t 675.432" << "Nº 3; UTM 30T 675.432";
        // µ's capital is Greek and ß's is two letters: both stay as typed.
        QTest::newRow("µ and ß") << "cable 16 µm, straße" << "CABLE 16 µM, STRAßE";
    }

    void theRemarksAreTypedInCapitals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));

        QString whileTyping;
        QVariant id;
        openByDoubleClick(f, QStringLiteral("Fderivaciones"), [&](QDialog *w) {
            // Taken before typing, so that the query at the end looks at the very record that was
            // edited.
            id = f.datos->DSderivaciones.fieldByName(QStringLiteral("ID")).value();
            auto *memo = child<ui::DBMemo>(w, QStringLiteral("DBMemo1"));
            memo->setFocus(Qt::OtherFocusReason);
            memo->selectAll(); // typed over the remarks there
            // typeText is used instead of keyClicks because the rows contain letters outside
            // ASCII.
            typeText(memo, typed);
            whileTyping = memo->toPlainText();
            // Posts with the window's own navigator while the focus is still in the memo, so the
            // last text typed has to reach the field on the way.
            QTest::mouseClick(child<ui::DBNavigator>(w, QStringLiteral("DBNavigator1"))->button(Button::Post),
                              Qt::LeftButton);
        });

        QCOMPARE(whileTyping, shown);
        QVERIFY(id.isValid());
        // Read from the table, which shows that the capitals are stored and not just displayed.
        QCOMPARE(stored(f, QStringLiteral("select OBSERVACIONES from INSTALACION_DERIVACIONES where ID = %1")
                               .arg(id.toInt()))
                     .toString(),
                 shown);
    }

    void theRemarksTakeAtMost150Characters()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));

        QString text;
        openByDoubleClick(f, QStringLiteral("Fderivaciones"), [&](QDialog *w) {
            auto *memo = child<ui::DBMemo>(w, QStringLiteral("DBMemo1"));
            memo->setFocus(Qt::OtherFocusReason);
            memo->selectAll();
            // Of 160 letters typed, the first 150 stay and the last 10 are refused. They are typed
            // small and expected in capitals, so the limit and the conversion are tested together.
            QTest::keyClicks(memo, QString(160, QLatin1Char('x')));
            text = memo->toPlainText();
            f.datos->DSderivaciones.cancel();
        });

        QCOMPARE(text, QString(150, QLatin1Char('X')));
    }
};

// Makes a QApplication and runs the private slots in order. The class is declared in a .cpp file,
// so the moc output has to be included below it.
QTEST_MAIN(WindowsDetallesTest)
#include "tst_windows_detalles.moc"
