/*
 * Sets up the application-wide state and keeps track of the windows made on demand. windowByName()
 * first looks among all top-level widgets and calls make() only when no name matches; what it
 * makes goes into a list of guarded pointers. Application's destructor empties that list while the
 * QApplication base still exists, which widgets need in order to be destroyed. showModal() centres
 * a window and blocks until it is done with.
 */
#include "platform/ui/Application.h"

#include "platform/identity/ProgramIdentity.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/MessageBoxes.h"

#include <QDialog>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

namespace ui {

namespace {

// QPointer entries turn null when a window deletes itself, so destroyOwnedWindows() never deletes
// one twice.
std::vector<QPointer<QWidget>> &ownedWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // The name only, no display name: with one, the window systems append
    // " — VoltaneraIEE" to every window title, and the captions are fixed.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    identity::useProgramIdentity(identity::kDesktopId);
    useSpanish();
    showFocusRing();
    drawClearIndicators();
}

Application::~Application() { destroyOwnedWindows(); }

void Application::useSpanish()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // A repeated call resets the default locale but does not install a second translator.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

QWidget *findWindow(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

QWidget *windowByName(const QString &name, const std::function<QWidget *()> &make)
{
    if (QWidget *existing = findWindow(name))
        return existing;
    QWidget *window = make();
    // Set here too, since make() may leave the window unnamed and the next search goes by this
    // name.
    window->setObjectName(name);
    ownedWindows().emplace_back(window);
    return window;
}

int showModal(QWidget *window)
{
    if (!window || window->isVisible())
        return 0;
    centreOnScreen(window);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec();
    // A plain window shown modally until it hides or closes.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // The window may be deleted while its events run; the guarded pointer then ends the loop
    // instead of dangling.
    const QPointer<QWidget> watched(window);
    QEventLoop loop;
    while (watched && watched->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

void destroyOwnedWindows()
{
    for (QPointer<QWidget> &window : ownedWindows())
        delete window.data();
    ownedWindows().clear();
}

} // namespace ui
