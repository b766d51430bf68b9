// The data-bound check box and radio group over the installations of the
// demo database: what they show for each value, what a click stores, the
// sent lock, and following the record.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBRadioGroup.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/WidgetClicks.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

using testing::DatosFixture;
using testing::ModalAnswerer;

using testing::clickIndicator;

namespace {

// Drives a visible form of bound controls against the demo data and checks both directions of the
// binding. Values set on a field must show in the control, and clicks or keys on a control must
// arrive in the field. The tests build a fixture first and the form second, stop unless the form
// reports ready, then act. Results are read from the widget, from the field and, after a post,
// through a separate database session.
const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");

// The sent flag and the two radio groups of the general supply line.
struct ChoicesForm {
    // The controls are bound while the data set still stands on another record, so the locate at
    // the end already relies on them following the move. The window is activated because the tests
    // send it keys and move focus.
    explicit ChoicesForm(DatosFixture &f)
    {
        auto *column = new QVBoxLayout(&window);
        db::DataSource *source = &f.datos->Sinstalacion;
        // The window is the Qt parent of the three controls and deletes them, so the form keeps
        // plain pointers.
        enviado = new ui::DBCheckBox(QStringLiteral("ENVIADO"), &window);
        enviado->bind(source, QStringLiteral("ENVIADO"));
        column->addWidget(enviado);
        norden = new ui::DBRadioGroup(QStringLiteral("Nº de Orden"), &window);
        norden->setColumns(2);
        // No separate values are given here, so the item texts double as field values: "2" in the
        // field selects index 1.
        norden->setItems({QStringLiteral("1"), QStringLiteral("2")});
        norden->bind(source, QStringLiteral("LINEAGENERAL_NORDEN"));
        column->addWidget(norden);
        material = new ui::DBRadioGroup(QStringLiteral("Material conductor"), &window);
        material->setColumns(2);
        // The second caption differs from the second value by spelling, which lets the tests tell
        // them apart: "Aluminio" in the field selects index 1, "Alumnio" selects nothing.
        material->setItems({QStringLiteral("Cobre"), QStringLiteral("Alumnio")});
        material->setValues({QStringLiteral("Cobre"), QStringLiteral("Aluminio")});
        material->bind(source, QStringLiteral("LINEAGENERAL_MATERIAL"));
        column->addWidget(material);
        window.resize(260, 200);
        window.show();
        window.activateWindow();
        // The program starts on the last installation; these tests on the first.
        onFirst = f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1);
    }

    // A failed locate returns false at once, without waiting for the window. Callers wrap this in
    // QVERIFY, so a test does not go on with the wrong record or an inactive window.
    bool ready() { return onFirst && QTest::qWaitForWindowActive(&window); }

    bool onFirst = false;

    // The form is declared after the fixture in the tests, so it is destroyed first, while the
    // data source its controls are bound to still exists.
    QWidget window;
    ui::DBCheckBox *enviado = nullptr;
    ui::DBRadioGroup *norden = nullptr;
    ui::DBRadioGroup *material = nullptr;
};

QString storedText(DatosFixture &f, const QString &column, int id)
{
    // The query runs in a session of its own, so it reports what reached the database and not what
    // the data set is still holding in edit mode. The column name goes into the text because a
    // bound parameter can stand only for a value.
    testing::Session other(f.database.path());
    return db::selectValue(*other.transaction, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(column),
                           {{QStringLiteral("ID"), id}})
        .toString();
}

} // namespace

