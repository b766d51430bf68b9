// The frames of the windows as the window system gets them, under the
// program's own application object: every title exactly its caption, the
// main window centred, the login dialog of fixed size, and the header's
// buttons drawn with the icon theme's pictures of what they do.
#include "platform/ui/Application.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/LoginDialog.h"
#include "platform/ui/MessageBoxes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PlatformTitle.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <functional>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::platformTitle;

namespace {

using testing::saveScreenshot;

// The title the window system gets for the modal window that open() shows,
// which is then closed.
QString modalTitle(const std::function<void()> &open)
{
    QString title = QStringLiteral("(no window opened)");
    ModalAnswerer answer;
    answer.then([&title](QWidget *modal) {
        title = platformTitle(modal);
        modal->close();
    });
    open();
    if (!QTest::qWaitFor([&answer] { return answer.allAnswered(); }))
        qWarning("no modal window opened");
    return title;
}

// Whether a window lies in the centre of its screen. The frame is not known
// before the window system maps the window, so its thickness is allowed for.
QString offCentre(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QPoint off = frame.center() - window->screen()->availableGeometry().center();
    const QSize slack = (frame.size() - window->size()) / 2 + QSize(1, 1);
    if (qAbs(off.x()) <= slack.width() && qAbs(off.y()) <= slack.height())
        return {};
    return QStringLiteral("%1,%2 from the centre").arg(off.x()).arg(off.y());
}

QToolButton *bandButton(MainWindowFixture &f, const char *name) { return f.control<QToolButton>(QLatin1String(name)); }

} // namespace

class WindowsFramesTest : public QObject {
    Q_OBJECT

private slots:
    // No " — VoltaneraIEE" after any caption: the main window, the login,
    // every window opened from the main window, and the boxes.
    void everyTitleIsItsCaption()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        db::LoginRequest request{f.database.path(), QStringLiteral("SYSDBA"), QString()};
        ui::LoginDialog login(request);

        const struct {
            const char *caption;
            std::function<QString()> title;
        } windows[] = {
            {"VOLTANERA - Instalaciones Eléctricas de Enlace", [&] { return platformTitle(f.window.get()); }},
            {"Database Login", [&] { return platformTitle(&login); }},
            {"Acerca de Voltanera I.E.E.", [&] { return modalTitle([&] { f.window->SpeedButton6->click(); }); }},
            {"Instalador Autorizado", [&] { return modalTitle([&] { bandButton(f, "SpeedButton1")->click(); }); }},
            {"Gestores de Voltanera", [&] { return modalTitle([&] { bandButton(f, "SpeedButton3")->click(); }); }},
            {"Conjunto de Medida / Armarios",
             [&] { return modalTitle([&] { f.window->showDetailWindow(QStringLiteral("Farmarios")); }); }},
            {"Derivaciones individuales",
             [&] { return modalTitle([&] { f.window->showDetailWindow(QStringLiteral("Fderivaciones")); }); }},
            {"Examinar", [&] { return modalTitle([&] { f.window->StBrowser1->execute(); }); }},
            {"VoltaneraIEE", [&] { return modalTitle([] { ui::showErrorBox(QStringLiteral("Error")); }); }},
            {"VoltaneraIEE", [&] { return modalTitle([] { ui::showMessage(QStringLiteral("Mensaje")); }); }},
            {"Confirmación", [&] { return modalTitle([] { ui::confirmDelete(); }); }},
        };
        QStringList wrong;
        for (const auto &window : windows) {
            const QString caption = QString::fromUtf8(window.caption);
            const QString title = window.title();
            if (title != caption)
                wrong << caption + QStringLiteral(" shown as ") + title;
        }
        QCOMPARE(wrong, QStringList());
    }

    // Centred on the screen as it first shows; placed before the window
    // system maps it, so no window manager picks another place.
    void theMainWindowOpensCentred()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        const QString off = offCentre(f.window.get());
        QVERIFY2(off.isEmpty(), qPrintable(off));
        QCOMPARE(f.window->minimumSize(), f.window->maximumSize());
        QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // A dialog border: the size its contents need, which neither the user nor
    // a maximise changes; centred on the screen.
    void theLoginDialogHasAFixedSize()
    {
        db::LoginRequest request{QStringLiteral("/home/ana/.local/share/VoltaneraIEE/VoltaneraIEE.fdb"),
                                 QStringLiteral("SYSDBA"), QString()};
        ui::LoginDialog dialog(request);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QSize size = dialog.size();
        QCOMPARE(dialog.minimumSize(), size);
        QCOMPARE(dialog.maximumSize(), size);
        QVERIFY(size.width() >= dialog.sizeHint().width());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        dialog.showMaximized();
        QCOMPARE(dialog.size(), size);
        dialog.showNormal();
        const QString off = offCentre(&dialog);
        QVERIFY2(off.isEmpty(), qPrintable(off));
        saveScreenshot(&dialog, QStringLiteral("ui_login"));
    }

    // Each header button shows the theme's picture of what it does.
    void theHeaderButtonsShowThemedIcons()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        const struct {
            QAbstractButton *button;
            const char *icon;
        } buttons[] = {
            {f.window->SpeedButton7, "edit-copy"},   {f.window->SpeedButton2, "edit-find"},
            {f.window->Imprimir, "document-print"},  {f.window->email, "mail-send"},
            {f.window->SpeedButton6, "help-about"},  {f.window->BitBtn1, "window-close"},
        };
        for (const auto &b : buttons) {
            const QIcon icon = b.button->icon();
            QVERIFY2(!icon.isNull(), b.icon);
            QCOMPARE(icon.name(), QLatin1String(b.icon));
            QVERIFY2(!icon.pixmap(b.button->iconSize()).isNull(), b.icon);
        }
        f.screenshot(QStringLiteral("main_cabecera"));
    }
};

int main(int argc, char **argv)
{
    // The program's own application object: its names are what the window
    // system shows with the titles.
    ui::Application application(argc, argv);
    QTEST_DISABLE_KEYPAD_NAVIGATION
    WindowsFramesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_frames.moc"
