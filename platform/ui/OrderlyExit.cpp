#include "platform/ui/OrderlyExit.h"

#include "platform/db/CallThread.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ui {

namespace {

// A modal window that will not close (a box without a way out) is tried
// this many times before the main window is closed under it.
constexpr int kMaxModalCloses = 20;
constexpr int kRetryMs = 50;

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeFds[2] = {-1, -1};
struct sigaction former[std::size(kSignals)];

extern "C" void wakeEventLoop(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

QEvent::Type endOfRunEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

OrderlyExit::OrderlyExit(QWidget &mainWindow) : mainWindow_(&mainWindow)
{
#ifdef Q_OS_UNIX
    Q_ASSERT(pipeFds[0] < 0);
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
            }
            request();
        });
        struct sigaction action = {};
        action.sa_handler = wakeEventLoop;
        sigemptyset(&action.sa_mask);
        // A database call under way goes on rather than fail half-done.
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &action, &former[i]);
    }
#endif
#if QT_CONFIG(sessionmanager)
    // The desktop session ending: the same road. Qt asks while the session
    // manager waits; the windows close once the request returns.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { request(); },
            Qt::DirectConnection);
#endif
}

OrderlyExit::~OrderlyExit()
{
#ifdef Q_OS_UNIX
    if (pipeFds[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &former[i], nullptr);
    notifier_.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
#endif
}

void OrderlyExit::request()
{
    if (stopped_ || requested_)
        return;
    requested_ = true;
    QTimer::singleShot(0, this, &OrderlyExit::closeNext);
}

void OrderlyExit::closeNext()
{
    if (stopped_ || !mainWindow_)
        return;
    // A handler waiting for the database server finishes first, as a
    // modal window does (the user may give up waiting).
    if (db::callInFlight()) {
        QTimer::singleShot(100, this, &OrderlyExit::closeNext);
        return;
    }
    // A modal window runs its own event loop inside the main window's
    // handler that opened it: it closes first, as the user would close it,
    // and the handler finishes before the main window closes.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modalsClosed_ < kMaxModalCloses) {
        ++modalsClosed_;
        QEvent ending(endOfRunEvent());
        QCoreApplication::sendEvent(modal, &ending);
        modal->close();
        // One that refused is asked again a little later: a window stopping
        // its work needs its handler to return before it can close.
        QTimer::singleShot(modal->isVisible() ? kRetryMs : 0, this, &OrderlyExit::closeNext);
        return;
    }
    // A close the user refuses (asked whether to leave unsaved work) leaves
    // the program running; a later request asks again.
    if (!mainWindow_->close()) {
        requested_ = false;
        modalsClosed_ = 0;
    }
}

} // namespace ui
