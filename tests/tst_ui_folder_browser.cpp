// The folder browser over a desktop folder of our own: its root, which
// items can be accepted, the path it returns, and the item it reopens on.
#include "platform/ui/Application.h"
#include "platform/ui/FolderBrowser.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OwnHome.h"
#include "tests/support/TestOutput.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using testing::ModalAnswerer;
using ui::FolderBrowser;

namespace {

// Set once in initMain and read by the tests when they build paths outside the desktop. It sits at
// namespace scope because initMain is static and has no test object to keep it in.
QString home;

using testing::desktop;
using testing::writeFile;

using testing::outputFolder;

// The item as the user picks it: made visible, then clicked.
bool clickItem(FolderBrowser &browser, const QString &path)
{
    // An item outside the browser's root has no index, so asking for one returns false here
    // instead of clicking somewhere arbitrary.
    const QModelIndex index = browser.indexOf(path);
    if (!index.isValid())
        return false;
    browser.tree()->scrollTo(index);
    // scrollTo comes first because it also expands the collapsed folders above the item. A row
    // inside a collapsed folder has an empty rectangle, and there would be nothing to click.
    const QRect rect = browser.tree()->visualRect(index);
    if (rect.isEmpty())
        return false;
    QTest::mouseClick(browser.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    // Comparing with the current index tells whether the click landed on the item, so a caller can
    // check that the selection really moved.
    return browser.tree()->currentIndex() == index;
}

QString currentPath(const FolderBrowser &browser)
{
    const QModelIndex current = browser.tree()->currentIndex();
    return current.isValid() ? current.data(QFileSystemModel::FilePathRole).toString() : QString();
}

// The names under a folder of the tree, once the file system model has
// read at least `expected` of them (it reads folders in the background).
QStringList namesUnder(FolderBrowser &browser, const QPersistentModelIndex &parent, int expected)
{
    QAbstractItemModel *model = browser.tree()->model();
    // Fetching starts the background read and returns at once, so the rows are counted in the wait
    // below. The parent is a persistent index because rows may be inserted or sorted during that
    // wait, which would leave a plain index pointing at the wrong place.
    if (model->canFetchMore(parent))
        model->fetchMore(parent);
    // The wait runs the event loop, which the model needs to deliver what it has read. On a
    // timeout the list comes back empty, and the caller's comparison of names then fails.
    if (!QTest::qWaitFor([&] { return model->rowCount(parent) >= expected; }))
        return {};
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names.append(model->index(row, 0, parent).data().toString());
    return names;
}

// Whatever a test did, the dialog must not stay open.
void closeIfOpen(FolderBrowser &browser)
{
    // The handlers run while execute() is still waiting for the dialog, so one left open would
    // keep the test from going on. Rejecting is skipped when a button or key has already closed
    // it.
    if (browser.isVisible())
        browser.reject();
}

} // namespace

// The tests share the one folder that initMain builds, while each makes its own FolderBrowser. A
// test that changes the folder therefore has to put it back: the renamed desktop gets its name
// again and the extra note is removed.
class FolderBrowserTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: a home of our own, with a desktop
    // holding a file, a folder with a file inside, and a broken link; and a
    // folder beside the desktop that the browser must not reach.
    static void initMain()
    {
        home = testing::makeOwnHome();
        // Without this variable the configuration is looked up in .config under the home folder,
        // so a user-dirs.dirs file elsewhere cannot name another desktop folder.
        qunsetenv("XDG_CONFIG_HOME");
        QDir(home).mkpath(QStringLiteral("Desktop/Proyectos/Obra 12"));
        QDir(home).mkpath(QStringLiteral("Documentos"));
        writeFile(desktop(QStringLiteral("memoria.pdf")));
        writeFile(desktop(QStringLiteral("Proyectos/plano.dwg")));
        writeFile(home + QStringLiteral("/Documentos/fuera.txt"));
        // The first argument is the target, which is not created, and the second is the link. The
        // folder therefore lists an entry whose target does not exist.
        QFile::link(desktop(QStringLiteral("no-existe.txt")), desktop(QStringLiteral("enlace-roto")));
    }

private slots:
    // The tests find the buttons by their Spanish captions, such as "Aceptar", so the language is
    // set before the first dialog is built.
    void initTestCase() { ui::Application::useSpanish(); }

