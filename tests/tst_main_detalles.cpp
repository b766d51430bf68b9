// The cabinet and derivation pages of the main window, on the demo data:
// their grids, navigators, the refresh of the whole list, the decimal comma
// of the section columns and the detail windows they open.
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/DemoInstallations.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using Button = ui::DBNavigator::Button;

namespace {

using testing::demo::kEnviada;
using testing::demo::kHuescaEnviada;
using testing::demo::kZaragoza;

// Ties one tab page of the main window to its navigator and grid, so a test can drive either page
// through the same calls. It holds a reference and raw pointers into the fixture, so it must not
// outlive the fixture it was built from.
struct Page {
    MainWindowFixture &f;
    ui::DBNavigator *navigator;
    ui::DBGrid *grid;

    // Both controls are looked up by object name in the fixture, so renaming one in the window
    // breaks these tests at run time, not at compile time.
    Page(MainWindowFixture &fixture, int index, const char *navigatorName, const char *gridName)
        : f(fixture),
          navigator(fixture.control<ui::DBNavigator>(QString::fromLatin1(navigatorName))),
          grid(fixture.control<ui::DBGrid>(QString::fromLatin1(gridName)))
    {
        // The tab has to be switched before any click or focus check, because a grid on a hidden
        // page has neither usable cell positions nor the focus. Processing events lets the switch
        // settle before cell rectangles are read.
        fixture.window->PageControl1->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    // Clicks the real button instead of calling the data set, so the window's own handlers run
    // too. A click that opens a modal window does not return until that window closes, so its
    // answer must be queued beforehand.
    void press(Button button) const { QTest::mouseClick(navigator->button(button), Qt::LeftButton); }
    QString text(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
    int rows() const { return grid->model()->rowCount(); }
    // visualRect() answers in viewport coordinates, which is why the clicks made with this point
    // go to grid->viewport() and not to the grid itself.
    QPoint centre(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void clickCell(int row, int column) const
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(row, column));
    }
    // Each character goes where the keyboard focus is: the grid, then the
    // cell editor the first one opens.
    void type(const QString &text) const
    {
        // The editor is asked for again at each character because the first one may open it.
        // Characters outside Latin-1 cannot be typed this way. The editor is left open, so the
        // caller decides whether Return or a navigator button ends it.
        for (QChar c : text)
            QTest::keyClick(grid->cellEditor() ? grid->cellEditor() : static_cast<QWidget *>(grid), c.toLatin1());
    }
    // The offscreen platform leaves no window active after a box closes.
    void reactivate() const
    {
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    }
};

// The number is the zero-based tab index, and the data tables below use the same values: 1 for
// cabinets, 2 for derivations. Building a Page also brings its tab to the front.
Page cabinets(MainWindowFixture &f) { return Page(f, 1, "DBNavigator2", "DBGrid1"); }
Page derivations(MainWindowFixture &f) { return Page(f, 2, "DBNavigator3", "DBGrid2"); }

QStringList titles(const ui::DBGrid *grid)
{
    QStringList list;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        list.append(grid->model()->headerData(column, Qt::Horizontal).toString());
    return list;
}

// Widths in pixels by model column, the same order as titles(), so the two expected lists can be
// read side by side.
QList<int> widths(const ui::DBGrid *grid)
{
    QList<int> list;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        list.append(grid->horizontalHeader()->sectionSize(column));
    return list;
}

} // namespace

// Each test builds its own fixture and picks an installation by its ID; the cabinet and derivation
// lists then follow that row. Slots ending in _data feed the slot of the same name, which runs
// once per row with a new window.
class MainDetallesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the Spanish setup is in place before any
    // window is built. The expected texts and the decimal comma below count on it.
    void initTestCase() { ui::Application::useSpanish(); }

    void thePagesShowTheCurrentInstallationsRows()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // A failed locate would leave another installation current, and the counts below would
        // then be compared with the wrong rows, so the result is checked first.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));

