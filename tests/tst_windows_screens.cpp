// Every window over the demo data, as the user sees it: a picture of each
// under the tests' output folder (to be looked at, and compared between two
// builds when the way windows are built changes). The dialogs have no
// caption or control overlapping another or leaving its parent; the main
// window's captions sit one pixel into their controls' frames by design.
#include "app/Uinstalaciones.h"
#include "data/UDatos.h"
#include "tests/support/Layout.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/OtherWindows.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <memory>

using testing::MainWindowFixture;

namespace {

using testing::outputFolder;

void save(QWidget *window, const QString &name)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPixmap picture = window->grab();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(outputFolder() + QStringLiteral("/screen_") + name + QStringLiteral(".png")));
}

void saveAndCheck(QWidget *window, const QString &name)
{
    save(window, name);
    const QStringList faults = testing::layoutFaults(window);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

} // namespace

class TstWindowsScreens : public QObject {
    Q_OBJECT
private slots:
    void mainWindowPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("datos") << 0;
        QTest::newRow("armarios") << 1;
        QTest::newRow("derivaciones") << 2;
        QTest::newRow("adjuntos") << 3;
    }
    void mainWindowPages()
    {
        QFETCH(int, page);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first(); // the installation with cabinets and derivations
        auto *pages = f.control<QTabWidget>(QStringLiteral("PageControl1"));
        pages->setCurrentIndex(page);
        QCOMPARE(pages->currentIndex(), page);
        save(f.window.get(), QStringLiteral("main_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void detailAndCatalogueWindows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Farmarios") << QStringLiteral("Farmarios");
        QTest::newRow("Fderivaciones") << QStringLiteral("Fderivaciones");
        QTest::newRow("Finstalador") << QStringLiteral("Finstalador");
        QTest::newRow("Fgestor") << QStringLiteral("Fgestor");
    }
    void detailAndCatalogueWindows()
    {
        QFETCH(QString, name);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        const std::unique_ptr<QWidget> window = testing::detailOrCatalogueWindow(name, *f.datos);
        saveAndCheck(window.get(), name);
        window->close();
    }
};

QTEST_MAIN(TstWindowsScreens)
#include "tst_windows_screens.moc"