// Qt Test runs a slot ending in _data before the slot of the same name, which then runs once per
// row. Fixture and form are built inside the test body, so rows do not share widgets or edit
// state.
class UiChoicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Application::useSpanish(); }

    void checkBoxShowsTheFlag_data()
    {
        // Column names and types must match the QFETCH calls of the test, or the fetch fails at
        // run time.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("state");
        QTest::newRow("S") << QVariant(QStringLiteral("S")) << int(Qt::Checked);
        QTest::newRow("N") << QVariant(QStringLiteral("N")) << int(Qt::Unchecked);
        QTest::newRow("anything else") << QVariant(QStringLiteral("X")) << int(Qt::Unchecked);
        QTest::newRow("lower-case s") << QVariant(QStringLiteral("s")) << int(Qt::Unchecked);
        // Null is kept apart from unknown values: "X" leaves the box unticked, while a null greys
        // it.
        QTest::newRow("null, greyed") << QVariant() << int(Qt::PartiallyChecked);
    }

    void checkBoxShowsTheFlag()
    {
        QFETCH(QVariant, value);
        QFETCH(int, state);
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // Installation 1 starts unticked. The rows "N", "X" and "s" must therefore leave the box
        // as it is, while "S" and null must change it.
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
        f.datos->DSinstalacion.edit();
        f.datos->DSinstalacionENVIADO->setValue(value);
        QCOMPARE(int(form.enviado->checkState()), state);
        // Cancelling drops the edit, and the box must return to the record's value without being
        // told.
        f.datos->DSinstalacion.cancel();
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
    }

    // A click (or the space bar) enters edit mode and stores the other value;
    // from greyed, a click ticks.
    void checkBoxClickStores_data()
    {
        QTest::addColumn<bool>("spaceBar");
        QTest::newRow("mouse") << false;
        QTest::newRow("space bar") << true;
    }

    void checkBoxClickStores()
    {
        QFETCH(bool, spaceBar);
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // Both ways of clicking run through the same checks below, so mouse and keyboard cannot
        // drift apart unnoticed.
        const auto click = [&] {
            if (spaceBar) {
                form.enviado->setFocus();
                QTest::keyClick(form.enviado, Qt::Key_Space);
            } else {
                clickIndicator(form.enviado);
            }
        };
        // The field goes from "N" to "S", back to "N", is cleared to null and ends at "S". The
        // test does not call edit() itself: the first click has to do it.
        click();
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        QCOMPARE(form.enviado->checkState(), Qt::Checked);
        click();
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("N"));
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
        // Clearing the field directly works here because the first click has already put the data
        // set in edit mode.
        f.datos->DSinstalacionENVIADO->clear();
        QCOMPARE(form.enviado->checkState(), Qt::PartiallyChecked);
        click();
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        // The value must be posted before it is read back, since the other session does not see a
        // pending edit.
        f.datos->DSinstalacion.post();
        QCOMPARE(storedText(f, QStringLiteral("ENVIADO"), 1), QStringLiteral("S"));
    }

    // Other stored values than S/N.
    void checkBoxTakesItsOwnValues()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // The box lives on the stack but has the window as parent. Being declared after the form
        // it is destroyed first and leaves the window's children, so the window does not delete it
        // a second time.
        ui::DBCheckBox box(QStringLiteral("Segundo"), &form.window);
        // Both values are set before the bind, so the first value shown, "1", is already judged by
        // them and leaves the box unticked.
        box.setValueChecked(QStringLiteral("2"));
        box.setValueUnchecked(QStringLiteral("1"));
        box.bind(&f.datos->Sinstalacion, QStringLiteral("LINEAGENERAL_NORDEN"));
        // A child added to a window that is already visible stays hidden until it is shown.
        box.show();
        QCOMPARE(box.checkState(), Qt::Unchecked);
        clickIndicator(&box);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_NORDEN")).asString(),
                 QStringLiteral("2"));
        // The radio group is bound to the same field, so a click on the box must move it to index
        // 1, the button for "2".
        QCOMPARE(form.norden->itemIndex(), 1);
        QCOMPARE(box.checkState(), Qt::Checked);
    }

    // On a sent installation the click is refused: the error box, and the
    // box shows the field again.
    void checkBoxClickOnASentInstallationIsRefused()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        QCOMPARE(form.enviado->checkState(), Qt::Checked);
        ModalAnswerer answer;
        // The answer is lined up before the click, because a modal box may hold up the click until
        // somebody closes it.
        answer.acknowledge();
        clickIndicator(form.enviado);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kSentLock});
        QCOMPARE(answer.seen()[0].icon, int(QMessageBox::Critical));
        // The click would have unticked the box, so a tick here means the widget was set back from
        // the field.
        QCOMPARE(form.enviado->checkState(), Qt::Checked);
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // The button whose value the field holds is selected; none for any
    // other value.
    void radioGroupShowsTheValue_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("selected");
        QTest::newRow("order 1") << "norden" << "LINEAGENERAL_NORDEN" << QVariant(QStringLiteral("1")) << 0;
        QTest::newRow("order 2") << "norden" << "LINEAGENERAL_NORDEN" << QVariant(QStringLiteral("2")) << 1;
        // "3" matches neither item, and -1 stands for no button selected.
        QTest::newRow("order 3") << "norden" << "LINEAGENERAL_NORDEN" << QVariant(QStringLiteral("3")) << -1;
        QTest::newRow("order null") << "norden" << "LINEAGENERAL_NORDEN" << QVariant() << -1;
        QTest::newRow("copper") << "material" << "LINEAGENERAL_MATERIAL" << QVariant(QStringLiteral("Cobre")) << 0;
        QTest::newRow("aluminium") << "material" << "LINEAGENERAL_MATERIAL" << QVariant(QStringLiteral("Aluminio"))
                                   << 1;
        QTest::newRow("the caption is no value") << "material" << "LINEAGENERAL_MATERIAL"
                                                 << QVariant(QStringLiteral("Alumnio")) << -1;
        QTest::newRow("another case") << "material" << "LINEAGENERAL_MATERIAL" << QVariant(QStringLiteral("COBRE"))
                                      << -1;
    }

    void radioGroupShowsTheValue()
    {
        QFETCH(QString, group);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, selected);
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // Rows have to spell "norden" exactly: other names choose the material group.
        ui::DBRadioGroup *radio = group == QLatin1String("norden") ? form.norden : form.material;
        QCOMPARE(radio->itemIndex(), 0); // installation 1: "1", "Cobre"
        f.datos->DSinstalacion.edit();
        f.datos->DSinstalacion.fieldByName(field).setValue(value);
        QCOMPARE(radio->itemIndex(), selected);
        // With -1 no index matches, so both buttons must be off. With 1, button 0 must be off and
        // button 1 on.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(radio->button(i)->isChecked(), i == selected);
    }

    // A click enters edit mode and stores the button's value.
    void radioGroupClickStores()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        clickIndicator(form.material->button(1));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_MATERIAL")).asString(),
                 QStringLiteral("Aluminio"));
        QCOMPARE(form.material->itemIndex(), 1);
        // The data set is already in edit mode, so this second group adds its change to the same
        // pending record.
        clickIndicator(form.norden->button(1));
        QCOMPARE(form.norden->itemIndex(), 1);
        // From no button selected, a click selects.
        f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_NORDEN")).setValue(QStringLiteral("7"));
        // "7" belongs to neither button, so the group has to clear a selection that exclusive
        // radio buttons do not give up by themselves.
        QCOMPARE(form.norden->itemIndex(), -1);
        clickIndicator(form.norden->button(0));
        QCOMPARE(form.norden->itemIndex(), 0);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_NORDEN")).asString(),
                 QStringLiteral("1"));
        f.datos->DSinstalacion.post();
        QCOMPARE(storedText(f, QStringLiteral("LINEAGENERAL_MATERIAL"), 1), QStringLiteral("Aluminio"));
        QCOMPARE(storedText(f, QStringLiteral("LINEAGENERAL_NORDEN"), 1), QStringLiteral("1"));
    }

    // Arrow keys move through the buttons and store as clicks do.
    void radioGroupArrowKeyStores()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // The key has to start from the selected button: Right then moves from index 0 to index 1,
        // and no mouse click is involved.
        form.material->button(0)->setFocus();
        QTest::keyClick(form.material->button(0), Qt::Key_Right);
        QCOMPARE(form.material->itemIndex(), 1);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_MATERIAL")).asString(),
                 QStringLiteral("Aluminio"));
    }

    void radioGroupClickOnASentInstallationIsRefused()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        ModalAnswerer answer;
        answer.acknowledge();
        clickIndicator(form.material->button(1));
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kSentLock});
        QCOMPARE(form.material->itemIndex(), 0);
        // The click first moves the mark to button 1, so the refusal must take it back from there
        // as well as keep the field.
        QVERIFY(!form.material->button(1)->isChecked());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("LINEAGENERAL_MATERIAL")).asString(),
                 QStringLiteral("Cobre"));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // Both follow the record as it moves.
    void choicesFollowTheRecord()
    {
        DatosFixture f;
        ChoicesForm form(f);
        QVERIFY(form.ready());
        // One pair per row in the data set's order: the state of the sent box and the material
        // index. The second row is the sent installation, and the last two rows hold "Aluminio".
        const QList<std::pair<Qt::CheckState, int>> expected = {
            {Qt::Unchecked, 0}, {Qt::Checked, 0}, {Qt::Unchecked, 1}, {Qt::Unchecked, 1}};
        for (int row = 0; row < expected.size(); ++row) {
            f.datos->DSinstalacion.moveTo(row);
            QCOMPARE(form.enviado->checkState(), expected[row].first);
            QCOMPARE(form.material->itemIndex(), expected[row].second);
            QCOMPARE(form.norden->itemIndex(), 0);
        }
    }
};

// The macro supplies main with a QApplication, which widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(UiChoicesTest)
#include "tst_ui_choices.moc"
