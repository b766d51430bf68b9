// The main window's header bar driven as a user drives it.
#include "platform/db/Statement.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;

namespace {

// Gives results as text, so counts and flags are compared with strings such as "1" or "S". It
// reads what is stored, not what the window's data set is holding.
QString storedText(const MainWindowFixture &f, const QString &sql) { return testing::stored(f, sql).toString(); }

// min() returns one row even when no installation is sent. Its null then reads as an empty text
// and becomes 0, which the caller must rule out before using the ID.
int sentInstallation(const MainWindowFixture &f)
{
    return storedText(f, QStringLiteral("select min(ID) from INSTALACION where ENVIADO = 'S'")).toInt();
}

void clickButton(ui::DBNavigator *navigator, ui::DBNavigator::Button which)
{
    QTest::mouseClick(navigator->button(which), Qt::LeftButton);
}

} // namespace

// Drives the navigator, the edits and the sent check box with mouse and keys, then compares the
// window, the data set and the stored rows. Each test has its own fixture, and the ones that open
// boxes queue the answers before the click that raises them.
class MainHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void theHeaderShowsTheCurrentInstallation()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // The window opens on installation 4, which the deletion test at the end also counts on.
        QCOMPARE(f.window->DBEdit1->text(), QStringLiteral("4"));
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::First);
        QCOMPARE(f.window->DBEdit1->text(), QStringLiteral("1"));
        QCOMPARE(f.window->DBEdit2->text(), storedText(f, QStringLiteral("select EXPEDIENTE from INSTALACION where ID = 1")));
        // On the first record there is nothing before it, so Prior must be disabled.
        QVERIFY(!f.window->DBNavigator1->button(ui::DBNavigator::Button::Prior)->isEnabled());
        f.screenshot(QStringLiteral("main_header"));
    }

    // Goes from sent to not sent and back. Each click on the box stores the flag at once, without
    // the Post button, and the lock on the installation follows it.
    void tickingAndUntickingEnviadoByHand()
    {
        MainWindowFixture f;
        const int sent = sentInstallation(f);
        QVERIFY(sent > 0);
        f.datos->DSinstalacion.locate(QStringLiteral("ID"), sent);
        QVERIFY(f.window->CBenviado->isChecked());
        QVERIFY(f.window->CBenviado->font().bold());

        QTest::mouseClick(f.window->CBenviado, Qt::LeftButton);
        QCOMPARE(storedText(f, QStringLiteral("select ENVIADO from INSTALACION where ID = %1").arg(sent)), QStringLiteral("N"));
        // The flag lifts the lock while the box itself changes ENVIADO. Left set, it would keep
        // sent installations open to editing.
        QVERIFY(!f.datos->CambiandoEnviado);
        QVERIFY(!f.window->CBenviado->font().bold() || !f.window->CBenviado->isChecked());
        // Editable again: the lock no longer refuses.
        f.datos->DSinstalacion.edit();
        QVERIFY(f.datos->DSinstalacion.editing());
        // Leaves Browse behind, so the next click on the box starts without a pending edit.
        f.datos->DSinstalacion.cancel();

        QTest::mouseClick(f.window->CBenviado, Qt::LeftButton);
        QCOMPARE(storedText(f, QStringLiteral("select ENVIADO from INSTALACION where ID = %1").arg(sent)), QStringLiteral("S"));
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        // guard() returns false because the lock refuses the edit, and the refusal is shown in a
        // box, so the answer must already be queued.
        QVERIFY(!ui::guard([&] { f.datos->DSinstalacion.edit(); }));
        QCOMPARE(answer.texts(), QStringList{"No es posible modificar los registros de una instalacion enviada."});
    }

    // Ticking the box tries to store the new row, which fails for lack of an Expediente. The row
    // stays in Insert with its S, ready to be completed, and the lock must come back even though
    // the store failed.
    void tickingEnviadoOnANewInstallationWithoutExpediente()
    {
        MainWindowFixture f;
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Insert);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Insert);
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        QTest::mouseClick(f.window->CBenviado, Qt::LeftButton);
        QCOMPARE(answer.texts(), QStringList{"El Expediente debe tener un valor."});
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("S"));
        QVERIFY(!f.datos->CambiandoEnviado); // the lock is active again
        f.datos->DSinstalacion.cancel();
    }

    void insertGivesTheDefaultsAndTheFocusToTheExpediente()
    {
        MainWindowFixture f;
        // Puts the focus elsewhere first, so that finding it in DBEdit2 afterwards proves the
        // insert moved it.
        f.window->CBenviado->setFocus();
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Insert);
        QCOMPARE(f.window->focusWidget(), f.window->DBEdit2);
        QVERIFY(!f.window->CBenviado->isChecked());
        QCOMPARE(f.datos->DSinstalacionENVIADO->asString(), QStringLiteral("N"));
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("FECHA")).value().toDate(), QDate::currentDate());
        f.datos->DSinstalacion.cancel();
    }

    // The two numbers differ only in their last digit, so only the check digit can explain the
    // refusal. An empty box means that no message is expected.
    void typingAnExpedienteAndPostingIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::newRow("valid") << "1234567894" << QString();
        QTest::newRow("wrong check digit") << "1234567890" << "El número de expediente no es válido.";
    }

    void typingAnExpedienteAndPostingIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        MainWindowFixture f;
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Insert);
        ModalAnswerer answer;
        // An answer is queued only when a box is due; otherwise it would wait for one that does
        // not come.
        if (!box.isEmpty())
            answer.press(QStringLiteral("OK"));
        QTest::keyClicks(f.window->DBEdit2, typed);
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Post);
        QTRY_VERIFY(answer.allAnswered());
        if (box.isEmpty()) {
            QVERIFY(answer.texts().isEmpty());
            // The count must be exactly 1: the row has reached the table, and only once.
            QCOMPARE(storedText(f, QStringLiteral("select count(*) from INSTALACION where EXPEDIENTE = '%1'").arg(typed)),
                     QStringLiteral("1"));
        } else {
            QCOMPARE(answer.texts().constFirst(), box);
            // The refused row is still being edited, so the user can correct the number instead of
            // typing everything again.
            QVERIFY(f.datos->DSinstalacion.editing());
            f.datos->DSinstalacion.cancel();
        }
    }

    // Reuses the Expediente of installation 1. Comparing the whole list of texts, not just the
    // first, is what shows that the error does not appear twice.
    void aDuplicateExpedienteIsReportedOnce()
    {
        MainWindowFixture f;
        const QString existing = storedText(f, QStringLiteral("select EXPEDIENTE from INSTALACION where ID = 1"));
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Insert);
        QTest::keyClicks(f.window->DBEdit2, existing);
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Post);
        QCOMPARE(answer.texts(), QStringList{"ERROR: El número de expediente está duplicado"});
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Insert);
        f.datos->DSinstalacion.cancel();
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("Cancelar") << "Cancelar" << false;
    }

    // The row gives the caption of the button to press. Whichever it is, the question must have
    // been asked before anything is deleted.
    void deletingAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        MainWindowFixture f;
        ModalAnswerer boxes;
        boxes.press(answer);
        clickButton(f.window->DBNavigator1, ui::DBNavigator::Button::Delete);
        QCOMPARE(boxes.seen().constFirst().text, QStringLiteral("¿Desea eliminar el registro?"));
        QCOMPARE(boxes.seen().constFirst().title, QStringLiteral("Confirmación"));
        // Called before the count, so that the query looks at the table after any pending work has
        // been written.
        f.datos->GrabarPendientes();
        // Delete acts on the current record, which is installation 4 on opening: 0 rows remain
        // after OK, 1 after Cancelar.
        QCOMPARE(storedText(f, QStringLiteral("select count(*) from INSTALACION where ID = 4")), deleted ? "0" : "1");
    }
};

QTEST_MAIN(MainHeaderTest)
#include "tst_main_header.moc"
