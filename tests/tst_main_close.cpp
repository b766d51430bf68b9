// Closing the main window with work pending: what can be posted is posted;
// a post that is refused is reported and the user chooses between closing
// without saving and going back to the record.
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QMessageBox>
#include <QTest>

using testing::MainWindowFixture;
using testing::ModalAnswerer;

namespace {

const QString kQuestion =
    QStringLiteral("No se han podido guardar los cambios del registro.\n¿Desea cerrar el programa sin guardarlos?");

QVariant stored(const MainWindowFixture &f, const QString &column, int id)
{
    testing::Session session(f.database.path());
    return db::selectValue(*session.transaction,
                           QStringLiteral("select %1 from INSTALACION where ID = %2").arg(column).arg(id));
}

// Replaces the edit's text by typing, as the user does.
void typeInto(ui::DBEdit *edit, const QString &text)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

class MainCloseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Application::useSpanish(); }

    void aPendingEditIsPostedAndTheWindowCloses()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        typeInto(f.control<ui::DBEdit>(QStringLiteral("DBEdit3")), QStringLiteral("60"));

        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(stored(f, QStringLiteral("POTENCIA"), 1).toDouble(), 60.0);
    }

    void aRefusedPostAsksBeforeClosing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("power that is not a number")
            << "DBEdit3" << "POTENCIA" << "1-2" << "1-2" << "'1-2' no es un valor de coma flotante válido.";
        QTest::newRow("nine-digit expediente")
            << "DBEdit2" << "EXPEDIENTE" << "123456789" << "123456789_"
            << "Valor de entrada inválido.  Use la tecla Escape para abandonar los cambios.";
    }

    void aRefusedPostAsksBeforeClosing()
    {
        QFETCH(QString, edit);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        const QVariant before = stored(f, column, 1);
        auto *control = f.control<ui::DBEdit>(edit);
        // Another change of the same record, which the refusal must not lose
        // while the user can still go back.
        typeInto(f.control<ui::DBEdit>(QStringLiteral("DBEdit14")), QStringLiteral("SOLICITANTE NUEVO"));
        typeInto(control, typed);

        // "No": the program stays open on the record, the edit intact.
        ModalAnswerer answer;
        answer.acknowledge().press(QStringLiteral("No"));
        QVERIFY(!f.window->close());
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), (QStringList{refusal, kQuestion}));
        QCOMPARE(answer.seen().at(0).icon, int(QMessageBox::Critical));
        QCOMPARE(answer.seen().at(1).title, QStringLiteral("Confirmación"));
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(control->text(), shown);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(QStringLiteral("SOLICITANTE_NOMBRE")).asString(),
                 QStringLiteral("SOLICITANTE NUEVO"));

        // "Sí": the window closes, the record's changes are dropped, and the
        // end of the run has nothing left to post or to report.
        answer.acknowledge().press(QStringLiteral("Sí"));
        QVERIFY(f.window->close());
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 4);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        answer.acknowledge();
        f.datos->DataModuleDestroy();
        QCOMPARE(answer.seen().size(), 4);
        QCOMPARE(stored(f, column, 1), before);
        QVERIFY(stored(f, QStringLiteral("SOLICITANTE_NOMBRE"), 1).toString() != QStringLiteral("SOLICITANTE NUEVO"));
        f.started = false; // ended here already
    }
};

QTEST_MAIN(MainCloseTest)
#include "tst_main_close.moc"
