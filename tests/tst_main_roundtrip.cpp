// A user's whole road through the real program: start it, enter a complete
// installation with a cabinet, a derivation and an attached file, close it,
// start it again and find it all.
#include "app/Arranque.h"
#include "app/Uinstalaciones.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/LoginDialog.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OwnHome.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using testing::ModalAnswerer;
using Button = ui::DBNavigator::Button;

namespace {

// Filled in by initMain, which QTEST_MAIN calls before it creates the application object; it is
// empty until then.
QString home;

// Built at each call, because a constant made at load time would take the still empty home. Both
// runs and the final comparison get the same path from here.
QString attachedFile() { return home + QStringLiteral("/Desktop/memoria.pdf"); }

// A modal that is not the login dialog gives a null cast and is left untouched.
void acceptLogin(QWidget *modal)
{
    if (auto *login = qobject_cast<ui::LoginDialog *>(modal))
        login->accept();
}

// Runs the program; `drive` acts on the main window once it is on screen,
// then the window is closed as the user closes it.
void runProgram(const std::function<void(TFinstalacion &)> &drive)
{
    // Armed before the program starts, since the login appears inside ejecutarVoltaneraIEE, which
    // blocks this function until the program ends.
    ModalAnswerer answer;
    answer.then(acceptLogin);
    QTimer look;
    look.setInterval(20);
    // The timer is served by whichever event loop is running, the login dialog's included. So the
    // look waits until the main window exists, is visible and has no modal above it.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *window = ui::findWindow<TFinstalacion>(QStringLiteral("Finstalacion"));
        if (!window || !window->isVisible() || QApplication::activeModalWidget())
            return;
        // Stopped before drive runs: drive opens modal windows, and their event loops would let
        // another tick drive the same window again.
        look.stop();
        drive(*window);
        window->BitBtn1->click();
    });
    look.start();
    // A failed QCOMPARE returns from this helper alone, so the calling test goes on to its own
    // comparisons.
    QCOMPARE(ejecutarVoltaneraIEE(), 0);
}

// Searches the whole tree below parent, so a control inside a tab page is found from the window.
// It never returns null, as qFatal ends the process, and callers use the result unchecked.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s in %s", name, qPrintable(parent->objectName()));
    return found;
}

// Sends one key press and release per character, so the text passes through the field's own key
// handling, which setText would skip. Text already in the field is not cleared first.
void typeInto(ui::DBEdit *edit, const QString &text)
{
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, text);
}

// Presses a navigator button of the window's page; the detail window that
// opens by itself is filled in by `fill` and closed with "&Cerrar".
void insertThroughDetailWindow(TFinstalacion &window, int page, const char *navigator,
                               const std::function<void(QWidget *)> &fill)
{
    // The page comes to the front first, so that its navigator is on screen for the mouse clicks.
    window.PageControl1->setCurrentIndex(page);
    ModalAnswerer detail;
    // Set before the Insert click, because the detail window opens and closes within that click:
    // allAnswered is checked straight after it.
    detail.then([&](QWidget *modal) {
        fill(modal);
        // Looked up in the modal and not in the main window, which has a BitBtn1 of its own that
        // ends the program.
        child<QPushButton>(modal, "BitBtn1")->click();
    });
    auto *bar = child<ui::DBNavigator>(&window, navigator);
    QTest::mouseClick(bar->button(Button::Insert), Qt::LeftButton);
    QVERIFY(detail.allAnswered());
    // Still pending after the window closed: the page's navigator posts it.
    QTest::mouseClick(bar->button(Button::Post), Qt::LeftButton);
}

} // namespace

class MainRoundTripTest : public QObject {
    Q_OBJECT

public:
    static void initMain()
    {
        home = testing::makeOwnHome();
        QDir(home).mkpath(QStringLiteral("Desktop"));
        QFile file(attachedFile());
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4\n");
    }

private slots:
    void initTestCase() { ui::Application::useSpanish(); }