        const Page armarios = cabinets(f);
        QCOMPARE(armarios.navigator->parentWidget()->objectName(), QStringLiteral("Panel3"));
        QCOMPARE(armarios.navigator->parentWidget()->height(), 29);
        QCOMPARE(titles(armarios.grid), (QStringList{"Tipo", "Columna Nº", "Nº Celdas", "Nº Circuitos",
                                                     "Disposición armario", "Disposición D.I."}));
        QCOMPARE(widths(armarios.grid), (QList<int>{178, 70, 70, 70, 245, 239}));
        QCOMPARE(armarios.grid->toolTip(), QStringLiteral("Doble clic para detalle"));
        // The bold font belongs to the cells only. The header is checked apart because it could
        // easily inherit the grid's font.
        QVERIFY(armarios.grid->font().bold());
        QVERIFY(!armarios.grid->horizontalHeader()->font().bold());
        QCOMPARE(armarios.grid->font().pointSize(), 8);
        // In column order: 1, 2, 3 with 9, 9 and 6 cells.
        QCOMPARE(armarios.rows(), 3);
        QCOMPARE((QStringList{armarios.text(0, 1), armarios.text(1, 1), armarios.text(2, 1)}),
                 (QStringList{"1", "2", "3"}));
        QCOMPARE(armarios.text(2, 2), QStringLiteral("6"));
        QVERIFY(!armarios.text(0, 0).isEmpty()); // the cabinet type's description
        // The role may combine horizontal and vertical flags, so only the horizontal centre bit is
        // compared. Qt::AlignCenter, for example, is 0x84, and masking it with AlignHCenter (0x04)
        // leaves 0x04.
        QCOMPARE(armarios.grid->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
                 int(Qt::AlignHCenter));
        // Nothing here sets the focus: showing the page has to hand it to the grid by itself, so
        // that the keyboard works at once.
        QVERIFY(armarios.grid->hasFocus());
        f.screenshot(QStringLiteral("main-page2-armarios"));

        // This brings the other tab to the front, but armarios keeps its pointers, so the hidden
        // cabinet grid can still be read at the end of the test.
        const Page derivaciones = derivations(f);
        QCOMPARE(derivaciones.navigator->parentWidget()->objectName(), QStringLiteral("Panel4"));
        QCOMPARE(titles(derivaciones.grid),
                 (QStringList{"Escal.", "Planta", "Puerta", "Nº Col.", "Nº Celda", "Tipo Sumnistro", "Sec. F", "Sec. N",
                              "Sec. T", "Observaciones (nº portal, coordenadas UTM finca, etc.)"}));
        QCOMPARE(widths(derivaciones.grid), (QList<int>{34, 33, 34, 45, 45, 106, 35, 35, 35, 466}));
        QCOMPARE(derivaciones.rows(), 8);
        QCOMPARE(derivaciones.grid->toolTip(), QStringLiteral("Doble clic para detalle"));
        // Sections with one decimal and the comma.
        QVERIFY(derivaciones.grid->model()->match(derivaciones.grid->model()->index(0, 6), Qt::DisplayRole,
                                                  QStringLiteral("16,0"), 1, Qt::MatchExactly).size() == 1);
        QVERIFY(derivaciones.grid->hasFocus());
        f.screenshot(QStringLiteral("main-page3-derivaciones"));

