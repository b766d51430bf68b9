// The attachments page of the main window: attaching what the user picks in
// the folder browser (a desktop of our own), the refusals, and "Borrar todos".
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FolderBrowser.h"
#include "tests/support/DemoInstallations.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OwnHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using testing::MainWindowFixture;
using testing::ModalAnswerer;

namespace {

using testing::demo::kAlcaniz;
using testing::demo::kEnviada;
using testing::demo::kHuescaEnviada;
using testing::demo::kZaragoza;

// Filled once by initMain, which creates the folders relative to it. The tests themselves reach
// their items through desktop().
QString home;

using testing::desktop;
using testing::writeFile;

// A folder under the desktop whose path is longer than the column holds.
QString longFolder()
{
    // Every component stays well below the 255 bytes that common file systems allow for one name,
    // so initMain can really create this folder and the browser can show it. Only the whole path
    // is too long.
    return desktop(QStringLiteral("Expedientes de la delegación de Zaragoza del año 2026/"
                                  "Documentación técnica de la instalación de enlace/"
                                  "Planos de planta, alzados y secciones del edificio completo/"
                                  "Revisión final aprobada por la propiedad y la dirección facultativa"));
}

// Asks the table itself, where Page::rows() asks the grid's model. The tests compare both, so a
// row that is shown but not stored, or the reverse, is noticed.
int storedCount(const MainWindowFixture &f, int installation)
{
    return stored(f, QStringLiteral("select count(*) from INSTALACION_ADJUNTOS where INSTALACION = %1").arg(installation))
        .toInt();
}

// The item as the user picks it in the browser: made visible, then clicked.
bool clickItem(ui::FolderBrowser &browser, const QString &path)
{
    // An item the browser's model cannot find makes this return false. The caller's clicked flag
    // then stays false and its QVERIFY(clicked) fails.
    const QModelIndex index = browser.indexOf(path);
    if (!index.isValid())
        return false;
    // Must come before visualRect: scrollTo expands collapsed parents and brings the row into the
    // viewport. An item under a collapsed folder has an empty rectangle, and one scrolled out of
    // sight would be missed by the click.
    browser.tree()->scrollTo(index);
    const QRect rect = browser.tree()->visualRect(index);
    if (rect.isEmpty())
        return false;
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // tree view, whose header would shift the position.
    QTest::mouseClick(browser.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    return browser.tree()->currentIndex() == index;
}

QString currentPath(const ui::FolderBrowser &browser)
{
    // FilePathRole gives the full path with forward slashes, the same form as desktop(), so both
    // compare directly. Without a current item the result is an empty string.
    const QModelIndex current = browser.tree()->currentIndex();
    return current.isValid() ? current.data(QFileSystemModel::FilePathRole).toString() : QString();
}

// Borrows the fixture and controls found in it, and owns none of them, so the fixture must outlive
// it. Constructing one also switches the window to the attachments page.
struct Page {
    MainWindowFixture &f;
    ui::DBGrid *grid;
    QToolButton *attach;
    QToolButton *deleteAll;

    explicit Page(MainWindowFixture &fixture)
        : f(fixture),
          grid(fixture.control<ui::DBGrid>(QStringLiteral("DBGrid3"))),
          attach(fixture.control<QToolButton>(QStringLiteral("SpeedButton4"))),
          deleteAll(fixture.control<QToolButton>(QStringLiteral("SpeedButton5")))
    {
        // The index counts from zero, so 3 is the fourth page. The events are then processed so
        // that the switch has taken effect before a test reads or clicks the controls.
        fixture.window->PageControl1->setCurrentIndex(3);
        QCoreApplication::processEvents();
    }

    int rows() const { return grid->model()->rowCount(); }
    QString text(int row, int column) const { return grid->model()->index(row, column).data().toString(); }

    // Queues choosing this item and pressing "Aceptar" in the browser.
    void choose(ModalAnswerer &answer, const QString &path, bool *clicked) const
    {
        // Nothing opens here: the lambda runs later, when the modal appears. It captures the
        // browser and the caller's flag by pointer, so the variable behind clicked must still
        // exist at that time.
        ui::FolderBrowser *browser = f.window->StBrowser1;
        answer.then([browser, path, clicked](QWidget *modal) {
            *clicked = modal == browser && clickItem(*browser, path);
            // Pressed even if the click failed, and followed by reject() if the browser is still
            // open. A wrong choice therefore ends as a failed check on clicked and not as a test
            // hanging in a modal loop.
            ModalAnswerer::pressButton(browser, QStringLiteral("Aceptar"));
            if (browser->isVisible())
                browser->reject();
        });
    }
};

} // namespace

class MainAdjuntosTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: a home of our own whose desktop holds
    // a file, a folder with a file inside and a folder with a long path.
    static void initMain()
    {
        home = testing::makeOwnHome();
        // On Linux, Qt looks for user-dirs.dirs under this variable when it resolves the desktop.
        // A value inherited from the environment could send the desktop somewhere other than the
        // Desktop folder created below.
        qunsetenv("XDG_CONFIG_HOME");
        // Also creates Desktop itself, which has to exist before memoria.pdf is written into it.
        QDir(home).mkpath(QStringLiteral("Desktop/Proyectos"));
        QDir().mkpath(longFolder());
        writeFile(desktop(QStringLiteral("memoria.pdf")));
        writeFile(desktop(QStringLiteral("Proyectos/plano.dwg")));
        QDir(home).mkpath(QStringLiteral("Desktop/Instalación Eléctrica/año 2026"));
        writeFile(desktop(QStringLiteral("Instalación Eléctrica/año 2026/plano € ñ.pdf")));
        QDir(home).mkpath(QStringLiteral("Desktop/Łódź"));
        writeFile(desktop(QStringLiteral("Łódź/plano.pdf")));
    }

private slots:
    void initTestCase()
    {
        ui::Application::useSpanish();
        // The part below the desktop has 231 characters, so the desktop's own path and separator
        // must add at least 20 to pass 250. That depends on where the home was made, hence the
        // check before the refusal test relies on it.
        QVERIFY(longFolder().length() > 250);
    }