    // The database and the settings file are made outside both runs, so the second start opens
    // what the first one left. The first run types and the second only reads.
    void anInstallationEnteredIsFoundAfterARestart()
    {
        testing::TestDatabase database; // catalogues only: the first installation
        QTemporaryDir config;
        qputenv("VOLTANERAIEE_CONFIG",
                testing::writeFile(config, QStringLiteral("VoltaneraIEE.conf"),
                                   "[General]\nBasededatos=" + database.path().toUtf8() + "\nUsuario=SYSDBA\n")
                    .toLocal8Bit());

        // The installation is posted first; the cabinet, the derivation and the attachment follow
        // on pages 1, 2 and 3, while it is the current record.
        runProgram([](TFinstalacion &window) {
            QTest::mouseClick(window.DBNavigator1->button(Button::Insert), Qt::LeftButton);
            typeInto(window.DBEdit2, QStringLiteral("1234567894"));
            // Typed with a point and one decimal; after the restart the field shows it as 12,50,
            // with the Spanish comma and two decimals.
            typeInto(child<ui::DBEdit>(&window, "DBEdit3"), QStringLiteral("12.5"));
            QTest::mouseClick(window.DBNavigator1->button(Button::Post), Qt::LeftButton);

            insertThroughDetailWindow(window, 1, "DBNavigator2", [](QWidget *cabinet) {
                typeInto(child<ui::DBEdit>(cabinet, "DBEdit1"), QStringLiteral("1"));
                typeInto(child<ui::DBEdit>(cabinet, "DBEdit2"), QStringLiteral("9"));
                typeInto(child<ui::DBEdit>(cabinet, "DBEdit3"), QStringLiteral("8"));
            });
            insertThroughDetailWindow(window, 2, "DBNavigator3", [](QWidget *derivation) {
                // Typed in small letters on purpose: the grid must give BAJO after the restart,
                // which shows that capitals were stored or shown for it. The remarks below are
                // tried the same way.
                typeInto(child<ui::DBEdit>(derivation, "DBEdit2"), QStringLiteral("bajo"));
                typeInto(child<ui::DBEdit>(derivation, "DBEdit6"), QStringLiteral("10"));
                child<ui::DBMemo>(derivation, "DBMemo1")->setFocus();
                QTest::keyClicks(child<ui::DBMemo>(derivation, "DBMemo1"), QStringLiteral("local de la planta baja"));
            });

            window.PageControl1->setCurrentIndex(3);
            ModalAnswerer browse;
            // The modal passed in is ignored, since the window's StBrowser1 gives direct access to
            // the tree and the OK button. The file must be the current row before OK is pressed.
            browse.then([&window](QWidget *) {
                ui::FolderBrowser *browser = window.StBrowser1;
                browser->tree()->setCurrentIndex(browser->indexOf(attachedFile()));
                browser->okButton()->click();
            });
            QTest::mouseClick(child<QToolButton>(&window, "SpeedButton4"), Qt::LeftButton);
            QVERIFY(browse.allAnswered());
        });

        // The values are copied out while the window is up and compared after the run, because a
        // failed comparison inside the lambda would leave only the lambda.
        QString expediente, potencia;
        int cabinets = 0, derivations = 0, attachments = 0;
        QString floor, remarks, path;
        runProgram([&](TFinstalacion &window) {
            expediente = window.DBEdit2->text();
            potencia = child<ui::DBEdit>(&window, "DBEdit3")->text();
            // Asked for by the base class QAbstractItemView, so the lookup depends on the object
            // name and not on the exact grid type.
            cabinets = child<QAbstractItemView>(&window, "DBGrid1")->model()->rowCount();
            auto *derivationGrid = child<QAbstractItemView>(&window, "DBGrid2");
            derivations = derivationGrid->model()->rowCount();
            // With no rows there is no cell to read: the strings stay empty and the row count
            // below reports the failure first.
            if (derivations > 0) {
                // Row 0 is the single derivation entered; column 1 holds the floor and column 9
                // the remarks.
                floor = derivationGrid->model()->index(0, 1).data().toString();
                remarks = derivationGrid->model()->index(0, 9).data().toString();
            }
            auto *attachmentGrid = child<QAbstractItemView>(&window, "DBGrid3");
            attachments = attachmentGrid->model()->rowCount();
            if (attachments > 0)
                path = attachmentGrid->model()->index(0, 0).data().toString();
        });
        QCOMPARE(expediente, QStringLiteral("1234567894"));
        QCOMPARE(potencia, QStringLiteral("12,50"));
        QCOMPARE(cabinets, 1);
        QCOMPARE(derivations, 1);
        QCOMPARE(floor, QStringLiteral("BAJO"));
        QCOMPARE(remarks, QStringLiteral("LOCAL DE LA PLANTA BAJA"));
        QCOMPARE(attachments, 1);
        // The grid shows the path with the platform's own separators, so the expected one is
        // converted too.
        QCOMPARE(path, QDir::toNativeSeparators(attachedFile()));
        qunsetenv("VOLTANERAIEE_CONFIG");
    }
};

QTEST_MAIN(MainRoundTripTest)
#include "tst_main_roundtrip.moc"
