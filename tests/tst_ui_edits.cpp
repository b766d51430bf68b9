// The data-bound text controls over the installations of the demo database:
// the edit (display and edit text, masked entry, number entry, the sent
// lock, refusals that keep the user in the edit, Esc), the memo, the label,
// and the captions that name them.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/Caption.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/DBText.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/WidgetClicks.h"
#include "tests/support/TestOutput.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QLocale>
#include <QAbstractButton>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using testing::DatosFixture;
using testing::ModalAnswerer;

using testing::clickIndicator;

namespace {

// Plays a user at a form of bound controls: it clicks, types, pastes and leaves, then compares the
// shown text, the field, the data set's state and the focus. Typed text passes the key hook and
// then the mask or number filter. It waits in the control until the user leaves or the data set
// posts, and only then reaches the field. Refusals appear as modal boxes, whose answers are queued
// beforehand, or as an exception when a test calls post directly. The tests build fixture and form
// afresh and check that the form is ready before acting.
const QString kSentLock = QStringLiteral("No es posible modificar los registros de una instalacion enviada.");
// The whole text is compared with what the box shows, so even the two spaces after the full stop
// count.
const QString kInvalidEntryShown =
    QStringLiteral("Valor de entrada inválido.  Use la tecla Escape para abandonar los cambios.");

using testing::outputFolder;

// A small form over the current installation, one control of each kind,
// each under its caption, in tab order.
struct SampleForm {
    // Creation order matters twice: it sets the order from top to bottom and the order in which
    // Tab visits the controls. The tests use Tab to leave a control.
    explicit SampleForm(DatosFixture &f)
    {
        auto *column = new QVBoxLayout(&window);
        column->setSpacing(2);
        // The caption goes in above its control and is tied to it by captionFor. An empty caption
        // adds no label, which suits the check box and the radio group, as they carry their own
        // text.
        const auto add = [&](QWidget *control, const QString &caption) {
            if (!caption.isEmpty())
                column->addWidget(ui::captionFor(control, caption, &window));
            column->addWidget(control);
        };
        db::DataSource *source = &f.datos->Sinstalacion;

        expediente = new ui::DBEdit(&window);
        expediente->bind(source, QStringLiteral("EXPEDIENTE"));
        add(expediente, QStringLiteral("&Expediente:"));

        potencia = new ui::DBEdit(&window);
        potencia->bind(source, QStringLiteral("POTENCIA"));
        // As the main window does for its number edits.
        potencia->onKeyPress = [](QChar &key) {
            // The key comes by reference, so assigning to it changes what is entered: typing
            // "12.5" puts "12,5" in the edit.
            if (key == QLatin1Char('.'))
                key = QLatin1Char(',');
        };
        add(potencia, QStringLiteral("Potencia:"));

        portal = new ui::DBEdit(&window);
        portal->bind(source, QStringLiteral("LOCALIZA_PORTAL"));
        add(portal, QStringLiteral("Portal:"));

        utmX = new ui::DBEdit(&window);
        utmX->bind(source, QStringLiteral("GEOCAT_UTM_X"));
        add(utmX, QStringLiteral("X:"));

        identificador = new ui::DBEdit(&window);
        identificador->bind(source, QStringLiteral("ID"));
        // Besides the read-only test, this edit serves as the place to click when a test leaves
        // another control by mouse.
        identificador->setReadOnly(true);
        add(identificador, QStringLiteral("Identificador:"));

        nota = new ui::DBMemo(&window);
        nota->bind(source, QStringLiteral("SOLICITANTE_NOTA"));
        nota->setFixedHeight(52);
        // As the main window does: capitals under the Spanish locale.
        nota->onKeyPress = [](QChar &key) {
            // Upper-casing may give more than one character, as "ß" becomes "SS". That does not
            // fit in one key, so such a letter stays as typed.
            const QString upper = QLocale(QLocale::Spanish, QLocale::Spain).toUpper(QString(key));
            if (upper.size() == 1)
                key = upper.at(0);
        };
        add(nota, QStringLiteral("Observaciones:"));

        enviado = new ui::DBCheckBox(QStringLiteral("ENVIADO"), &window);
        enviado->bind(source, QStringLiteral("ENVIADO"));
        add(enviado, QString());

        norden = new ui::DBRadioGroup(QStringLiteral("Nº de Orden"), &window);
        norden->setColumns(2);
        norden->setItems({QStringLiteral("1"), QStringLiteral("2")});
        norden->bind(source, QStringLiteral("LINEAGENERAL_NORDEN"));
        add(norden, QString());

        solicitante = new ui::DBText(&window);
        solicitante->bind(source, QStringLiteral("SOLICITANTE_NOMBRE"));
        add(solicitante, QStringLiteral("Solicitante:"));

        window.setWindowTitle(QStringLiteral("Controles"));
        window.resize(360, 470);
        // Clicks, Tab and focus checks need a window that is shown and active. Activation is only
        // requested here, and ready() waits for it.
        window.show();
        window.activateWindow();
        // The program starts on the last installation; these tests on the first.
        onFirst = f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1);
    }