        // Another installation replaces both lists; the sent one has two cabinets.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kHuescaEnviada));
        // No refresh is pressed: moving the installation alone takes the derivations from 8 rows
        // to 5 and the cabinets from 3 to 2, on the hidden page as well.
        QCOMPARE(derivaciones.rows(), 5);
        QCOMPARE(armarios.rows(), 2);
    }

    // Follows one insert from the click to the cancel: the pending installation is posted, a key
    // is taken, the detail window opens on the new row, and closing that window leaves the row
    // pending in the grid.
    void insertFromTheNavigatorBeginsACabinetOfTheInstallation()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 3));
        const Page armarios = cabinets(f);
        QCOMPARE(armarios.rows(), 2);
        // A pending change of the installation, saved before the cabinet is begun.
        f.datos->DSinstalacion.edit();
        // The edit is deliberately left unposted. The checks after the insert expect the click to
        // have stored 41.5 and returned the installation to Browse.
        f.datos->DSinstalacion.fieldByName(QStringLiteral("POTENCIA")).setValue(41.5);
        // gen_id with a step of 0 reads the generator without advancing it. If it stands at 20,
        // the new cabinet must get 21. It has to be read before the insert, which takes the next
        // value.
        const int keys = stored(f, QStringLiteral("select gen_id(INSTALACION_ARMARIO, 0) from rdb$database")).toInt();

        // The cabinet window opens by itself, modally, on the new row.
        QString opened;
        // Starting from Inactive, and from an empty name, makes the comparisons fail if the window
        // never opens and the callback never runs.
        db::DataSetState stateWhileOpen = db::DataSetState::Inactive;
        ModalAnswerer answer;
        // The callback runs while press() is still inside the modal window, so it is the only
        // place to see the state during the insert. It must close the window, or the click would
        // not return.
        answer.then([&](QWidget *window) {
            opened = window->objectName();
            stateWhileOpen = f.datos->DSarmarios.state();
            window->close();
        });
        armarios.press(Button::Insert);
        QVERIFY(answer.allAnswered());
        QCOMPARE(opened, QStringLiteral("Farmarios"));
        QCOMPARE(stateWhileOpen, db::DataSetState::Insert);

        // Closed in the middle of the insert, the row is still pending here.
        db::DataSet &set = f.datos->DSarmarios;
        QCOMPARE(set.state(), db::DataSetState::Insert);
        QCOMPARE(set.fieldByName(QStringLiteral("INSTALACION")).value().toInt(), 3);
        // The key is already in the row before it is posted, and exactly one value was taken from
        // the generator for it.
        QCOMPARE(set.fieldByName(QStringLiteral("ID")).value().toInt(), keys + 1);
        // The two stored cabinets plus the pending one. The extra row exists only in the data set
        // until it is posted.
        QCOMPARE(armarios.rows(), 3);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(stored(f, QStringLiteral("select POTENCIA from INSTALACION where ID = 3")).toDouble(), 41.5);

        // Cancel drops the untouched row again.
        armarios.press(Button::Cancel);
        QCOMPARE(set.state(), db::DataSetState::Browse);
        QCOMPARE(armarios.rows(), 2);
    }

    // Both ways of adding a row, on both pages, because the navigator button and the Insert key
    // reach the data set by different routes and each must meet the same refusal.
    void addingToASentInstallationIsRefused_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("fromGrid");
        QTest::newRow("cabinet, navigator") << 1 << false;
        QTest::newRow("cabinet, Insert key") << 1 << true;
        QTest::newRow("derivation, navigator") << 2 << false;
        QTest::newRow("derivation, Insert key") << 2 << true;
    }

    void addingToASentInstallationIsRefused()
    {
        QFETCH(int, page);
        QFETCH(bool, fromGrid);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kHuescaEnviada));
        // Confirms that the demo installation really counts as sent. Otherwise a missing refusal
        // could be blamed on the window instead of the data.
        QVERIFY(f.window->CBenviado->isChecked());
        const Page p = page == 1 ? cabinets(f) : derivations(f);
        const int rows = p.rows();

        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        if (fromGrid) {
            // keyClick delivers the key to the grid whether or not it has the focus, so this check
            // is what shows that a user's key would arrive there too.
            QVERIFY(p.grid->hasFocus());
            QTest::keyClick(p.grid, Qt::Key_Insert);
        } else {
            p.press(Button::Insert);
        }
        QTRY_VERIFY(answer.allAnswered());
        // Comparing the whole list proves that exactly one box appeared. It also has to come
        // before constFirst(), which needs a list that is not empty.
        QCOMPARE(answer.texts(), QStringList{kEnviada});
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::Critical));
        // The refusal must come before the data set enters Insert, leaving neither an open state
        // nor an extra blank row.
        QCOMPARE(p.grid->dataSet()->state(), db::DataSetState::Browse);
        QCOMPARE(p.rows(), rows);
    }

    // Each update writes the same value into all the rows of installation 1, and column is where
    // the grid shows it. The cabinets go from 9, 9 and 6 cells to 12 in each.
    void refreshReadsTheWholeListAgain_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("update");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cabinets") << 1 << QStringLiteral("update INSTALACION_ARMARIO set N_CELDAS = 12 where INSTALACION = 1")
                                  << 2 << QStringLiteral("12");
        QTest::newRow("derivations")
            << 2 << QStringLiteral("update INSTALACION_DERIVACIONES set OBSERVACIONES = 'REVISADA' where INSTALACION = 1")
            << 9 << QStringLiteral("REVISADA");
    }

    void refreshReadsTheWholeListAgain()
    {
        QFETCH(int, page);
        QFETCH(QString, update);
        QFETCH(int, column);
        QFETCH(QString, shown);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page p = page == 1 ? cabinets(f) : derivations(f);
        // Starts away from the top, so the return to the first row after the refresh can be told
        // from never having moved. recNo() counts from 0, like the grid's rows.
        p.clickCell(2, 0);
        QCOMPARE(p.grid->dataSet()->recNo(), 2);

        // Another workstation changes every row.
        storeElsewhere(f, update);
        // The grid must still show the old value here. Without this check the loop below could
        // pass without the refresh having read anything.
        QVERIFY(p.text(0, column) != shown);

        p.press(Button::Refresh);
        // An empty list would skip this loop, but the check of recNo() after it would then fail,
        // since an empty set gives -1 and not 0.
        for (int row = 0; row < p.rows(); ++row)
            QCOMPARE(p.text(row, column), shown);
        QCOMPARE(p.grid->dataSet()->recNo(), 0);
        QCOMPARE(p.grid->currentIndex().row(), 0);
    }

    // %1 in the query is replaced by the ID of the edited row. The remarks are typed in lower case
    // and expected in capitals, both in the table and in the grid.
    void refreshPostsAPendingEditFirst_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cabinet, cells") << 1 << 2 << QStringLiteral("7")
                                        << QStringLiteral("select N_CELDAS from INSTALACION_ARMARIO where ID = %1")
                                        << QStringLiteral("7");
        QTest::newRow("derivation, remarks")
            << 2 << 9 << QStringLiteral("nueva")
            << QStringLiteral("select OBSERVACIONES from INSTALACION_DERIVACIONES where ID = %1")
            << QStringLiteral("NUEVA");
    }

    // What is typed into a row, its cell still open, is stored before the
    // list is read anew.
    void refreshPostsAPendingEditFirst()
    {
        QFETCH(int, page);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page p = page == 1 ? cabinets(f) : derivations(f);
        p.clickCell(0, column);
        // The click has made the first row current, so this is the ID of the row about to be
        // edited. It is read before the refresh, which may move the current record.
        const QString id = p.grid->dataSet()->fieldByName(QStringLiteral("ID")).asString();
        p.type(typed);
        // The open editor is the point of the test: the typed text has not yet been confirmed with
        // Return or the Post button when Refresh is pressed.
        QVERIFY(p.grid->cellEditor());

        p.press(Button::Refresh);
        QCOMPARE(p.grid->dataSet()->state(), db::DataSetState::Browse);
        QCOMPARE(stored(f, sql.arg(id)).toString(), expected);
        QCOMPARE(p.text(0, column), expected);
    }

    // Typing the second cabinet's column number into the first, 2 over 1, breaks the rule that a
    // column number is unique within an installation. The post made by the refresh fails, and the
    // reload must not go on and discard the edit.
    void aRefusedPendingEditStopsTheRefresh()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page p = cabinets(f);
        const QString taken = p.text(1, 1); // the second cabinet's column
        const QString own = p.text(0, 1);
        p.clickCell(0, 1);
        const QString id = f.datos->DSarmarios.fieldByName(QStringLiteral("ID")).asString();
        p.type(taken);

        ModalAnswerer answer;
        answer.acknowledge();
        p.press(Button::Refresh);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{QStringLiteral("Este número de columna ya existe en esta instalación.")});
        QCOMPARE(answer.seen().constFirst().icon, int(QMessageBox::Critical));
        // The edit is still there to be corrected; nothing was stored.
        QCOMPARE(f.datos->DSarmarios.state(), db::DataSetState::Edit);
        // The data set keeps the typed 2 while the table still holds 1, which shows that the list
        // was not read again over the edit.
        QCOMPARE(f.datos->DSarmarios.fieldByName(QStringLiteral("N_COLUMNAS")).asString(), taken);
        QCOMPARE(stored(f, QStringLiteral("select N_COLUMNAS from INSTALACION_ARMARIO where ID = %1").arg(id)).toString(),
                 own);
        // Drops the refused value, so the fixture is not taken down with an edit that could not be
        // posted.
        f.datos->DSarmarios.cancel();
    }

    // The counterpart of the refresh test: the stored cell count becomes 12, but the grid must go
    // on showing 9 after a plain move.
    void otherButtonsDoNotReloadTheList()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page armarios = cabinets(f);
        // Last goes to record 2 of the three, so that Prior has somewhere to move and ends on
        // record 1. The update falls between the two clicks.
        armarios.press(Button::Last);
        storeElsewhere(f, QStringLiteral("update INSTALACION_ARMARIO set N_CELDAS = 12 where INSTALACION = 1"));
        armarios.press(Button::Prior);
        // Moving reads nothing anew: the rows keep what was read.
        QCOMPARE(f.datos->DSarmarios.recNo(), 1);
        QCOMPARE(armarios.text(0, 2), QStringLiteral("9"));
    }

    // The three section columns turn the full stop into a comma, while the two text columns must
    // keep it. The type of value, number or text, also decides how the stored result is compared.
    void aFullStopInTheSectionsIsTheDecimalComma_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Sec. F") << 6 << "SECCION_FUERZA" << "2.5" << "2,5" << QVariant(2.5);
        QTest::newRow("Sec. N") << 7 << "SECCION_NEUTRO" << "12.5" << "12,5" << QVariant(12.5);
        QTest::newRow("Sec. T") << 8 << "SECCION_TIERRA" << "6.5" << "6,5" << QVariant(6.5);
        QTest::newRow("Observaciones keeps it") << 9 << "OBSERVACIONES" << "portal 2.b" << "PORTAL 2.B"
                                                << QVariant(QStringLiteral("PORTAL 2.B"));
        QTest::newRow("Planta keeps it") << 1 << "PLANTA" << "1.a" << "1.A" << QVariant(QStringLiteral("1.A"));
    }

    void aFullStopInTheSectionsIsTheDecimalComma()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, value);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page p = derivations(f);
        p.clickCell(0, column);
        // Ties the column number to its field, so a change in the order of the columns fails here
        // and not later with a puzzling value.
        QCOMPARE(p.grid->currentFieldName(), field);

        p.type(typed);
        // Return closes the cell but does not post the row. Events are processed before the cell
        // is read, in case the editor finishes its work through queued ones.
        QTest::keyClick(p.grid->cellEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(p.text(0, column), shown);
        p.press(Button::Post);
        QCOMPARE(f.datos->DSderivaciones.state(), db::DataSetState::Browse);

        const QVariant saved =
            stored(f, QStringLiteral("select %1 from INSTALACION_DERIVACIONES where ID = %2")
                          .arg(field, f.datos->DSderivaciones.fieldByName(QStringLiteral("ID")).asString()));
        // Numbers are compared as numbers, so the way the database or the locale writes them does
        // not matter: 2.5 typed, 2,5 shown, 2.5 stored.
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(saved.toDouble(), value.toDouble());
        else
            QCOMPARE(saved.toString(), value.toString());
    }

    // Installation 0 is not an ID but the mark for the case with an empty list, which stays on the
    // installation the window opens with.
    void doubleClickShowsTheDetailWindowOnTheCurrentRow_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("installation");
        QTest::newRow("cabinet") << 1 << "Farmarios" << kZaragoza;
        QTest::newRow("derivation") << 2 << "Fderivaciones" << kZaragoza;
        QTest::newRow("cabinet, empty list") << 1 << "Farmarios" << 0;
    }

    void doubleClickShowsTheDetailWindowOnTheCurrentRow()
    {
        QFETCH(int, page);
        QFETCH(QString, window);
        QFETCH(int, installation);
        MainWindowFixture f;
        QVERIFY(f.started);
        if (installation)
            QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), installation));
        else
            storeElsewhere(f, QStringLiteral("delete from INSTALACION_ARMARIO where INSTALACION = 4"));
        const Page p = page == 1 ? cabinets(f) : derivations(f);
        if (!installation) {
            // Removing the rows in the table does not empty a list that has already been read, so
            // the page is refreshed before the double click.
            p.press(Button::Refresh);
            QCOMPARE(p.rows(), 0);
        }

        // The detail window of that name is shown modally, with the row
        // double-clicked current (an empty list opens it all the same).
        ModalAnswerer answer;
        QString seenWindow;
        // -2 is neither a row number nor the -1 of an empty set, so it shows that the callback
        // never ran.
        int currentRow = -2;
        answer.then([&](QWidget *modal) {
            seenWindow = modal->objectName();
            currentRow = p.grid->dataSet()->recNo();
            modal->close();
        });
        // An empty list has no cell to aim at, so a fixed point inside the viewport is used.
        // Otherwise the double click lands on row 1, not the first, to prove that it moves the
        // current record.
        QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, installation ? p.centre(1, 1) : QPoint(40, 20));
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(seenWindow, window);
        QCOMPARE(currentRow, installation ? 1 : -1);
    }
};

// Supplies main() with a QApplication. The test class lives in a .cpp file, so its moc output must
// be included after the class.
QTEST_MAIN(MainDetallesTest)
#include "tst_main_detalles.moc"