    void thePageLooksAsDescribed()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        const Page page(f);
        // The ampersand makes T the mnemonic, which the test of the second attach uses as Alt+T.
        QCOMPARE(page.attach->text(), QStringLiteral("Adjun&tar"));
        QCOMPARE(page.attach->font().pointSize(), 10);
        QCOMPARE(page.deleteAll->text(), QStringLiteral("Borrar todos"));
        QVERIFY(f.control<ui::DBNavigator>(QStringLiteral("DBNavigator4")));
        QCOMPARE(page.grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dirección"));
        QCOMPARE(page.grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
        QCOMPARE(page.grid->horizontalHeader()->sectionSize(0), 479);
        QCOMPARE(page.grid->horizontalHeader()->sectionSize(1), 395);
        QVERIFY(!page.grid->font().bold());
        // Page only changes the tab and never focuses the grid, so the focus has to come from the
        // window's own reaction to the switch.
        QVERIFY(page.grid->hasFocus());
    }

    void attachStoresThePathOfTheChosenItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("a file") << QStringLiteral("Proyectos/plano.dwg");
        QTest::newRow("a folder") << QStringLiteral("Proyectos");
        // Letters WIN1252 holds: the path still names the file once stored.
        QTest::newRow("accents, ñ and €") << QStringLiteral("Instalación Eléctrica/año 2026/plano € ñ.pdf");
    }

    void attachStoresThePathOfTheChosenItem()
    {
        QFETCH(QString, item);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page page(f);
        QCOMPARE(page.rows(), 0);
        // The expected value has the platform's separators, while the browser is searched with the
        // forward-slash form. On Linux the two are identical.
        const QString path = QDir::toNativeSeparators(desktop(item));

        ModalAnswerer answer;
        bool clicked = false;
        // Queued before the click because the browser opens during it: mouseClick returns once the
        // modal has been answered, which is why allAnswered() can be checked right after.
        page.choose(answer, desktop(item), &clicked);
        QTest::mouseClick(page.attach, Qt::LeftButton);
        QVERIFY(answer.allAnswered());
        QVERIFY(clicked);

        db::DataSet &adjuntos = f.datos->DSadjuntos;
        QCOMPARE(adjuntos.state(), db::DataSetState::Browse);
        QCOMPARE(page.rows(), 1);
        QCOMPARE(page.text(0, 0), path);
        // The description is left NULL, not stored as an empty text.
        QVERIFY(adjuntos.fieldByName(QStringLiteral("NOTA")).isNull());
        // Stored and committed under the installation.
        QCOMPARE(stored(f, QStringLiteral("select DIRECCION from INSTALACION_ADJUNTOS where INSTALACION = 1")).toString(),
                 path);
        QCOMPARE(storedCount(f, kZaragoza), 1);
        QCOMPARE(answer.seen().size(), 1); // the browser, and no box
    }

