// The data grid over the demo database: rows, titles, display formats and
// lookup texts; the current row both ways; editing in place under the data
// module's rules (typing, Enter, moving, Insert, Down past the last row,
// Ctrl+Delete, Esc, a new row dropped when the focus leaves, the lookup
// drop-down, the key hook); rows read as the grid scrolls; a read-only query.
#include "platform/db/EditableDataSet.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/NotificationLog.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestOutput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

using testing::DatosFixture;
using testing::ModalAnswerer;

namespace {

// Compared character by character with the text of the error box, so it has to match the rule's
// message exactly, including the missing accent.
const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

using testing::outputFolder;

// One column as the tests describe it. The field name is read as Latin-1 and the title as UTF-8,
// because titles hold characters such as "º" and "ó". The alignment is horizontal; the vertical
// centring is added by the model.
struct GridColumn {
    const char *field;
    const char *title;
    int width;
    Qt::Alignment alignment;
};

// The cabinet and derivation grids as the main window's pages configure them.
const QList<GridColumn> kCabinetColumns = {
    {"Ntipo", "Tipo", 178, Qt::AlignLeft},
    {"N_COLUMNAS", "Columna Nº", 70, Qt::AlignHCenter},
    {"N_CELDAS", "Nº Celdas", 70, Qt::AlignHCenter},
    {"N_CIRCUITO", "Nº Circuitos", 70, Qt::AlignHCenter},
    {"Ndiposicion", "Disposición armario", 245, Qt::AlignLeft},
    {"NdisposicionDI", "Disposición D.I.", 239, Qt::AlignLeft},
};
// The tests address these columns by position: 1 is PLANTA, 3 is N_COLUMNA, 5 the supply type, 6
// and 7 are sections and 9 the remarks. Reordering the list means changing those numbers too.
const QList<GridColumn> kDerivationColumns = {
    {"ESCALERA", "Escal.", 34, Qt::AlignHCenter},
    {"PLANTA", "Planta", 33, Qt::AlignHCenter},
    {"PUERTA", "Puerta", 34, Qt::AlignHCenter},
    {"N_COLUMNA", "Nº Col.", 45, Qt::AlignHCenter},
    {"N_CELDA", "Nº Celda", 45, Qt::AlignHCenter},
    {"Ntiposuministro", "Tipo Sumnistro", 106, Qt::AlignLeft},
    {"SECCION_FUERZA", "Sec. F", 35, Qt::AlignRight},
    {"SECCION_NEUTRO", "Sec. N", 35, Qt::AlignRight},
    {"SECCION_TIERRA", "Sec. T", 35, Qt::AlignRight},
    {"OBSERVACIONES", "Observaciones (nº portal, coordenadas UTM finca, etc.)", 466, Qt::AlignLeft},
};

// A page: a navigator over a grid, and another control of the same window
// for the focus to go to.
struct Page {
    // Builds the window, attaches the navigator and the grid to the same source, and returns once
    // the grid has the keyboard focus. The tests can then send keys straight away.
    Page(db::DataSource *source, const QList<GridColumn> &columns)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(4, 4, 4, 4);
        navigator = new ui::DBNavigator(&window);
        navigator->setFixedHeight(25);
        layout->addWidget(navigator, 0, Qt::AlignLeft);
        grid = new ui::DBGrid(&window);
        // The font is fixed because one test depends on text widths: "NAVE 1" has to be wider than
        // its 33 pixel column.
        QFont rows(QStringLiteral("Arial"));
        rows.setPointSize(8);
        rows.setBold(true);
        grid->setFont(rows);
        QFont titles(QStringLiteral("Arial"));
        titles.setPointSize(8);
        grid->horizontalHeader()->setFont(titles);
        grid->setToolTip(QStringLiteral("Doble clic para detalle"));
        for (const GridColumn &c : columns)
            grid->addColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width, c.alignment);
        layout->addWidget(grid);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("Other"));
        layout->addWidget(other);
        navigator->setDataSource(source);
        // The source is attached after the columns are added, so the grid already knows which
        // fields to show when the data arrives. Sharing the source with the navigator makes its
        // buttons act on the record that the grid shows as current.
        grid->setDataSource(source);
        window.resize(900, 300);
        window.show();
        // Keyboard focus is given to widgets of the active window, so activation has to be waited
        // for before the grid asks for the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
    }

    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    QString text(int row, int column) const { return cell(row, column).data().toString(); }
    QPoint centre(int row, int column) const { return grid->visualRect(cell(row, column)).center(); }
    // visualRect is relative to the viewport, so the click is sent there and not to the grid,
    // whose own coordinates start at the frame and the headers.
    void clickCell(int row, int column) const { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(row, column)); }
    // Each character goes where the keyboard focus is: the grid, then the
    // editor the first one opens.
    void type(const QString &text) const
    {
        // The editor is looked up again for each character. With "72" the 7 goes to the grid and
        // opens the editor, and the 2 then goes into that editor.
        for (QChar c : text)
            QTest::keyClick(grid->cellEditor() ? grid->cellEditor() : static_cast<QWidget *>(grid), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) const
    {
        // Unlike type(), this follows the real focus, so the same call reaches the editor, the
        // grid or another control as the test left it. The grid is the fallback when no widget has
        // the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(grid);
        QTest::keyClick(target, k, modifiers);
        // Enter in an editor stores it through a queued call.
        QCoreApplication::processEvents();
    }
    // What the window manager does when a box closes: the window under it
    // is active again (the offscreen platform leaves none active).
    void reactivate()
    {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    ui::DataSetModel::Indicator indicator(int row) const { return grid->dataSetModel()->indicator(row); }

    // The other widgets are children of this window and are deleted with it, so the pointers below
    // own nothing. The tests declare a Page after the data it shows, which destroys the window
    // before its data source.
    QWidget window;
    ui::DBNavigator *navigator = nullptr;
    ui::DBGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

// Reads with its own query, not through the data sets or the grid, so the tests can check what
// reached the table. Parameter names are given without their colon.
QVariant valueOf(DatosFixture &f, const QString &sql, const QVariantMap &params = {})
{
    return db::selectValue(f.datos->IBTrans, sql, params);
}

int cabinetsOf(DatosFixture &f, int installation)
{
    return valueOf(f, QStringLiteral("select count(*) from INSTALACION_ARMARIO where INSTALACION = :I"),
                   {{QStringLiteral("I"), installation}})
        .toInt();
}

// The managers, without any rule: a plain editable data set.
struct Managers {
    // The condition goes between the select and its order, and the space after GESTORES keeps the
    // two apart. "where ID < 0" gives an editable set with no rows; without a condition the demo
    // database gives one.
    explicit Managers(const QString &where = {})
        : database(testing::TestDatabase::Contents::Demo), session(database.path()),
          dataSet(QStringLiteral("DSgestores"), *session.transaction, QStringLiteral("GESTORES"))
    {
        dataSet.sql = QStringList{QStringLiteral("select * from GESTORES ") + where, QStringLiteral("order by NOMBRE")};
        dataSet.generatorName = QStringLiteral("NGESTOR");
        dataSet.open();
    }
    // Counts the whole table whatever condition the data set was opened with, so a record that is
    // still being inserted is not included.
    int stored() const
    {
        return db::selectValue(*session.transaction, QStringLiteral("select count(*) from GESTORES")).toInt();
    }

    // The order of these members matters. The session needs the database's path, the data set
    // needs the session's transaction and the source points to the data set; they are built in
    // this order and destroyed in reverse.
    testing::TestDatabase database;
    testing::Session session;
    db::EditableDataSet dataSet;
    db::DataSource source{QStringLiteral("Sgestores"), &dataSet};
};

const QList<GridColumn> kManagerColumns = {
    {"NOMBRE", "Nombre", 250, Qt::AlignLeft},
    {"EMAIL", "e-mail", 250, Qt::AlignLeft},
    {"TELEFONO", "Teléfono", 100, Qt::AlignLeft},
};

} // namespace

// The tests edit, insert and delete, and each builds its own fixture. The fixed row counts and
// values they expect, such as two cabinets or four cells, rely on starting from the same data each
// time.
class TestGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are Spanish, from the title "Confirmación" to the decimal comma in
    // "10,0", so the language is set before the first test.
    void initTestCase() { ui::Application::useSpanish(); }

    void rowsTitlesFormatsAndLookups()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first();
        db::DataSet &derivations = f.datos->DSderivaciones;
        Page page(&f.datos->Sderivaciones, kDerivationColumns);
        QAbstractItemModel *model = page.grid->model();

        QCOMPARE(model->rowCount(), derivations.recordCount());
        // The fixed number backs up the comparison above, which would also hold if both sides were
        // empty.
        QCOMPARE(model->rowCount(), 8);
        QCOMPARE(model->columnCount(), kDerivationColumns.size());
        for (int c = 0; c < kDerivationColumns.size(); ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(kDerivationColumns[c].title));
            // Titles are centred whatever the alignment of their column, so this expects the same
            // value even for the remarks, whose cells are aligned to the left.
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                     Qt::Alignment(Qt::AlignCenter));
            QCOMPARE(page.grid->horizontalHeader()->sectionSize(c), kDerivationColumns[c].width);
        }
        QCOMPARE(model->data(page.cell(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignHCenter | Qt::AlignVCenter);

        // Every row shows its record: the sections with one decimal, the
        // supply type by its description.
        const db::Field &planta = derivations.fieldByName(QStringLiteral("PLANTA"));
        const db::Field &fuerza = derivations.fieldByName(QStringLiteral("SECCION_FUERZA"));
        const db::Field &tipo = derivations.fieldByName(QStringLiteral("TIPO_SUMINISTRO"));
        for (int row = 0; row < model->rowCount(); ++row) {
            QCOMPARE(page.text(row, 1), planta.valueAt(row).toString());
            // The expected text is built with the Spanish locale, so a section of 2.5 has to read
            // "2,5" and one of 10 has to read "10,0".
            QCOMPARE(page.text(row, 6), QLocale(QLocale::Spanish).toString(fuerza.valueAt(row).toDouble(), 'f', 1));
            // The record stores the key in TIPO_SUMINISTRO while the column shows the lookup field
            // Ntiposuministro. The description is queried separately, so the lookup is not checked
            // against itself.
            const QVariant description =
                valueOf(f, QStringLiteral("select DESCRIPCION from TIPO_SUMINISTRO_DERIVACION where ID = :ID"),
                        {{QStringLiteral("ID"), tipo.valueAt(row)}});
            QCOMPARE(page.text(row, 5), description.toString());
        }
        // "0.0" shows whole sections with their decimal.
        const db::Field &id = derivations.fieldByName(QStringLiteral("ID"));
        int first = 0;
        // The row of this record is searched for by its ID instead of being assumed from the
        // order. The loop has no other end, so the record with ID 1 must belong to the first
        // installation.
        while (id.valueAt(first).toInt() != 1)
            ++first;
        QCOMPARE(page.text(first, 6), QStringLiteral("10,0"));
        QCOMPARE(model->data(page.cell(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Doble clic para detalle"));
    }

    void currentRowFollowsBothWays()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first();
        db::DataSet &derivations = f.datos->DSderivaciones;
        Page page(&f.datos->Sderivaciones, kDerivationColumns);
        QCOMPARE(page.grid->currentIndex().row(), 0);
        QCOMPARE(page.indicator(0), ui::DataSetModel::Indicator::Current);

        // From the data set to the grid first; the click further down tests the opposite
        // direction, from the grid to the data set.
        derivations.moveTo(3);
        QCOMPARE(page.grid->currentIndex().row(), 3);
        QCOMPARE(page.indicator(3), ui::DataSetModel::Indicator::Current);
        QCOMPARE(page.indicator(0), ui::DataSetModel::Indicator::None);

        page.clickCell(5, 2);
        QCOMPARE(derivations.recNo(), 5);
        QCOMPARE(page.grid->currentIndex(), page.cell(5, 2));
        page.key(Qt::Key_Up);
        QCOMPARE(derivations.recNo(), 4);
        QTest::mouseClick(page.navigator->button(ui::DBNavigator::Button::Last), Qt::LeftButton);
        QCOMPARE(page.grid->currentIndex().row(), 7);
        // Column 2 was chosen by the click on row 5, and moving through the navigator must not
        // lose it.
        QCOMPARE(page.grid->currentIndex().column(), 2);

        // Tab and Shift+Tab move between the columns of the row.
        page.key(Qt::Key_Tab);
        QCOMPARE(page.grid->currentIndex(), page.cell(7, 3));
        QCOMPARE(page.grid->currentFieldName(), QStringLiteral("N_COLUMNA"));
        page.key(Qt::Key_Backtab);
        // Two steps back from column 3 lead to column 1. The record number checked below stays at
        // 7, because moving between columns does not leave the row.
        page.key(Qt::Key_Backtab);
        QCOMPARE(page.grid->currentIndex(), page.cell(7, 1));
        QCOMPARE(page.grid->currentFieldName(), QStringLiteral("PLANTA"));
        QCOMPARE(derivations.recNo(), 7);

        // Another installation: the grid shows its rows, on the first.
        f.datos->DSinstalacion.last();
        QCOMPARE(page.grid->model()->rowCount(), derivations.recordCount());
        QCOMPARE(page.grid->currentIndex().row(), 0);
        QCOMPARE(page.grid->horizontalHeader()->sectionSize(9), 466); // widths survive the reopening
    }

    void typingEditsTheCellAndMovingPostsIt()
    {
        DatosFixture f; // the last installation: two cabinets
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        // Kept as a value while the first row is current. The test moves to the second row before
        // it looks this record up in the table, and by then the field would give the other ID.
        const QVariant id = cabinets.fieldByName(QStringLiteral("ID")).value();
        const db::Field &cells = cabinets.fieldByName(QStringLiteral("N_CELDAS"));
        QCOMPARE(cells.asInteger(), 4);

        page.clickCell(0, 2);
        page.type(QStringLiteral("7"));
        QVERIFY(qobject_cast<QLineEdit *>(page.grid->cellEditor()));
        // The cell held 4, so the first key replaces the old value: the editor shows "7" and not
        // "47".
        QCOMPARE(qobject_cast<QLineEdit *>(page.grid->cellEditor())->text(), QStringLiteral("7"));
        QCOMPARE(cabinets.state(), db::DataSetState::Edit);
        QCOMPARE(page.indicator(0), ui::DataSetModel::Indicator::Edit);
        page.type(QStringLiteral("2"));

        // Enter stores the cell in the field; the record is still being edited.
        page.key(Qt::Key_Return);
        QVERIFY(!page.grid->cellEditor());
        QCOMPARE(cells.asInteger(), 72);
        QCOMPARE(page.text(0, 2), QStringLiteral("72"));
        QCOMPARE(cabinets.state(), db::DataSetState::Edit);

        // Moving to another row posts it.
        page.key(Qt::Key_Down);
        QCOMPARE(cabinets.recNo(), 1);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        // The table is queried as well because the Browse state alone would not show that 72 was
        // written.
        QCOMPARE(valueOf(f, QStringLiteral("select N_CELDAS from INSTALACION_ARMARIO where ID = :ID"),
                         {{QStringLiteral("ID"), id}})
                     .toInt(),
                 72);

        // What is typed and not yet stored goes in with the navigator's post.
        page.clickCell(1, 2);
        page.type(QStringLiteral("9"));
        // The 9 is still in the open editor when the button is clicked. The editor's text has to
        // reach the field before the post, or the record would be stored with its old value.
        QTest::mouseClick(page.navigator->button(ui::DBNavigator::Button::Post), Qt::LeftButton);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        QVERIFY(!page.grid->cellEditor());
        QCOMPARE(cells.valueAt(1).toInt(), 9);
    }

    void insertBeginsARowUnderTheRules()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first(); // three cabinets
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        page.clickCell(1, 1);
        page.key(Qt::Key_Insert);
        QCOMPARE(cabinets.state(), db::DataSetState::Insert);
        // The new record takes the position of the current one. With row 1 current it becomes row
        // 1, and the cabinet that was there moves to row 2.
        QCOMPARE(cabinets.recNo(), 1);
        QCOMPARE(page.grid->model()->rowCount(), 4);
        QCOMPARE(page.grid->currentIndex().row(), 1);
        QCOMPARE(page.indicator(1), ui::DataSetModel::Indicator::Insert);
        QCOMPARE(page.text(1, 1), QString());
        // A new cabinet makes the data module ask its view for the detail window, and the
        // fixture's view notes down the name instead.
        QCOMPARE(f.view.detailWindowsShown, QStringList{"Farmarios"});
        QCOMPARE(cabinets.fieldByName(QStringLiteral("INSTALACION")).asInteger(), 1);

        // Untouched and left: dropped, and the row clicked is the one current.
        const QVariant third = cabinets.fieldByName(QStringLiteral("ID")).valueAt(3);
        page.clickCell(3, 1);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        QCOMPARE(page.grid->model()->rowCount(), 3);
        QCOMPARE(cabinets.fieldByName(QStringLiteral("ID")).value(), third);
        QCOMPARE(page.grid->currentIndex().row(), cabinets.recNo());
        QCOMPARE(cabinetsOf(f, 1), 3);
    }

    void insertAndDeleteRepaintTheGridOnce()
    {
        Managers m;
        // Defaults of a new record, each told to the controls as it is set.
        m.dataSet.onNewRecord = [](db::DataSet &ds) {
            ds.fieldByName(QStringLiteral("NOMBRE")).setText(QStringLiteral("NUEVO"));
            ds.fieldByName(QStringLiteral("EMAIL")).setText(QStringLiteral("nuevo@example.com"));
        };
        testing::NotificationLog controls;
        controls.setSource(&m.source);
        // The model is used without a grid, and the log listens on the same source as a second
        // control. What the model repaints can then be compared with what the data set announced.
        ui::DataSetModel model;
        for (const GridColumn &column : kManagerColumns)
            model.addColumn({QString::fromLatin1(column.field), QString::fromUtf8(column.title), column.width,
                             column.alignment});
        model.setDataSource(&m.source);
        const int rows = model.rowCount();
        QVERIFY(rows > 0);
        // The spy is made after the source is attached, so the signals of the first filling are
        // not counted.
        QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);

        m.dataSet.insert();
        QCOMPARE(model.rowCount(), rows + 1);
        QCOMPARE(model.data(model.index(m.dataSet.recNo(), 0)).toString(), QStringLiteral("NUEVO"));
        // Each kind of change once, the defaults as the record's change.
        QCOMPARE(controls.events, (QStringList{QStringLiteral("StateChanged"), QStringLiteral("LayoutChanged"),
                                              QStringLiteral("Scrolled"), QStringLiteral("RecordChanged")}));
        QCOMPARE(repaints.count(), 1);

        m.dataSet.post();
        // Posting sends notices of its own, so both records are emptied before the deletion is
        // measured.
        controls.events.clear();
        repaints.clear();
        m.dataSet.deleteRecord();
        QCOMPARE(model.rowCount(), rows);
        // There is no StateChanged here: the record had been posted, so the data set is in Browse
        // before the deletion and after it.
        QCOMPARE(controls.events, (QStringList{QStringLiteral("LayoutChanged"), QStringLiteral("Scrolled")}));
        QCOMPARE(repaints.count(), 1);
    }

    void insertedRowIsPostedWhenLeft()
    {
        Managers m;
        Page page(&m.source, kManagerColumns);
        page.key(Qt::Key_Insert);
        QCOMPARE(m.dataSet.state(), db::DataSetState::Insert);
        page.type(QStringLiteral("ZUERA GESTIONES"));
        // Tab stores the typed name in the field and moves to the next column. The record itself
        // stays in Insert until its row is left.
        page.key(Qt::Key_Tab);
        QCOMPARE(page.grid->currentIndex(), page.cell(0, 1));
        page.key(Qt::Key_Up); // no row above: the record stays
        // The new record is at row 0 and the existing manager at row 1, so Down leaves the row and
        // posts it. The table then holds two managers.
        page.key(Qt::Key_Down);
        QCOMPARE(m.dataSet.state(), db::DataSetState::Browse);
        QCOMPARE(m.stored(), 2);
        QCOMPARE(page.text(0, 0), QStringLiteral("ZUERA GESTIONES"));
    }

    void downPastTheLastRowAppends()
    {
        DatosFixture f; // the last installation: two cabinets
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        page.clickCell(0, 1);
        page.key(Qt::Key_Down);
        QCOMPARE(cabinets.recNo(), 1);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);

        // The last of the two rows is already current, so this second Down has nowhere to go and
        // appends a record at index 2.
        page.key(Qt::Key_Down);
        QCOMPARE(cabinets.state(), db::DataSetState::Insert);
        QCOMPARE(cabinets.recNo(), 2);
        QCOMPARE(page.grid->model()->rowCount(), 3);
        QCOMPARE(page.grid->currentIndex().row(), 2);
        QCOMPARE(f.view.detailWindowsShown, QStringList{"Farmarios"});

        // An untouched new last row: Down again adds nothing more.
        page.key(Qt::Key_Down);
        QCOMPARE(page.grid->model()->rowCount(), 3);
        // A second insertion would have asked for the detail window again, so the count would show
        // it even if the number of rows looked right.
        QCOMPARE(f.view.detailWindowsShown.size(), 1);

        // Esc drops it.
        page.key(Qt::Key_Escape);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        QCOMPARE(page.grid->model()->rowCount(), 2);
        QCOMPARE(cabinets.recNo(), 1);
        QCOMPARE(page.grid->currentIndex().row(), 1);
    }

    void ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        // The last installation starts with two cabinets: cancelling leaves 2 and accepting leaves
        // 1.
        QTest::newRow("Cancelar keeps the row") << QStringLiteral("Cancelar") << 2;
        QTest::newRow("OK deletes it") << QStringLiteral("OK") << 1;
    }

    void ctrlDeleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        DatosFixture f;
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        page.clickCell(0, 3);
        ModalAnswerer boxes;
        // The answer is prepared before the key is sent, because the box opens while that key is
        // being handled and something has to close it.
        boxes.press(answer);
        page.key(Qt::Key_Delete, Qt::ControlModifier);
        QTRY_VERIFY(boxes.allAnswered());
        QCOMPARE(boxes.texts(), QStringList{"¿Desea eliminar el registro?"});
        QCOMPARE(boxes.seen()[0].title, QStringLiteral("Confirmación"));
        QCOMPARE(cabinets.recordCount(), left);
        QCOMPARE(page.grid->model()->rowCount(), left);
        // The same number is expected from the data set, the grid and the table, where 4 is the ID
        // of the last installation. A row taken off the screen but not deleted would show up here.
        QCOMPARE(cabinetsOf(f, 4), left);
        QCOMPARE(page.grid->currentIndex().row(), 0);
    }

    void escAbandonsTheChangeOfTheRow()
    {
        DatosFixture f;
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        const db::Field &cells = cabinets.fieldByName(QStringLiteral("N_CELDAS"));

        // In the editor: it closes unwritten and the record is no longer edited.
        page.clickCell(0, 2);
        page.type(QStringLiteral("8"));
        QVERIFY(page.grid->cellEditor());
        page.key(Qt::Key_Escape);
        QVERIFY(!page.grid->cellEditor());
        // One Esc in the editor does both things: it discards the typed text and takes the record
        // out of Edit. A second key is not needed.
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        QCOMPARE(cells.asInteger(), 4);

        // Stored in the field, then abandoned from the grid.
        page.type(QStringLiteral("8"));
        page.key(Qt::Key_Return);
        QCOMPARE(cells.asInteger(), 8);
        // The 8 is now in the field and no editor is open, so this Esc reaches the grid, which
        // cancels the record and brings the stored 4 back.
        page.key(Qt::Key_Escape);
        QCOMPARE(cabinets.state(), db::DataSetState::Browse);
        QCOMPARE(cells.asInteger(), 4);
        QCOMPARE(page.text(0, 2), QStringLiteral("4"));
    }

    void untouchedNewRowIsDroppedWhenTheFocusLeaves()
    {
        Managers m;
        Page page(&m.source, kManagerColumns);
        page.key(Qt::Key_Insert);
        QCOMPARE(page.grid->model()->rowCount(), 2);
        // The click goes to another control of the same window, so the grid loses the focus while
        // its window stays active.
        QTest::mouseClick(page.other, Qt::LeftButton);
        QTRY_VERIFY(page.other->hasFocus());
        QCOMPARE(m.dataSet.state(), db::DataSetState::Browse);
        QCOMPARE(page.grid->model()->rowCount(), 1);
        QCOMPARE(page.grid->currentIndex().row(), 0);

        // A new row with something typed stays, pending.
        QTest::mouseClick(page.grid->viewport(), Qt::LeftButton, {}, page.centre(0, 0));
        QTRY_VERIFY(page.grid->hasFocus());
        page.key(Qt::Key_Insert);
        page.type(QStringLiteral("ZUERA"));
        QTest::mouseClick(page.other, Qt::LeftButton);
        QTRY_VERIFY(page.other->hasFocus());
        QCOMPARE(m.dataSet.state(), db::DataSetState::Insert);
        // Losing the focus stores the editor's text in the field but does not post the record, so
        // the name is there while the state is still Insert.
        QCOMPARE(m.dataSet.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("ZUERA"));
        QCOMPARE(page.grid->model()->rowCount(), 2);
    }

    void lookupCellDropsDownItsCatalogue()
    {
        DatosFixture f;
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        const db::Field &tipo = cabinets.fieldByName(QStringLiteral("TIPO"));
        const QVariant before = tipo.value();
        page.clickCell(0, 0);
        // F2 opens the editor without typing anything, so the list starts on the value the cell
        // already has.
        page.key(Qt::Key_F2);
        auto *combo = qobject_cast<QComboBox *>(page.grid->cellEditor());
        QVERIFY(combo);
        QCOMPARE(cabinets.state(), db::DataSetState::Edit);
        const int rows = valueOf(f, QStringLiteral("select count(*) from TIPO_ARMARIO")).toInt();
        QCOMPARE(combo->count(), rows);
        QCOMPARE(combo->currentText(), page.text(0, 0));
        const int start = combo->currentIndex();
        // Two entries below the current one, matching the two Down keys sent later. The current
        // type must therefore have at least two others after it in the list.
        const QString chosen = combo->itemText(start + 2);

        QTest::keyClick(combo, Qt::Key_F4);
        QTRY_VERIFY(combo->view()->isVisible());
        // While the list is dropped down its view handles the keys, so they are sent there and not
        // to the combo box.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!page.grid->cellEditor());

        const QVariant key = valueOf(f, QStringLiteral("select ID from TIPO_ARMARIO where DESCRIPCION = :D"),
                                     {{QStringLiteral("D"), chosen}});
        // Makes sure that the entry chosen is another type. Otherwise the comparison below would
        // hold even if nothing had been written.
        QVERIFY(key != before);
        // The choice is made by description, but what changes in the record is the key in TIPO.
        // The cell's text then follows from that key.
        QCOMPARE(tipo.value().toInt(), key.toInt());
        QCOMPARE(page.text(0, 0), chosen);
        QCOMPARE(cabinets.state(), db::DataSetState::Edit);
    }

    void keyHookChangesWhatIsTyped_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        // The column is a QVariant because the rows expect different types: a number for the
        // sections and a text for the remarks.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("full stop in a section") << 6 << QStringLiteral("2.5") << QStringLiteral("SECCION_FUERZA")
                                                << QVariant(2.5);
        // This name does not begin with SECCION_, so the hook leaves the full stop alone. The
        // capitals in the expected "A.B" do not come from the hook, which changes nothing but the
        // stop.
        QTest::newRow("full stop in the remarks")
            << 9 << QStringLiteral("a.b") << QStringLiteral("OBSERVACIONES") << QVariant(QStringLiteral("A.B"));
        // The x is refused and the other two characters are kept, so "1x6" becomes 16.
        QTest::newRow("letters refused in a section")
            << 7 << QStringLiteral("1x6") << QStringLiteral("SECCION_NEUTRO") << QVariant(16.0);
    }

    void keyHookChangesWhatIsTyped()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        DatosFixture f;
        f.datos->DSinstalacion.first();
        Page page(&f.datos->Sderivaciones, kDerivationColumns);
        // As the derivation page does.
        ui::DBGrid *grid = page.grid;
        // The key arrives by reference, and whatever the hook leaves in it is what gets typed. In
        // "2.5" the stop comes when the editor is already open, so the hook has to work there as
        // well. The comma it puts in is the Spanish decimal separator, which makes the stored
        // value 2.5.
        grid->onKeyPress = [grid](QChar &key) {
            const QString name = grid->currentFieldName();
            if (key == QLatin1Char('.') && name.startsWith(QLatin1String("SECCION_")))
                key = QLatin1Char(',');
        };
        page.clickCell(2, column);
        page.type(typed);
        page.key(Qt::Key_Return);
        QCOMPARE(f.datos->DSderivaciones.fieldByName(field).value(), stored);
    }

    void refusalsShowTheErrorAndChangeNothing()
    {
        DatosFixture f;
        f.datos->DSinstalacion.moveTo(1); // sent
        QVERIFY(f.view.sent);

        // Typing into a row of a sent installation: refused at the first key.
        Page installations(&f.datos->Sinstalacion, {{"EXPEDIENTE", "Nº Expdte", 90, Qt::AlignLeft}});
        installations.clickCell(1, 0);
        const QString expediente = installations.text(1, 0);
        {
            // The block ends this answerer before the next one is made, so each box is counted by
            // the one that expects it.
            ModalAnswerer boxes;
            boxes.acknowledge();
            installations.type(QStringLiteral("1"));
            QTRY_VERIFY(boxes.allAnswered());
            QCOMPARE(boxes.texts(), QStringList{kSentLock});
            QCOMPARE(boxes.seen()[0].icon, int(QMessageBox::Critical));
        }
        QVERIFY(!installations.grid->cellEditor());
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(installations.text(1, 0), expediente);
        QCOMPARE(f.datos->DSinstalacion.recNo(), 1);

        // Insert among its cabinets: refused, nothing added.
        Page cabinets(&f.datos->Sarmarios, kCabinetColumns);
        const int rows = f.datos->DSarmarios.recordCount();
        {
            ModalAnswerer boxes;
            boxes.acknowledge();
            cabinets.key(Qt::Key_Insert);
            QTRY_VERIFY(boxes.allAnswered());
            QCOMPARE(boxes.texts(), QStringList{kSentLock});
        }
        QCOMPARE(f.datos->DSarmarios.recordCount(), rows);
        QCOMPARE(cabinets.grid->model()->rowCount(), rows);
        // The refusal has to come before the detail window is asked for; a rule checked later
        // would leave a name in this list.
        QVERIFY(f.view.detailWindowsShown.isEmpty());
    }

    void refusedTextKeepsItsEditor()
    {
        DatosFixture f; // cabinet with four cells, three circuits
        db::DataSet &cabinets = f.datos->DSarmarios;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        const db::Field &circuits = cabinets.fieldByName(QStringLiteral("N_CIRCUITO"));
        page.clickCell(0, 3);
        // This cabinet has 4 cells, so 99 circuits break the rule that circuits may not exceed
        // cells.
        page.type(QStringLiteral("99"));
        {
            ModalAnswerer boxes;
            boxes.acknowledge();
            page.key(Qt::Key_Return);
            QTRY_VERIFY(boxes.allAnswered());
            QCOMPARE(boxes.texts(), QStringList{"El número de circuitos no puede superar el de celdas."});
        }
        auto *editor = qobject_cast<QLineEdit *>(page.grid->cellEditor());
        QVERIFY(editor);
        // The window is asked for its focus widget, because after the box closes it may not be the
        // active one and the application may then report no focus at all. reactivate() comes next
        // for that reason.
        QCOMPARE(page.window.focusWidget(), editor);
        page.reactivate();
        QCOMPARE(editor->text(), QStringLiteral("99"));
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(circuits.asInteger(), 3);

        // Moving away is refused the same way: the row and the editor stay.
        {
            ModalAnswerer boxes;
            boxes.acknowledge();
            page.key(Qt::Key_Down);
            QTRY_VERIFY(boxes.allAnswered());
            // Exactly one box: leaving the cell and leaving the row must not each report the same
            // refusal.
            QCOMPARE(boxes.seen().size(), 1);
        }
        QCOMPARE(cabinets.recNo(), 0);
        QCOMPARE(page.grid->currentIndex(), page.cell(0, 3));
        // The same editor object is expected, not a new one opened on the cell, so the text typed
        // by the user is still in it.
        QCOMPARE(page.grid->cellEditor(), editor);

        // Corrected, it goes in.
        page.reactivate();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        // The editor still holds "99", so without selecting it the 2 would be added to that text.
        // With it replaced, 2 circuits fit in 4 cells and the value is stored.
        editor->selectAll();
        page.type(QStringLiteral("2"));
        page.key(Qt::Key_Return);
        QVERIFY(!page.grid->cellEditor());
        QCOMPARE(circuits.asInteger(), 2);
    }

    void doubleClickAnywhere()
    {
        DatosFixture f;
        Page page(&f.datos->Sarmarios, kCabinetColumns);
        QSignalSpy clicked(page.grid, &ui::DBGrid::doubleClicked);
        QTest::mouseDClick(page.grid->viewport(), Qt::LeftButton, {}, page.centre(1, 2));
        QCOMPARE(clicked.size(), 1);
        // The double click also makes its row current, so whoever handles the signal finds the
        // right record in the data set.
        QCOMPARE(f.datos->DSarmarios.recNo(), 1);
        QVERIFY(!page.grid->cellEditor()); // a double click opens the detail, not the editor

        Managers empty(QStringLiteral("where ID < 0"));
        Page nothing(&empty.source, kManagerColumns);
        QSignalSpy onEmpty(nothing.grid, &ui::DBGrid::doubleClicked);
        // Without rows there is no cell to take a centre from, so a fixed point of the viewport is
        // used. The signal is expected there too.
        QTest::mouseDClick(nothing.grid->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(onEmpty.size(), 1);
    }

    void typingIntoAnEmptyGridBeginsARecord()
    {
        Managers empty(QStringLiteral("where ID < 0"));
        Page page(&empty.source, kManagerColumns);
        QCOMPARE(page.grid->model()->rowCount(), 0);
        // The Z begins the record and opens the editor, and the remaining letters go into it.
        // "ZETA" at the end shows that the first letter is not lost on the way.
        page.type(QStringLiteral("ZETA"));
        QCOMPARE(empty.dataSet.state(), db::DataSetState::Insert);
        QCOMPARE(page.grid->model()->rowCount(), 1);
        auto *editor = qobject_cast<QLineEdit *>(page.grid->cellEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("ZETA"));
        page.key(Qt::Key_Return);
        QCOMPARE(empty.dataSet.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("ZETA"));
    }

    void queryRowsReadAsTheGridScrollsWithoutEditing()
    {
        testing::TestDatabase database(testing::TestDatabase::Contents::Catalogues);
        testing::Session s(database.path());
        db::Query places(QStringLiteral("Qentidades"), *s.transaction);
        places.sql = QStringList{QStringLiteral("select CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION"),
                                 QStringLiteral("from SIGDAT_ENTIDAD_POBLACION order by CODIGO_ENTIDAD_POBLACION")};
        places.open();
        db::DataSource source(QStringLiteral("Sentidades"), &places);
        Page page(&source, {{"CODIGO_ENTIDAD_POBLACION", "Código", 100, Qt::AlignLeft},
                            {"NOMBRE_ENTIDAD_POBLACION", "Nombre", 300, Qt::AlignLeft}});
        const int first = page.grid->model()->rowCount();
        // The test depends on this: if the first reading had brought the whole table, scrolling
        // would have nothing left to load.
        QVERIFY(!places.allFetched());
        QCOMPARE(first, places.recordCount());

        // Ctrl+End goes to the last row read so far, and arriving there makes the grid ask for
        // more. The count is waited for because the rows may come after the key has been handled.
        page.key(Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(page.grid->model()->rowCount() > first);
        QCOMPARE(page.grid->model()->rowCount(), places.recordCount());
        for (int i = 0; i < 5; ++i)
            page.key(Qt::Key_PageDown);
        // The current record has to keep up with the grid while rows are being added, and it must
        // end beyond the first block.
        QCOMPARE(places.recNo(), page.grid->currentIndex().row());
        QVERIFY(places.recNo() > first);

        // A query cannot write its rows back: no editing, no new rows.
        page.type(QStringLiteral("X"));
        QVERIFY(!page.grid->cellEditor());
        page.key(Qt::Key_Insert);
        QCOMPARE(places.state(), db::DataSetState::Browse);
    }

    void readOnlyGridDoesNotEdit()
    {
        Managers m;
        Page page(&m.source, kManagerColumns);
        // The three keys below are the other ways into editing: typing, Insert, and Down on the
        // last row, which is the single manager here. The data set itself is editable, so the grid
        // alone has to stop them.
        page.grid->setReadOnly(true);
        page.type(QStringLiteral("X"));
        page.key(Qt::Key_Insert);
        page.key(Qt::Key_Down);
        QVERIFY(!page.grid->cellEditor());
        QCOMPARE(m.dataSet.state(), db::DataSetState::Browse);
        QCOMPARE(page.grid->model()->rowCount(), 1);
    }

    // A centred value wider than its narrow column starts at the cell's left
    // edge and is cut at the right; one that fits stays centred.
    void aValueTooWideForItsCellStartsAtTheLeft()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first();
        db::DataSet &derivations = f.datos->DSderivaciones;
        QVERIFY(derivations.recordCount() >= 3);
        db::Field &planta = derivations.fieldByName(QStringLiteral("PLANTA"));
        // Writes through the data set before the Page exists, so the grid already finds the two
        // values in place. The record has to be made current and put in Edit before its field is
        // set.
        const auto store = [&](int row, const QString &value) {
            derivations.moveTo(row);
            derivations.edit();
            planta.setValue(value);
            derivations.post();
        };
        store(0, QStringLiteral("NAVE 1"));
        store(1, QStringLiteral("1"));
        Page page(&f.datos->Sderivaciones, kDerivationColumns);
        // The current cell, highlighted, away from the cells looked at.
        derivations.moveTo(2);
        page.grid->setCurrentIndex(page.cell(2, 0));
        // Checks the premise of the test with the font in use. If the text fitted in the column it
        // would be centred, and the checks on its left edge would mean nothing.
        QVERIFY(page.grid->fontMetrics().horizontalAdvance(QStringLiteral("NAVE 1")) > kDerivationColumns[1].width);

        // The viewport is grabbed and not the grid, so the rectangles from visualRect can be used
        // directly as pixel positions in the image.
        const QImage image = page.grid->viewport()->grab().toImage();
        // The ink columns of a cell, inside its grid lines, from its left edge.
        const auto inkColumns = [&](int row) {
            // Trimmed by a pixel at the top, right and bottom, because a dark grid line would
            // otherwise be taken for text.
            const QRect cell = page.grid->visualRect(page.cell(row, 1)).adjusted(0, 1, -1, -1);
            QList<int> columns;
            for (int x = cell.left(); x <= cell.right(); ++x) {
                for (int y = cell.top(); y <= cell.bottom(); ++y) {
                    // A column counts as ink as soon as one of its pixels is dark enough, so the
                    // lighter edges of the letters and the background are passed over.
                    if (qGray(image.pixel(x, y)) < 110) {
                        columns.append(x - cell.left());
                        break;
                    }
                }
            }
            return std::pair(columns, cell.width());
        };
        const auto [wide, wideCell] = inkColumns(0);
        QVERIFY(!wide.isEmpty());
        // The first letter whole after the cell's own margin; cut at the right.
        QVERIFY2(wide.first() >= 2 && wide.first() <= 6, qPrintable(QString::number(wide.first())));
        // Offsets run from 0 to the width less one, so this asks for ink in the last three
        // columns. In a cell of 30 that means 27, 28 or 29.
        QVERIFY(wide.last() >= wideCell - 3);
        const auto [narrow, narrowCell] = inkColumns(1);
        QVERIFY(!narrow.isEmpty());
        const int leftGap = narrow.first();
        // In a cell of 30 with ink from 12 to 16 the gaps are 12 and 30 - 1 - 16 = 13. They differ
        // by 1, within the 3 pixels allowed for the shape of the digit.
        const int rightGap = narrowCell - 1 - narrow.last();
        QVERIFY2(qAbs(leftGap - rightGap) <= 3, qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
        QVERIFY(page.window.grab().save(outputFolder() + QStringLiteral("/ui_grid_valor_ancho.png")));
    }

    void screenshots()
    {
        DatosFixture f;
        f.datos->DSinstalacion.first();
        Page derivations(&f.datos->Sderivaciones, kDerivationColumns);
        derivations.window.resize(1000, 260);
        derivations.clickCell(2, 9);
        QVERIFY(QTest::qWaitForWindowExposed(&derivations.window));
        QVERIFY(derivations.window.grab().save(outputFolder() + QStringLiteral("/ui_grid_derivaciones.png")));

        Page cabinets(&f.datos->Sarmarios, kCabinetColumns);
        cabinets.window.resize(920, 180);
        cabinets.clickCell(2, 2);
        // Left unfinished on purpose for the picture: the editor is open with "12" in it when the
        // window is grabbed.
        cabinets.type(QStringLiteral("12"));
        QVERIFY(cabinets.window.grab().save(outputFolder() + QStringLiteral("/ui_grid_armarios_editando.png")));
        cabinets.key(Qt::Key_Escape);
        // Esc has abandoned the change and row 2 is the last of the three cabinets, so Down
        // appends a record. The second picture shows that new row.
        cabinets.key(Qt::Key_Down);
        QVERIFY(cabinets.window.grab().save(outputFolder() + QStringLiteral("/ui_grid_armarios_nuevo.png")));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_ui_grid.moc"
