// Copying the installation shown in the main window with the header's copy
// button: the question, the copy shown at once with its details, and the
// failure message.
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;

namespace {

const QString kPregunta = QStringLiteral("¿Desea copiar la instalación actual a una nueva?");
const QString kFallo = QStringLiteral("No se ha podido realizar la copia");

// Passing 0 to gen_id() reads the generator without advancing it. The result is the last key
// handed out, not a count of rows, and because generators ignore rollback it also betrays a copy
// that drew a key and then failed.
int installationKeys(const MainWindowFixture &f)
{
    testing::Session session(f.database.path());
    return db::selectValue(*session.transaction, QStringLiteral("select gen_id(INSTALACION, 0) from rdb$database")).toInt();
}

// Reads the window's own data set at its current record, so a value still being edited shows here
// before it is posted. storedPower() is the counterpart that looks in the database.
QVariant value(const MainWindowFixture &f, const char *field)
{
    return f.datos->DSinstalacion.fieldByName(QString::fromLatin1(field)).value();
}

// Asks through a session of its own, so a value that the window holds but has not committed cannot
// pass for a stored one.
double storedPower(const MainWindowFixture &f, int id)
{
    testing::Session session(f.database.path());
    return db::selectValue(*session.transaction, QStringLiteral("select POTENCIA from INSTALACION where ID = :ID"),
                           {{QStringLiteral("ID"), id}})
        .toDouble();
}

// Goes through the grid's model rather than the data set, so the texts are those the user sees, in
// row order.
QStringList column(const ui::DBGrid *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts.append(grid->model()->index(row, column).data().toString());
    return texts;
}

} // namespace