    void theSecondAttachOpensOnTheFirstChoiceAndCancelAddsNothing()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kAlcaniz));
        const Page page(f);
        const QString plan = desktop(QStringLiteral("Proyectos/plano.dwg"));

        ModalAnswerer answer;
        bool clicked = false;
        page.choose(answer, plan, &clicked);
        QTest::mouseClick(page.attach, Qt::LeftButton);
        QVERIFY(clicked);
        QCOMPARE(page.rows(), 1);

        // Written by the lambda through a reference, while the browser is still open and before
        // "Cancelar" closes it. It stays empty if the browser has no current item.
        QString reopenedOn;
        answer.then([&](QWidget *modal) {
            reopenedOn = currentPath(*f.window->StBrowser1);
            ModalAnswerer::pressButton(modal, QStringLiteral("Cancelar"));
        });
        // This time with Alt+T.
        f.window->activateWindow();
        // Shortcuts are delivered only to the active window. Without this wait the key could be
        // lost and the queued answer never used.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_T, Qt::AltModifier);
        // A mnemonic clicks the button a moment later, as the button shows it pressed.
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(reopenedOn, plan);
        QCOMPARE(page.rows(), 1);
        QCOMPARE(f.datos->DSadjuntos.state(), db::DataSetState::Browse);
        QCOMPARE(storedCount(f, kAlcaniz), 1);
    }

    void attachIsRefusedOnASentInstallationAfterTheChoice()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kHuescaEnviada));
        // Confirms that the located record really counts as sent. Otherwise the refusal below
        // would be tested against the wrong condition.
        QVERIFY(f.window->CBenviado->isChecked());
        const Page page(f);

        ModalAnswerer answer;
        bool clicked = false;
        page.choose(answer, desktop(QStringLiteral("memoria.pdf")), &clicked);
        // Answers are used in the order they are queued: the first handles the browser, this one
        // the error box that follows.
        answer.press(QStringLiteral("OK"));
        QTest::mouseClick(page.attach, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        QVERIFY(clicked);
        // Entry 0 belongs to the browser, so mid(1) leaves only the texts of the boxes shown after
        // it.
        QCOMPARE(answer.texts().mid(1), QStringList{kEnviada});
        QCOMPARE(answer.seen().at(1).icon, int(QMessageBox::Critical));
        QCOMPARE(page.rows(), 0);
        QCOMPARE(f.datos->DSadjuntos.state(), db::DataSetState::Browse);
        QCOMPARE(storedCount(f, kHuescaEnviada), 0);
    }

    // A path that does not fit the column, or holds a letter the database
    // cannot hold (it would name no file once stored), is refused with its
    // message and no row is begun.
    void aPathThatCannotBeStoredIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("longer than the column") << longFolder() << QStringLiteral("más de 250 caracteres")
                                                << int(QMessageBox::NoIcon);
        // The message names the first letter that does not fit: in "Łódź" the Ł already fails,
        // before ź is reached, while ó exists in WIN1252.
        QTest::newRow("a letter outside WIN1252")
            << desktop(QStringLiteral("Łódź/plano.pdf"))
            << QStringLiteral("El carácter «Ł» (U+0141) no se puede guardar: la base de datos solo admite los "
                              "caracteres de Europa occidental (WIN1252)")
            << int(QMessageBox::Critical);
    }

    void aPathThatCannotBeStoredIsRefusedWithAMessage()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(int, icon);
        MainWindowFixture f;
        QVERIFY(f.started);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), kZaragoza));
        const Page page(f);

        ModalAnswerer answer;
        bool clicked = false;
        page.choose(answer, path, &clicked);
        answer.acknowledge();
        QTest::mouseClick(page.attach, Qt::LeftButton);
        QTRY_VERIFY(answer.allAnswered());
        QVERIFY(clicked);
        QCOMPARE(answer.seen().size(), 2);
        const ModalAnswerer::Seen &box = answer.seen().at(1);
        QCOMPARE(box.title, QStringLiteral("VoltaneraIEE"));
        // Only a fragment is required, since the length case gives just part of the sentence as
        // its expected message.
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        QCOMPARE(box.icon, icon);
        QCOMPARE(page.rows(), 0);
        QCOMPARE(f.datos->DSadjuntos.state(), db::DataSetState::Browse);
        QCOMPARE(storedCount(f, kZaragoza), 0);
    }

    void deleteAllRemovesTheRowsOfTheCurrentInstallationOnly_data()
    {
        QTest::addColumn<int>("installation");
        QTest::addColumn<int>("rows");
        // The row counts must agree with the inserts in the test: three for installation 1, two
        // for 2 and none for kAlcaniz.
        QTest::newRow("unsent") << kZaragoza << 3;
        QTest::newRow("sent: deleting is not locked") << kHuescaEnviada << 2;
        QTest::newRow("empty list") << kAlcaniz << 0;
    }

    void deleteAllRemovesTheRowsOfTheCurrentInstallationOnly()
    {
        QFETCH(int, installation);
        QFETCH(int, rows);
        MainWindowFixture f;
        QVERIFY(f.started);
        // Attachments of installations 1 and 2, and one of installation 4 that must stay.
        const char *const rowsElsewhere[] = {
            "(101, 1, '/home/ana/Escritorio/memoria.pdf', 'MEMORIA TÉCNICA')",
            "(102, 1, '/home/ana/Escritorio/planos', 'PLANOS DE PLANTA Y ALZADO')",
            "(103, 1, '/home/ana/Escritorio/fotos/cgp.jpg', NULL)",
            "(104, 2, '/home/ana/Escritorio/huesca.pdf', 'PROYECTO')",
            "(105, 2, '/home/ana/Escritorio/cgp.jpg', NULL)",
            "(106, 4, '/home/ana/Escritorio/nave.pdf', NULL)",
        };
        // Inserted before the installation is located and the page built, because the first check
        // expects the grid to list them already. The literals hold accents, so they are decoded as
        // UTF-8.
        for (const char *values : rowsElsewhere)
            storeElsewhere(f, QStringLiteral("insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION, NOTA) values ") +
                                  QString::fromUtf8(values));
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), installation));
        const Page page(f);
        QCOMPARE(page.rows(), rows);
        if (installation == kZaragoza) {
            QCOMPARE(page.text(0, 1), QStringLiteral("MEMORIA TÉCNICA"));
            f.screenshot(QStringLiteral("main-page4-adjuntos"));
        }
        // Standing on the last row: the deletion starts from the first.
        if (rows)
            f.datos->DSadjuntos.last();

        // No answer is queued on purpose: a question or error box would appear in seen() and fail
        // the check below.
        ModalAnswerer answer;
        QTest::mouseClick(page.deleteAll, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(answer.seen().isEmpty()); // no question, no error
        QCOMPARE(page.rows(), 0);
        QVERIFY(f.datos->DSadjuntos.isEmpty());

        // Permanent with the next commit; the other installations keep theirs.
        f.datos->GrabarPendientes();
        QCOMPARE(storedCount(f, installation), 0);
        QCOMPARE(storedCount(f, 4), 1);
        // Checks an installation other than the target: after deleting those of 1, installation 2
        // keeps its 2; otherwise installation 1 keeps its 3. For the empty list this also proves
        // that the button removed nothing elsewhere.
        if (installation == kZaragoza)
            QCOMPARE(storedCount(f, kHuescaEnviada), 2);
        else
            QCOMPARE(storedCount(f, kZaragoza), 3);
    }
};

// The generated main calls initMain before it constructs the QApplication. The moc file is
// included after the class because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainAdjuntosTest)
#include "tst_main_adjuntos.moc"