    void looksLikeTheSystemsDialog()
    {
        FolderBrowser browser;
        QCOMPARE(browser.windowTitle(), QStringLiteral("Examinar"));
        QVERIFY(browser.isModal());
        QVERIFY(browser.findChildren<QLabel *>().isEmpty());
        QStringList buttons;
        for (QAbstractButton *button : browser.findChild<QDialogButtonBox *>()->buttons())
            buttons.append(button->text());
        QCOMPARE(buttons, (QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
    }

    void rootIsTheDesktopFolder()
    {
        FolderBrowser browser;
        QCOMPARE(browser.rootPath(), desktop());
        // One top item, the desktop itself, with folders and files under it.
        const QStringList top = namesUnder(browser, browser.tree()->rootIndex(), 1);
        // The home also holds Documentos, so an exact match with a single name shows that the
        // desktop's neighbours are left out of the tree.
        QCOMPARE(top, QStringList{QStringLiteral("Desktop")});
        const QPersistentModelIndex desktopIndex = browser.indexOf(desktop());
        QCOMPARE(desktopIndex.parent(), browser.tree()->rootIndex());
        // Three are expected because the desktop directly holds Proyectos, memoria.pdf and the
        // broken link. "Obra 12" and plano.dwg lie one level further down.
        const QStringList names = namesUnder(browser, desktopIndex, 3);
        for (const char *name : {"Proyectos", "memoria.pdf", "enlace-roto"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        QVERIFY(browser.indexOf(desktop(QStringLiteral("Proyectos/plano.dwg"))).isValid());
        // Nothing beside the desktop.
        QVERIFY(!browser.indexOf(home + QStringLiteral("/Documentos/fuera.txt")).isValid());
        QVERIFY(!browser.indexOf(home).isValid());
    }

    void rootIsTheHomeFolderWithoutADesktop()
    {
        QVERIFY(QDir(home).rename(QStringLiteral("Desktop"), QStringLiteral("Escritorio-apartado")));
        const QString root = FolderBrowser::defaultRoot();
        // The name is restored before anything is compared. A failed QCOMPARE leaves the function
        // at once, and the tests after it would otherwise run without their desktop.
        QVERIFY(QDir(home).rename(QStringLiteral("Escritorio-apartado"), QStringLiteral("Desktop")));
        QCOMPARE(root, home);
        QCOMPARE(FolderBrowser::defaultRoot(), desktop());
    }

    void acceptsOnlyItemsThatExist_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("file") << desktop(QStringLiteral("memoria.pdf")) << true;
        QTest::newRow("folder") << desktop(QStringLiteral("Proyectos")) << true;
        QTest::newRow("file in a folder") << desktop(QStringLiteral("Proyectos/plano.dwg")) << true;
        QTest::newRow("the desktop") << desktop() << true;
        QTest::newRow("broken link") << desktop(QStringLiteral("enlace-roto")) << false;
    }

    void acceptsOnlyItemsThatExist()
    {
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        FolderBrowser browser;
        ModalAnswerer answer;
        bool clicked = false;
        // Starts as the opposite of what is expected, so the comparison fails if the handler never
        // runs.
        bool okEnabled = !enabled;
        answer.then([&](QWidget *) {
            clicked = clickItem(browser, item);
            okEnabled = browser.okButton()->isEnabled();
            // Enter presses "Aceptar" only when it is enabled.
            QTest::keyClick(browser.tree(), Qt::Key_Return);
            // For the broken link Enter leaves the dialog open, and "Cancelar" closes it. For the
            // other rows Enter has already accepted, so there is no button left to press.
            if (browser.isVisible())
                ModalAnswerer::pressButton(&browser, QStringLiteral("Cancelar"));
            closeIfOpen(browser);
        });
        const bool accepted = browser.execute();
        QVERIFY(clicked);
        QCOMPARE(okEnabled, enabled);
        QCOMPARE(accepted, enabled);
        QCOMPARE(browser.selectedPath(), enabled ? QDir::toNativeSeparators(item) : QString());
    }

    void returnsTheChosenPathAndReopensOnIt()
    {
        FolderBrowser browser;
        const QString plan = desktop(QStringLiteral("Proyectos/plano.dwg"));
        QVERIFY(browser.selectedPath().isEmpty());

        ModalAnswerer answer;
        QString firstCurrent;
        bool clicked = false;
        answer.then([&](QWidget *) {
            // Read before the click, since it must show the item the dialog opened on and not the
            // one chosen a moment later.
            firstCurrent = currentPath(browser);
            clicked = clickItem(browser, plan);
            ModalAnswerer::pressButton(&browser, QStringLiteral("Aceptar"));
            closeIfOpen(browser);
        });
        QVERIFY(browser.execute());
        QVERIFY(clicked);
        // The first time it opens on the desktop.
        QCOMPARE(firstCurrent, desktop());
        QCOMPARE(browser.selectedPath(), QDir::toNativeSeparators(plan));

        // Reopened: on that item, in sight; moving elsewhere and cancelling
        // keeps the choice.
        QString reopenedOn;
        bool inSight = false;
        QRect frame;
        answer.then([&](QWidget *modal) {
            QTest::qWait(50);
            reopenedOn = currentPath(browser);
            const QRect item = browser.tree()->visualRect(browser.tree()->currentIndex());
            // visualRect gives viewport coordinates, so it can be compared with the viewport's own
            // rectangle. An item scrolled out of view has its centre outside.
            inSight = browser.tree()->viewport()->rect().contains(item.center());
            frame = modal->frameGeometry();
            browser.grab().save(outputFolder() + QStringLiteral("/folder-browser.png"));
            clickItem(browser, desktop(QStringLiteral("memoria.pdf")));
            ModalAnswerer::pressButton(&browser, QStringLiteral("Cancelar"));
            closeIfOpen(browser);
        });
        // memoria.pdf was clicked before cancelling, so a browser that took its path from the
        // current item would now return that file instead of the plan.
        QVERIFY(!browser.execute());
        QCOMPARE(reopenedOn, plan);
        QVERIFY(inSight);
        QCOMPARE(browser.selectedPath(), QDir::toNativeSeparators(plan));
        // Centred on the screen.
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The distance is the horizontal offset plus the vertical one. Being 2 pixels off each way
        // gives 4 and passes, while 3 and 2 give 5 and fail.
        QVERIFY2((frame.center() - centre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(frame.center().x()).arg(frame.center().y())));

        // Esc cancels as well.
        answer.then([&](QWidget *) {
            QTest::keyClick(browser.tree(), Qt::Key_Escape);
            closeIfOpen(browser);
        });
        QVERIFY(!browser.execute());
        QVERIFY(answer.allAnswered());
    }

    void anItemRemovedMeanwhileCannotBeAccepted()
    {
        FolderBrowser browser;
        const QString note = desktop(QStringLiteral("nota.txt"));
        writeFile(note);
        ModalAnswerer answer;
        bool enabledBefore = false;
        bool enabledAfter = true;
        answer.then([&](QWidget *) {
            clickItem(browser, note);
            enabledBefore = browser.okButton()->isEnabled();
            QFile::remove(note);
            // The file is deleted while it is still the current item and the button still enabled.
            // The click has to look at the disk again: the dialog refuses the item and the button
            // ends up disabled.
            QTest::mouseClick(browser.okButton(), Qt::LeftButton);
            enabledAfter = browser.okButton()->isEnabled();
            if (browser.isVisible())
                ModalAnswerer::pressButton(&browser, QStringLiteral("Cancelar"));
            closeIfOpen(browser);
        });
        QVERIFY(!browser.execute());
        QVERIFY(enabledBefore);
        QVERIFY(!enabledAfter);
        QVERIFY(browser.selectedPath().isEmpty());
    }
};

// QTEST_MAIN calls initMain before it constructs the application, which is what lets the home
// folder be prepared that early.
QTEST_MAIN(FolderBrowserTest)
#include "tst_ui_folder_browser.moc"