// Each test builds its own MainWindowFixture and presses SpeedButton7. What a copy did is judged
// from three sides: the boxes that appeared, the record the window shows and the key generator.
class MainCopiaTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, which press buttons by their Spanish captions.
    void initTestCase() { ui::Application::useSpanish(); }

    void yesCopiesAndShowsTheNewInstallation_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("pendingChange");
        QTest::newRow("unsent") << 1 << false;
        QTest::newRow("sent: copying is allowed") << 2 << false;
        QTest::newRow("an unsaved change is posted first and copied") << 3 << true;
    }

    void yesCopiesAndShowsTheNewInstallation()
    {
        QFETCH(int, source);
        QFETCH(bool, pendingChange);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), source));
        const double power = value(f, "POTENCIA").toDouble();
        const QString expediente = value(f, "EXPEDIENTE").toString();
        auto *cabinets = f.control<ui::DBGrid>(QStringLiteral("DBGrid1"));
        auto *derivations = f.control<ui::DBGrid>(QStringLiteral("DBGrid2"));
        // The texts are taken now because both grids will show the copy's details after the click,
        // and the source's would no longer be at hand to compare.
        const QStringList sourceColumns = column(cabinets, 1);
        const QStringList sourceFloors = column(derivations, 1);
        QVERIFY(!sourceColumns.isEmpty());
        // The edit is left unposted on purpose: the copy itself has to post 999 to the source
        // before it reads it.
        if (pendingChange) {
            f.datos->DSinstalacion.edit();
            f.datos->DSinstalacion.fieldByName(QStringLiteral("POTENCIA")).setValue(999.0);
        }
        const double expectedPower = pendingChange ? 999.0 : power;
        // Page 1 is chosen so that a reload falling back to page 0 would be noticed.
        f.window->PageControl1->setCurrentIndex(1);
        const int keys = installationKeys(f);

        ModalAnswerer answer;
        // The answer is queued before the click, so that it is ready when the question opens.
        answer.press(QStringLiteral("Sí"));
        QTest::mouseClick(f.window->SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());

        // The question, and nothing after it.
        QCOMPARE(answer.seen().size(), 1);
        const ModalAnswerer::Seen &question = answer.seen().constFirst();
        QCOMPARE(question.title, QStringLiteral("Confirmación"));
        QCOMPARE(question.text, kPregunta);
        QCOMPARE(question.icon, int(QMessageBox::NoIcon));
        QCOMPARE(question.buttons.size(), 2);

        // The copy is shown, on the page that was active, with its details.
        const int copy = value(f, "ID").toInt();
        // Exactly one key may be drawn: with the generator at 4 before the click, the copy must be
        // 5.
        QCOMPARE(copy, keys + 1);
        QCOMPARE(f.control<ui::DBEdit>(QStringLiteral("DBEdit1"))->text(), QString::number(copy));
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(f.window->PageControl1->currentIndex(), 1);
        QVERIFY(!f.window->CBenviado->isChecked());
        QCOMPARE(value(f, "POTENCIA").toDouble(), expectedPower);
        const QString copied = value(f, "EXPEDIENTE").toString();
        QVERIFY(!copied.isEmpty());
        QVERIFY(copied != expediente);
        QCOMPARE(column(cabinets, 1), sourceColumns);
        QCOMPARE(column(derivations, 1), sourceFloors);
        // Equal texts in the grid cannot tell the copy's cabinets from the source's; the
        // INSTALACION column of the detail can.
        QCOMPARE(f.datos->DSarmarios.fieldByName(QStringLiteral("INSTALACION")).value().toInt(), copy);

        // Moving away and back finds it again; the source holds what was
        // typed before the copy, stored.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), source));
        QCOMPARE(value(f, "POTENCIA").toDouble(), expectedPower);
        // The line above reads the window's data set; this one proves that the value also reached
        // the database.
        QCOMPARE(storedPower(f, source), expectedPower);
        QCOMPARE(value(f, "EXPEDIENTE").toString(), expediente);
        QCOMPARE(column(cabinets, 1), sourceColumns);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), copy));
        QCOMPARE(value(f, "EXPEDIENTE").toString(), copied);

        // The expediente is unique: a second copy gets another one.
        answer.press(QStringLiteral("Sí"));
        QTest::mouseClick(f.window->SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        // seen() keeps the boxes of the first copy too, so 2 means one question for each click and
        // no failure message.
        QCOMPARE(answer.seen().size(), 2);
        QCOMPARE(value(f, "ID").toInt(), copy + 1);
        QVERIFY(value(f, "EXPEDIENTE").toString() != copied);
    }

    void noChangesNothing()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        f.datos->DSinstalacion.edit();
        f.datos->DSinstalacion.fieldByName(QStringLiteral("POTENCIA")).setValue(60.0);
        const int keys = installationKeys(f);

        ModalAnswerer answer;
        answer.press(QStringLiteral("No"));
        QTest::mouseClick(f.window->SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{kPregunta});
        // An unchanged generator shows that no copy was even begun, since a key drawn and rolled
        // back would still count.
        QCOMPARE(installationKeys(f), keys);
        QCOMPARE(value(f, "ID").toInt(), 1);
        // The pending change is still there, still pending.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(value(f, "POTENCIA").toDouble(), 60.0);
        f.datos->DSinstalacion.last();
        QCOMPARE(value(f, "ID").toInt(), 4);
    }

    void aFailedCopyShowsTheMessageOnly()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        // Another workstation deletes it meanwhile: the procedure refuses it.
        {
            // The inner block ends this session before the copy starts, and the commit makes the
            // deletion visible to others. The window still shows installation 1, which it read
            // earlier.
            testing::Session other(f.database.path());
            db::executeSql(*other.transaction, QStringLiteral("delete from INSTALACION where ID = 1"));
            other.transaction->commit();
        }
        const int keys = installationKeys(f);

        ModalAnswerer answer;
        // Answers are used in the order of the boxes: Sí for the question, then OK for the failure
        // message.
        answer.press(QStringLiteral("Sí")).press(QStringLiteral("OK"));
        QTest::mouseClick(f.window->SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        // The parentheses around the list keep its comma from splitting the macro's arguments.
        QCOMPARE(answer.texts(), (QStringList{kPregunta, kFallo}));
        const ModalAnswerer::Seen &box = answer.seen().at(1);
        QCOMPARE(box.title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(box.icon, int(QMessageBox::NoIcon));
        QCOMPARE(installationKeys(f), keys);
        // The window stays on the record it had, although its row is gone from the database.
        QCOMPARE(value(f, "ID").toInt(), 1);
    }

    void aRefusedPostCopiesNothing()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        // A new installation without its expediente cannot be posted.
        f.datos->DSinstalacion.insert();
        const int unsaved = value(f, "ID").toInt();
        // Read after insert(), so a key drawn by the insertion itself is not counted against the
        // copy.
        const int keys = installationKeys(f);

        ModalAnswerer answer;
        answer.press(QStringLiteral("Sí")).acknowledge();
        QTest::mouseClick(f.window->SpeedButton7, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), (QStringList{kPregunta, QStringLiteral("El Expediente debe tener un valor.")}));
        // The critical icon tells the refused post from the copy's own failure message, which has
        // no icon.
        QCOMPARE(answer.seen().at(1).icon, int(QMessageBox::Critical));
        QCOMPARE(installationKeys(f), keys);
        // Nothing was reloaded: the new installation is still being entered.
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Insert);
        QCOMPARE(value(f, "ID").toInt(), unsaved);
        // Abandoned, so that the end of the run has nothing to post.
        f.datos->DSinstalacion.cancel();
    }
};

QTEST_MAIN(MainCopiaTest)
#include "tst_main_copia.moc"