    // The record is checked first, so a failed locate gives false without waiting for the window.
    bool ready() { return onFirst && QTest::qWaitForWindowActive(&window); }

    bool onFirst = false;

    // The window is the parent of the controls below and deletes them. The form is declared after
    // the fixture in the tests, so the controls go before the data they are bound to.
    QWidget window;
    ui::DBEdit *expediente = nullptr;
    ui::DBEdit *potencia = nullptr;
    ui::DBEdit *portal = nullptr;
    ui::DBEdit *utmX = nullptr;
    ui::DBEdit *identificador = nullptr;
    ui::DBMemo *nota = nullptr;
    ui::DBCheckBox *enviado = nullptr;
    ui::DBRadioGroup *norden = nullptr;
    ui::DBText *solicitante = nullptr;
};

// Types the text key by key; letters beyond ASCII (ñ, á) as a Spanish
// keyboard sends them.
void typeKeys(QWidget *control, const QString &text)
{
    for (QChar c : text) {
        // The char form of keyClick is kept to ASCII. For other letters the event carries the
        // capital's code as key and the letter itself as text: "ñ" is sent with the code of "Ñ"
        // but the text "ñ", so capitals still have to come from the mask or the hook.
        if (c.unicode() < 0x80)
            QTest::keyClick(control, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// Clicks into the control and selects its whole text, as a user about to
// type a new value does.
void enterAndSelectAll(QWidget *control)
{
    // The click comes first because it gives the focus but only places the cursor. Ctrl+A then
    // selects everything, so the next key replaces the old value.
    QTest::mouseClick(control, Qt::LeftButton);
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
}

// The memo is not an edit and has no name here, so callers test for "nota" before they ask. An
// unknown name gives a null pointer.
ui::DBEdit *editNamed(SampleForm &form, const QString &name)
{
    if (name == QLatin1String("expediente"))
        return form.expediente;
    if (name == QLatin1String("potencia"))
        return form.potencia;
    if (name == QLatin1String("portal"))
        return form.portal;
    if (name == QLatin1String("utmX"))
        return form.utmX;
    return nullptr;
}

// Reads through a second session, so a value shows up here after a post and not while it is
// pending. The QVariant is returned as it comes, so that callers can compare numbers as numbers.
QVariant storedValue(DatosFixture &f, const QString &column, int id)
{
    testing::Session other(f.database.path());
    return db::selectValue(*other.transaction, QStringLiteral("select %1 from INSTALACION where ID = :ID").arg(column),
                           {{QStringLiteral("ID"), id}});
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Rows share the process, and
// with it the clipboard and the application's locale, so tests that paste fill the clipboard
// themselves.
class UiEditsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The expected texts depend on it: decimal commas, points between
    // thousands and Spanish error messages.
    void initTestCase() { ui::Application::useSpanish(); }

    // Outside the edit the display text; inside it the edit text, laid into
    // the mask with its blank in the unfilled positions.
    void showsDisplayTextOutsideAndEditTextInside_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("inside");
        // The display text pads to two decimals, "155,50", while the edit text drops the padding
        // and gives "155,5".
        QTest::newRow("number") << "potencia" << "155,50" << "155,5";
        QTest::newRow("ten digits") << "expediente" << "2601000450" << "2601000450";
        // This mask has six positions and a space as its blank, so "112" gains three spaces once
        // the user is inside.
        QTest::newRow("upper case, six") << "portal" << "112" << "112   ";
        QTest::newRow("six digits right-aligned") << "utmX" << "674812" << "674812";
    }

    void showsDisplayTextOutsideAndEditTextInside()
    {
        QFETCH(QString, edit);
        QFETCH(QString, outside);
        QFETCH(QString, inside);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        ui::DBEdit *control = editNamed(form, edit);
        QCOMPARE(control->text(), outside);
        // The text changes with the focus alone, so the same edit must show one text before the
        // click and another after it.
        QTest::mouseClick(control, Qt::LeftButton);
        QVERIFY(control->hasFocus());
        QCOMPARE(control->text(), inside);
        QTest::keyClick(control, Qt::Key_Tab);
        QVERIFY(!control->hasFocus());
        QCOMPARE(control->text(), outside);
        // Entering and leaving without typing is no change, even though the text was swapped
        // twice.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // Typing enters edit mode; leaving stores what the mask makes of it.
    void typingEntersEditModeAndLeavingStores_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownWhileTyping");
        QTest::addColumn<QString>("stored");
        // The mask turns "7bis" into "7BIS" and fills up to six positions with two blanks. The
        // blanks are gone from the value that is stored.
        QTest::newRow("capitals through the mask") << "portal" << "LOCALIZA_PORTAL" << "7bis" << "7BIS  " << "7BIS";
        QTest::newRow("ñ to Ñ under the mask") << "portal" << "LOCALIZA_PORTAL" << "3ñ" << "3Ñ    " << "3Ñ";
        // Both "x" keys are dropped and the ten digits left fill the mask. The number must also
        // satisfy the field's own rule to be stored, which not every ten digits do.
        QTest::newRow("letters refused by digits") << "expediente" << "EXPEDIENTE" << "12x3456789x4"
                                                   << "1234567894" << "1234567894";
        QTest::newRow("short entry laid to the right") << "utmX" << "GEOCAT_UTM_X" << "123456" << "123456"
                                                       << "123456";
    }

    void typingEntersEditModeAndLeavingStores()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shownWhileTyping);
        QFETCH(QString, stored);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        ui::DBEdit *control = editNamed(form, edit);
        const QString before = f.datos->DSinstalacion.fieldByName(field).asString();

        enterAndSelectAll(control);
        // Focus and selection alone must not start an edit.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        // The first character is typed on its own so that the change from browsing to editing can
        // be seen at exactly that key.
        typeKeys(control, typed.left(1));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QVERIFY(control->isFieldModified());
        // Not stored before the user leaves.
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).asString(), before);
        typeKeys(control, typed.mid(1));
        QCOMPARE(control->text(), shownWhileTyping);

        // Tab moves the text into the field only. It takes the post further down to bring it to
        // the database.
        QTest::keyClick(control, Qt::Key_Tab);
        QVERIFY(!control->hasFocus());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).asString(), stored);
        QVERIFY(!control->isFieldModified());
        f.datos->DSinstalacion.post();
        QCOMPARE(storedValue(f, field, 1).toString(), stored);
    }

    // A sent installation refuses the first key: the error box, and nothing
    // changes, neither on show nor in the data.
    void typingIntoASentInstallationIsRefused_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int none = Qt::NoModifier;
        QTest::newRow("masked edit, a letter") << "portal" << int(Qt::Key_X) << none;
        QTest::newRow("masked edit, Backspace") << "portal" << int(Qt::Key_Backspace) << none;
        // Paste, cut, Delete, Backspace and Enter are listed beside plain letters because they
        // change text without being ordinary characters, and the lock must stop them too.
        QTest::newRow("masked edit, paste") << "portal" << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("number edit, a digit") << "potencia" << int(Qt::Key_7) << none;
        QTest::newRow("number edit, Delete") << "potencia" << int(Qt::Key_Delete) << none;
        QTest::newRow("number edit, cut") << "potencia" << int(Qt::Key_X) << int(Qt::ControlModifier);
        QTest::newRow("memo, a letter") << "nota" << int(Qt::Key_X) << none;
        QTest::newRow("memo, Enter") << "nota" << int(Qt::Key_Return) << none;
        QTest::newRow("memo, paste") << "nota" << int(Qt::Key_V) << int(Qt::ControlModifier);
    }

    void typingIntoASentInstallationIsRefused()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // The paste rows need something to paste. With an empty clipboard the key might change
        // nothing, and then no box would open.
        QApplication::clipboard()->setText(QStringLiteral("44"));
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        // The cast gives both branches one pointer type, since a memo and an edit are different
        // classes.
        QWidget *widget = control == QLatin1String("nota") ? static_cast<QWidget *>(form.nota)
                                                             : editNamed(form, control);
        const auto shown = [&] {
            return control == QLatin1String("nota") ? form.nota->toPlainText() : editNamed(form, control)->text();
        };
        // Everything is selected so that Backspace, Delete and cut really have something to
        // remove.
        enterAndSelectAll(widget);
        const QString before = shown();

        ModalAnswerer answer;
        // The answer is queued before the key is sent, since a modal box may hold up the key click
        // until it is closed.
        answer.acknowledge();
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen()[0].title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(answer.seen()[0].text, kSentLock);
        QCOMPARE(answer.seen()[0].icon, int(QMessageBox::Critical));
        QCOMPARE(shown(), before);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        // Record numbers count from 0, so the installation with ID 2, the second row, is number 1.
        // The refusal must not move the record.
        QCOMPARE(f.datos->DSinstalacion.recNo(), 1);
        // Leaving stores nothing: no second box.
        QTest::keyClick(widget, Qt::Key_Tab);
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // Leaving a changed masked entry with required positions unfilled: a
    // beep, the error, and the user stays, on the first missing position;
    // Esc abandons the change and lets the user go.
    void incompleteMaskedEntryKeepsTheUserInTheEdit_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("byMouse");
        // Five digits fill positions 0 to 4, so the first missing position is 5.
        QTest::newRow("five of ten digits, Tab") << "expediente" << "EXPEDIENTE" << "12345" << 5 << false;
        QTest::newRow("five of ten digits, a click elsewhere") << "expediente" << "EXPEDIENTE" << "12345" << 5 << true;
        // Although the value is right-aligned when shown, typing fills from the left: two digits
        // leave the cursor at 2.
        QTest::newRow("two of six digits, right-aligned") << "utmX" << "GEOCAT_UTM_X" << "12" << 2 << false;
    }

    void incompleteMaskedEntryKeepsTheUserInTheEdit()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, missing);
        QFETCH(bool, byMouse);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        ui::DBEdit *control = editNamed(form, edit);
        const QString before = f.datos->DSinstalacion.fieldByName(field).asString();
        // The field's text and the text shown outside the edit are kept apart, because they may be
        // formatted differently. Each is compared at its own moment later.
        const QString beforeShown = control->text();
        // Both ways out go through one lambda. Losing the focus has to trigger the check, whatever
        // caused the loss.
        const auto leave = [&] {
            if (byMouse)
                QTest::mouseClick(form.identificador, Qt::LeftButton);
            else
                QTest::keyClick(control, Qt::Key_Tab);
        };

        enterAndSelectAll(control);
        typeKeys(control, typed);
        ModalAnswerer answer;
        answer.acknowledge();
        leave();
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kInvalidEntryShown});
        QCOMPARE(answer.seen()[0].icon, int(QMessageBox::Critical));
        // The focus may come back only after the box has closed and events have run, so this
        // comparison is retried and not made once.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QCOMPARE(control->cursorPosition(), missing);
        // Nothing is selected, so typing goes on at the gap and does not wipe what is there.
        QVERIFY(!control->hasSelectedText());
        // The rest of the text consists of the mask's blanks, so only the beginning is compared.
        QVERIFY(control->text().startsWith(typed));
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).asString(), before);

        // Typing on from there completes nothing yet; Esc gives the value
        // back, selected.
        QTest::keyClick(control, Qt::Key_Escape);
        // The focus is still inside, so Esc brings back the edit text and not necessarily the
        // display text.
        QCOMPARE(control->text(), f.datos->DSinstalacion.fieldByName(field).asString());
        QCOMPARE(control->selectedText(), control->text());
        QVERIFY(!control->isFieldModified());
        // The entry no longer counts as modified, so leaving succeeds. The count of boxes must
        // stay at 1.
        leave();
        QCOMPARE(answer.seen().size(), 1);
        QVERIFY(QApplication::focusWidget() != control);
        QCOMPARE(control->text(), beforeShown);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).asString(), before);
    }

    // The same entry at a post: the post stops with the error, the user is
    // put back on the missing position.
    void incompleteMaskedEntryStopsThePost()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        enterAndSelectAll(form.expediente);
        typeKeys(form.expediente, QStringLiteral("260"));
        QString refusal;
        // The post is called from the test itself, so the error arrives here as an exception and
        // no box has to be answered. Without an error the text stays empty and the comparison
        // below fails.
        try {
            f.datos->DSinstalacion.post();
        } catch (const platform::Error &error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, ui::DBEdit::kInvalidEntry);
        // The data set must stay in edit mode, so the user can complete the number and post again.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(QApplication::focusWidget(), form.expediente);
        // Three digits, "260", fill positions 0 to 2, so the cursor belongs at 3.
        QCOMPARE(form.expediente->cursorPosition(), 3);
        QCOMPARE(storedValue(f, QStringLiteral("EXPEDIENTE"), 1).toString(), QStringLiteral("2601000450"));
    }

    // An emptied masked entry is complete: it stores null.
    void emptiedMaskedEntryStoresNull()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        enterAndSelectAll(form.utmX);
        QTest::keyClick(form.utmX, Qt::Key_Delete);
        // The mask has lost its digits but keeps its six blanks. A wholly blank entry passes,
        // whereas two digits out of six are refused.
        QCOMPARE(form.utmX->text(), QStringLiteral("      "));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QTest::keyClick(form.utmX, Qt::Key_Tab);
        // The blanks must not be stored as a text of spaces, and outside the edit they are not
        // shown either.
        QVERIFY(f.datos->DSinstalacion.fieldByName(QStringLiteral("GEOCAT_UTM_X")).isNull());
        QCOMPARE(form.utmX->text(), QString());
    }

    // Number entry: only digits, signs, exponents and the decimal comma;
    // the window's hook turns a full stop into the comma first.
    void numberEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownWhileTyping");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("full stop through the hook") << "12.5" << "12,5" << 12.5 << "12,50";
        // Of the keys in "1a2 b,x7" the letters and the space are refused, which leaves "12,7".
        QTest::newRow("letters and spaces refused") << "1a2 b,x7" << "12,7" << 12.7 << "12,70";
        // The exponent is taken literally while typing, and "-1,5E2" is worked out on leaving:
        // -1.5 times 100 is -150.
        QTest::newRow("sign and exponent") << "-1,5E2" << "-1,5E2" << -150.0 << "-150,00";
        // Display rounds to two decimals and adds the point between thousands, giving "12.345,68".
        // The stored value keeps its third decimal.
        QTest::newRow("thousands") << "12345.678" << "12345,678" << 12345.678 << "12.345,68";
    }

    void numberEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shownWhileTyping);
        QFETCH(double, stored);
        QFETCH(QString, shownAfter);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        enterAndSelectAll(form.potencia);
        typeKeys(form.potencia, typed);
        QCOMPARE(form.potencia->text(), shownWhileTyping);
        QTest::keyClick(form.potencia, Qt::Key_Tab);
        const db::Field &potencia = f.datos->DSinstalacion.fieldByName(QStringLiteral("POTENCIA"));
        // QCOMPARE allows a tiny relative difference between doubles, so the conversion from text
        // need not match to the last bit.
        QCOMPARE(potencia.asFloat(), stored);
        QCOMPARE(form.potencia->text(), shownAfter);
        f.datos->DSinstalacion.post();
        QCOMPARE(storedValue(f, QStringLiteral("POTENCIA"), 1).toDouble(), stored);
    }

    // The hook runs for every edit, numeric or not, and may drop a key.
    void keyHookRunsFirstForEveryEdit()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QString seen;
        // This replaces the edit's hook for the rest of the test. It sees keys before the mask
        // does: "a" is recorded in lower case although the edit then shows "A".
        form.portal->onKeyPress = [&seen](QChar &key) {
            seen.append(key);
            // A null character tells the edit to drop the key, so "a-b" reaches the mask as "ab"
            // and four of the six positions stay blank.
            if (key == QLatin1Char('-'))
                key = QChar(); // dropped
        };
        enterAndSelectAll(form.portal);
        typeKeys(form.portal, QStringLiteral("a-b"));
        QCOMPARE(seen, QStringLiteral("a-b"));
        QCOMPARE(form.portal->text(), QStringLiteral("AB    "));
    }

    // A value the field refuses keeps the user in the edit with the text
    // selected; what was typed stays until corrected or abandoned.
    void refusedValueKeepsTheUserInTheEdit_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // Ten digits satisfy the mask, so this entry passes the first check and is turned down by
        // the field's rule. An incomplete number would fail earlier with another message.
        QTest::newRow("check digit rule") << "expediente" << "EXPEDIENTE" << "1234567890"
                                          << "El número de expediente no es válido.";
        // The characters are allowed one by one, as digits and a sign, but together they form no
        // number. That shows only when the text is converted on leaving.
        QTest::newRow("not a number") << "potencia" << "POTENCIA" << "1-2"
                                      << "'1-2' no es un valor de coma flotante válido.";
    }

    void refusedValueKeepsTheUserInTheEdit()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        ui::DBEdit *control = editNamed(form, edit);
        const QVariant before = f.datos->DSinstalacion.fieldByName(field).value();
        enterAndSelectAll(control);
        typeKeys(control, typed);
        ModalAnswerer answer;
        answer.acknowledge();
        QTest::keyClick(control, Qt::Key_Tab);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{error});
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QCOMPARE(control->text(), typed);
        // The whole text is selected, so the next key starts over. An incomplete entry gets a
        // cursor at the gap instead.
        QCOMPARE(control->selectedText(), typed);
        // The entry still counts as modified, which is why leaving a second time checks it again.
        QVERIFY(control->isFieldModified());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).value(), before);

        // Leaving again without a correction: refused again.
        answer.acknowledge();
        // The same text is tried again and refused again, which takes a second queued answer and
        // brings the count of boxes to 2.
        QTest::keyClick(control, Qt::Key_Tab);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // Esc abandons: the field's value again, and the user may go.
        QTest::keyClick(control, Qt::Key_Escape);
        QTest::keyClick(control, Qt::Key_Tab);
        QCOMPARE(answer.seen().size(), 2);
        QVERIFY(QApplication::focusWidget() != control);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(field).value(), before);
    }

    // Esc abandons the field's change only: the record stays in edit mode.
    void escAbandonsTheChangeOfTheField()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        enterAndSelectAll(form.potencia);
        typeKeys(form.potencia, QStringLiteral("99"));
        QCOMPARE(form.potencia->text(), QStringLiteral("99"));
        QTest::keyClick(form.potencia, Qt::Key_Escape);
        // The user is still inside, so the edit text "155,5" returns and not the display text
        // "155,50".
        QCOMPARE(form.potencia->text(), QStringLiteral("155,5"));
        QCOMPARE(form.potencia->selectedText(), QStringLiteral("155,5"));
        QVERIFY(!form.potencia->isFieldModified());
        // The first key put the whole record in edit mode, and other fields may hold changes, so
        // Esc in one field must not cancel it.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        // The abandoned 99 must not reach the database with the post, so the old 155.5 is expected
        // there.
        f.datos->DSinstalacion.post();
        QCOMPARE(storedValue(f, QStringLiteral("POTENCIA"), 1).toDouble(), 155.5);
    }

    // What is typed and not yet left is stored when the data set posts.
    void pendingTextIsStoredAtThePost()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // Two controls are filled before the post. Moving on to the memo makes the user leave this
        // edit, which stores "9C" in the field, while the memo's text is still pending when the
        // post begins.
        enterAndSelectAll(form.portal);
        typeKeys(form.portal, QStringLiteral("9c"));
        enterAndSelectAll(form.nota);
        typeKeys(form.nota, QStringLiteral("sin nota"));
        f.datos->DSinstalacion.post();
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(storedValue(f, QStringLiteral("LOCALIZA_PORTAL"), 1).toString(), QStringLiteral("9C"));
        QCOMPARE(storedValue(f, QStringLiteral("SOLICITANTE_NOTA"), 1).toString(), QStringLiteral("SIN NOTA"));
        // Storing at the post must also clear the mark, or leaving the memo later would count as
        // another change.
        QVERIFY(!form.nota->isFieldModified());
    }

    // A paste enters edit mode as typing does, and takes what the mask and
    // the length allow.
    void pasteEntersEditModeAndFits_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        // The mask accepts the hyphen and raises the letters, and the paste stops at six
        // characters: "ab-12345" becomes "AB-123".
        QTest::newRow("masked, capitals, six") << "portal" << "ab-12345" << "AB-123";
        // This mask takes digits only, so the hyphens fall out and the ten digits close up.
        QTest::newRow("digits only") << "expediente" << "26-0100-2391" << "2601002391";
        QTest::newRow("number") << "potencia" << "7,25" << "7,25";
        // The excess beyond 115 characters is cut off. The letters stay small: the memo's hook
        // changes typed keys, not pasted text.
        QTest::newRow("memo, at most its length") << "nota" << QString(200, QLatin1Char('x'))
                                                  << QString(115, QLatin1Char('x'));
    }

    void pasteEntersEditModeAndFits()
    {
        QFETCH(QString, control);
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // The clipboard belongs to the whole application, so it is set in this run and does not
        // depend on what an earlier row left there.
        QApplication::clipboard()->setText(clipboard);
        QWidget *widget = control == QLatin1String("nota") ? static_cast<QWidget *>(form.nota)
                                                             : editNamed(form, control);
        enterAndSelectAll(widget);
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        const QString text =
            control == QLatin1String("nota") ? form.nota->toPlainText() : editNamed(form, control)->text();
        QCOMPARE(text, shown);
    }

    // The context menu's paste goes through the same door as the keys.
    void contextMenuPaste_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("installation");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("boxes");
        // The edit's mask raises "zz" and pads it to six positions, while the memo row below takes
        // the same paste unchanged.
        QTest::newRow("edit, open installation") << "portal" << 1 << "ZZ    " << QStringList();
        // The shown text is the old value laid into the mask, since the edit has the focus but
        // refused the paste.
        QTest::newRow("edit, sent installation") << "portal" << 2 << "23    " << QStringList{kSentLock};
        QTest::newRow("memo, open installation") << "nota" << 1 << "zz" << QStringList();
        QTest::newRow("memo, sent installation") << "nota" << 2
            << "REHABILITACIÓN INTEGRAL. SE SUSTITUYE LA CGP EXISTENTE Y SE TRASLADA LA CENTRALIZACIÓN AL PORTAL"
            << QStringList{kSentLock};
    }

    void contextMenuPaste()
    {
        QFETCH(QString, control);
        QFETCH(int, installation);
        QFETCH(QString, shown);
        QFETCH(QStringList, boxes);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), installation));
        QApplication::clipboard()->setText(QStringLiteral("zz"));
        const bool memo = control == QLatin1String("nota");
        QWidget *widget = memo ? static_cast<QWidget *>(form.nota) : form.portal;
        // The menu item's wording comes from the toolkit's translation.
        const QString paste = QCoreApplication::translate(memo ? "QWidgetTextControl" : "QLineEdit", "&Paste");
        enterAndSelectAll(widget);
        ModalAnswerer answer;
        // An answer is queued only where a box is expected. With nothing queued the later wait
        // passes at once, and the list of texts must be empty.
        if (!boxes.isEmpty())
            answer.acknowledge();
        // The timer below is started before the menu opens, because an open menu may run its own
        // event loop until it closes. The flag records that the entry was really found and
        // clicked.
        bool clicked = false;
        // The user clicks "Paste" in the menu that opens.
        QTimer::singleShot(50, widget, [&clicked, paste] {
            // If no menu is open when the timer fires, the flag stays false and the test fails on
            // it.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                // A menu entry may carry its shortcut after a tab, as in "&Paste" followed by
                // "Ctrl+V". Cutting at the tab leaves the wording to compare.
                if (action->text().section(QLatin1Char('\t'), 0, 0) == paste) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    clicked = true;
                    return;
                }
            }
            // Without a matching entry the menu is closed, or it would stay open and could keep
            // the test waiting.
            menu->close();
        });
        // A memo is a scrolling area, and its mouse and context menu events go to the viewport
        // inside it.
        QWidget *target = memo ? form.nota->viewport() : widget;
        const QPoint at = target->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &open);
        // The flag is read straight after the event is sent, so this holds only because the menu
        // runs, and the timer fires, inside that call.
        QVERIFY(clicked);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), boxes);
        QCOMPARE(memo ? form.nota->toPlainText() : form.portal->text(), shown);
        QCOMPARE(f.datos->DSinstalacion.state(),
                 boxes.isEmpty() ? db::DataSetState::Edit : db::DataSetState::Browse);
    }

    // Text composed by an input method is typed text like a key's.
    void inputMethodTextIsTyped()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        enterAndSelectAll(form.portal);
        // A commit string brings two letters in one event with no key press, so it does not take
        // the key path. Mask and edit mode must apply all the same.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("ñu"));
        QApplication::sendEvent(form.portal, &composed);
        QCOMPARE(form.portal->text(), QStringLiteral("ÑU    "));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);

        // And refused on a sent installation.
        QTest::keyClick(form.portal, Qt::Key_Escape);
        // Esc dropped only the field's change and left the record in edit mode. Cancelling ends
        // that before the move to the sent installation.
        f.datos->DSinstalacion.cancel();
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        // The second half uses the memo, so between them the two halves cover both kinds of text
        // control.
        enterAndSelectAll(form.nota);
        ModalAnswerer answer;
        answer.acknowledge();
        QInputMethodEvent again;
        again.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(form.nota, &again);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kSentLock});
        QCOMPARE(form.nota->toPlainText(), f.datos->DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA")).asString());
    }

    // A read-only edit shows the display text and takes no key.
    // Entering an edit from the keyboard, from the program or as its window
    // opens selects its whole text, so that typing replaces it even in a
    // full mask; a click places the cursor; coming back from a box is no
    // entering and leaves the cursor where it was.
    void enteringAnEditSelectsItsText_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("selects");
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("mnemonic") << int(Qt::ShortcutFocusReason) << true;
        QTest::newRow("the program") << int(Qt::OtherFocusReason) << true;
        QTest::newRow("the window opening") << int(Qt::ActiveWindowFocusReason) << true;
        QTest::newRow("a click") << int(Qt::MouseFocusReason) << false;
    }

    void enteringAnEditSelectsItsText()
    {
        QFETCH(int, reason);
        QFETCH(bool, selects);
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // Another edit takes the focus first. Setting the focus on a widget that already has it
        // sends no event, and then the reason under test would not arrive.
        form.portal->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form.portal->hasFocus());
        ui::DBEdit *edit = form.expediente;
        edit->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("2601000450"));
        // The selection depends on the reason alone, as the text is the same in the six rows.
        // After a click nothing may be selected.
        QCOMPARE(edit->selectedText(), selects ? edit->text() : QString());
        if (!selects)
            return;
        // The first digit typed replaces the whole number.
        QTest::keyClick(edit, Qt::Key_7);
        // The mask was full, with ten digits, so the key had room only because the selection was
        // replaced. The nine positions left show this mask's blank, an underscore.
        QCOMPARE(edit->text(), QStringLiteral("7_________"));

        // Back from a box the edit keeps its cursor.
        edit->setCursorPosition(1);
        // Taking the active window away and giving it back imitates a box opening and closing. The
        // focus returns because of the window, as in the row for the window opening, but here the
        // cursor must stay at 1 with nothing selected.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!edit->hasFocus());
        QApplication::setActiveWindow(&form.window);
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), 1);
        // One digit out of ten is an incomplete entry, and leaving it would be refused with a box.
        // Esc abandons it before the form goes away.
        QTest::keyClick(edit, Qt::Key_Escape);
    }

    // An edit keeps the alignment its window gives it, whatever value it
    // shows, outside the edit as inside it.
    void theWindowsAlignmentIsKept()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // A text field, shown at the left by default, put at the right.
        form.portal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The comparison takes the horizontal part only, so the vertical flag set along with it
        // does not matter.
        QCOMPARE(form.portal->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        QCOMPARE(form.portal->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));
        // Entering swaps the display text for the edit text, another moment at which the alignment
        // could be set anew.
        form.portal->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form.portal->hasFocus());
        QCOMPARE(form.portal->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));
        QTest::keyClick(form.portal, Qt::Key_Escape);
    }

    void readOnlyEditTakesNoKey()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // Read-only does not mean unreachable: a click still gives the focus, so the keys below do
        // arrive at the edit and have to be ignored there.
        QTest::mouseClick(form.identificador, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.identificador);
        QCOMPARE(form.identificador->text(), QStringLiteral("1"));
        typeKeys(form.identificador, QStringLiteral("7"));
        QTest::keyClick(form.identificador, Qt::Key_Backspace);
        QCOMPARE(form.identificador->text(), QStringLiteral("1"));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // The memo takes at most the field's length; the window's hook puts
    // every letter in capitals under the Spanish locale.
    void memoLengthAndHook()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        // The limit comes from the bound field, as the form itself sets none.
        QCOMPARE(form.nota->maxLength(), 115);
        enterAndSelectAll(form.nota);
        typeKeys(form.nota, QStringLiteral("ñandú y camión "));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(form.nota->toPlainText(), QStringLiteral("ÑANDÚ Y CAMIÓN "));
        // The words typed so far take 15 characters, spaces included, so 100 of these 120 fit into
        // 115 and the last 20 are dropped.
        typeKeys(form.nota, QString(120, QLatin1Char('x')));
        QCOMPARE(form.nota->toPlainText().size(), 115);
        QCOMPARE(form.nota->toPlainText(), QStringLiteral("ÑANDÚ Y CAMIÓN ") + QString(100, QLatin1Char('X')));
        // Tab must leave the memo and store its text, not put a tab character into it.
        QTest::keyClick(form.nota, Qt::Key_Tab);
        QVERIFY(!form.nota->hasFocus());
        const db::Field &nota = f.datos->DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOTA"));
        QCOMPARE(nota.asString(), form.nota->toPlainText());

        // Esc abandons what was typed since.
        enterAndSelectAll(form.nota);
        QTest::keyClick(form.nota, Qt::Key_Delete);
        QCOMPARE(form.nota->toPlainText(), QString());
        QTest::keyClick(form.nota, Qt::Key_Escape);
        // The field still holds the text stored on leaving, because the deletion was pending only.
        // Esc goes back to that text and not to the one from the start of the test.
        QCOMPARE(form.nota->toPlainText(), nota.asString());
    }

    // The label follows the record: moves, changes, closing.
    void textFollowsTheRecord()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QCOMPARE(form.solicitante->text(), QStringLiteral("PROMOCIONES RÍO HUERVA 2024, S.L."));
        // The move leads to the sent installation, which may be shown but not edited. That is why
        // the test returns to the first one before it calls edit().
        f.datos->DSinstalacion.next();
        QCOMPARE(form.solicitante->text(), QStringLiteral("CONSTRUCCIONES ISUELA, S.L."));
        QCOMPARE(form.expediente->text(), QStringLiteral("2601001878"));
        QCOMPARE(form.potencia->text(), QStringLiteral("72,40"));
        f.datos->DSinstalacion.prior();
        f.datos->DSinstalacion.edit();
        // The change is made on the field, not through a control, so the label must learn of it
        // from the data source while the record is still being edited.
        f.datos->DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOMBRE")).setText(QStringLiteral("OTRO"));
        QCOMPARE(form.solicitante->text(), QStringLiteral("OTRO"));
        f.datos->DSinstalacion.cancel();
        QCOMPARE(form.solicitante->text(), QStringLiteral("PROMOCIONES RÍO HUERVA 2024, S.L."));
    }

    // A closed data set: every control empty, and input does nothing.
    void closedDataSetEmptiesTheControls()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        f.datos->DSinstalacion.close();
        QCOMPARE(form.expediente->text(), QString());
        QCOMPARE(form.potencia->text(), QString());
        QCOMPARE(form.nota->toPlainText(), QString());
        QCOMPARE(form.solicitante->text(), QString());
        // No data is not the same as a null value: a null greys the box, a closed data set leaves
        // it unticked.
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
        QCOMPARE(form.norden->itemIndex(), -1);
        // No answer is queued here. The answerer only watches, and its list must still be empty
        // after the clicks and keys.
        ModalAnswerer answer;
        QTest::mouseClick(form.portal, Qt::LeftButton);
        typeKeys(form.portal, QStringLiteral("12"));
        clickIndicator(form.enviado);
        clickIndicator(form.norden->button(1));
        QCOMPARE(form.portal->text(), QString());
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
        QCOMPARE(form.norden->itemIndex(), -1);
        // Input must not open the data set again as a side effect.
        QVERIFY(!f.datos->DSinstalacion.active());
        QVERIFY(answer.seen().isEmpty());

        // The controls were not bound again, so the first record appearing here shows that the
        // binding outlives a close.
        f.datos->DSinstalacion.open();
        QCOMPARE(form.expediente->text(), QStringLiteral("2601000450"));
        QCOMPARE(form.enviado->checkState(), Qt::Unchecked);
        QCOMPARE(form.norden->itemIndex(), 0);
    }

    // Captions name their controls: the accessible name, and Alt with the
    // marked letter focuses the control.
    void captionsNameTheirControls()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QCOMPARE(form.expediente->accessibleName(), QStringLiteral("Expediente:"));
        QCOMPARE(form.potencia->accessibleName(), QStringLiteral("Potencia:"));
        // A doubled "&" stands for the character itself and a single one only marks the shortcut
        // letter, so "Luz && &Fuerza:" reads "Luz & Fuerza:".
        QCOMPARE(ui::accessibleCaption(QStringLiteral("Luz && &Fuerza:")), QStringLiteral("Luz & Fuerza:"));
        QLabel *caption = nullptr;
        // The label is found through its buddy, the control a caption points to. That link is also
        // what lets the shortcut reach the edit.
        for (QLabel *label : form.window.findChildren<QLabel *>()) {
            if (label->buddy() == form.expediente)
                caption = label;
        }
        QVERIFY(caption);
        // The label keeps the "&" in its text, since the shortcut is made from it. It is taken out
        // for the accessible name only.
        QCOMPARE(caption->text(), QStringLiteral("&Expediente:"));
        // The focus starts elsewhere, so its arrival in the first edit can only come from Alt+E.
        form.nota->setFocus();
        QTest::keyClick(&form.window, Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), form.expediente);
    }

    // The sample form as the user sees it, focus in the number edit.
    void screenshot()
    {
        DatosFixture f;
        SampleForm form(f);
        QVERIFY(form.ready());
        QTest::mouseClick(form.potencia, Qt::LeftButton);
        // End puts the cursor after the last character, so the picture has it in one fixed place,
        // whatever point the click hit.
        QTest::keyClick(form.potencia, Qt::Key_End);
        const QString path = outputFolder() + QStringLiteral("/ui_edits_sample_form.png");
        // Only the saving is checked. The picture is for looking at and is not compared with
        // another one.
        QVERIFY(form.window.grab().save(path));
    }
};

// The macro provides main with a QApplication, and the include below brings in the moc code for
// the class defined above. It has to come after the class.
QTEST_MAIN(UiEditsTest)
#include "tst_ui_edits.moc"
