// The main window while another workstation writes the same installation:
// what the user sees when a post meets the other's change, and when an edit
// begins on an installation the other has marked sent.
#include "platform/db/Statement.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::Session;

namespace {

// Compared whole with the text of the box, so a changed word or line break fails the test. The box
// breaks its lines with a bare "\n".
const QString kChangedKept = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");

// The old text is selected first, so the first key replaces it and the field ends up holding just
// the new text. The keys go through the widget as a user's would, which lets a refusal come up in
// the middle of typing.
void typeInto(ui::DBEdit *edit, const QString &text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void saveShot(QWidget *widget, const QString &name)
{
    testing::saveScreenshot(widget, name);
}

// Read through the other workstation's session, so it gives what is committed, not what the window
// is still editing.
QString storedNote(Session &other)
{
    return testing::stored(other, QStringLiteral("select SOLICITANTE_NOTA from INSTALACION where ID = 4")).toString();
}

} // namespace

class MainWorkstationsTest : public QObject {
    Q_OBJECT

private slots:
    void aPostThatMeetsAnotherChangeIsToldAndKeepsTheTyping()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // The embedded engine lets this process open the file twice: the
        // other workstation.
        Session other(f.database.path());
        auto *remarks = f.control<ui::DBEdit>(QStringLiteral("DBEdit17"));
        typeInto(remarks, QStringLiteral("LLAMAR ANTES DE IR"));
        // The typing must come before this update: the window's edit then rests on values that are
        // out of date by the time it posts.
        db::executeSql(*other.transaction,
                       QStringLiteral("update INSTALACION set SOLICITANTE_NOTA = 'PORTERO DE 8 A 15' where ID = 4"));
        other.transaction->commitRetaining();

        // Set up before the click, because the box opens while the click is still being handled.
        ModalAnswerer answer;
        answer.then([](QWidget *box) {
            saveShot(box, QStringLiteral("workstations-conflict-box"));
            ModalAnswerer::pressButton(box, QStringLiteral("OK"));
        });
        QTest::mouseClick(f.window->DBNavigator1->button(ui::DBNavigator::Button::Post), Qt::LeftButton);

        // A list of one text also proves that no second box came up.
        QCOMPARE(answer.texts(), QStringList{kChangedKept});
        QCOMPARE(answer.seen().constFirst().title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(storedNote(other), QStringLiteral("PORTERO DE 8 A 15"));
        // Still being edited, the typing shown; posting again writes it.
        QCOMPARE(remarks->text().trimmed(), QStringLiteral("LLAMAR ANTES DE IR"));
        QVERIFY(f.window->DBNavigator1->button(ui::DBNavigator::Button::Post)->isEnabled());
        // No answer is queued for this click: the second post starts from the other's stored
        // values and meets no conflict.
        QTest::mouseClick(f.window->DBNavigator1->button(ui::DBNavigator::Button::Post), Qt::LeftButton);
        QCOMPARE(storedNote(other), QStringLiteral("LLAMAR ANTES DE IR"));
        QVERIFY(!f.window->DBNavigator1->button(ui::DBNavigator::Button::Post)->isEnabled());
    }

    void typingIntoAnInstallationSentElsewhereIsRefusedAtTheFirstKey()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        Session other(f.database.path());
        // If the installation were already marked sent, the refusal below would prove nothing
        // about the other workstation.
        QVERIFY(!f.window->CBenviado->isChecked());
        db::executeSql(*other.transaction, QStringLiteral("update INSTALACION set ENVIADO = 'S' where ID = 4"));
        other.transaction->commitRetaining();
        // Taken after the other's commit and compared at the end, so the test needs no fixed value
        // for the note.
        const QString note = storedNote(other);

        ModalAnswerer answer;
        answer.acknowledge();
        typeInto(f.control<ui::DBEdit>(QStringLiteral("DBEdit17")), QStringLiteral("X"));
        QCOMPARE(answer.texts(),
                 QStringList{QStringLiteral("No es posible modificar los registros de una instalacion enviada.")});
        // The window was not told of the update, so a checked box means the refused key made it
        // read the record again.
        QVERIFY(f.window->CBenviado->isChecked());
        QVERIFY(!f.window->DBNavigator1->button(ui::DBNavigator::Button::Post)->isEnabled());
        QCOMPARE(storedNote(other), note);
        f.screenshot(QStringLiteral("workstations-sent-elsewhere"));
    }
};

QTEST_MAIN(MainWorkstationsTest)
#include "tst_main_workstations.moc"
