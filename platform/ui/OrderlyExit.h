#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QSocketNotifier;

namespace ui {

// The event a window receives just before the end of the run closes it. A
// window that refuses to close while its work goes on (a sending that
// waits for a server) stops that work on it, so that it can close.
QEvent::Type endOfRunEvent();

// Ends the program the way closing its main window ends it when the system
// asks it to go: SIGTERM (shutdown, kill), SIGINT (Ctrl+C), SIGHUP (the
// terminal or the login session gone) and the desktop session ending. The
// signal handler only writes a byte to a pipe; the event loop then closes
// the modal windows open on top, one at a time, and the main window, so the
// program's ordinary end runs: pending edits posted, the work committed, the
// connection closed. Until then the database connection stays up (the
// embedded engine would otherwise shut down under the program on SIGTERM).
//
// One at a time; the signals' former handlers come back when it goes.
class OrderlyExit : public QObject {
    Q_OBJECT
public:
    explicit OrderlyExit(QWidget &mainWindow);
    ~OrderlyExit() override;

    // The end has begun: later requests are ignored (a second signal must
    // not close the boxes of the end itself).
    void stop() { stopped_ = true; }

    // Asks for the end, as a signal does.
    void request();

private:
    void closeNext();

    QPointer<QWidget> mainWindow_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool stopped_ = false;
    bool requested_ = false;
    int modalsClosed_ = 0;
};

} // namespace ui
