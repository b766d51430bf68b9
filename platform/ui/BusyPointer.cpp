#include "platform/ui/BusyPointer.h"

#include "platform/db/WaitNotice.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

void showBusyPointerWhileWaiting()
{
    // The event loop does not run during the wait: the platform is told of
    // the cursor at once, not at the next repaint.
    db::setWaitListener({[] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); },
                         [] { QGuiApplication::restoreOverrideCursor(); }});
}

} // namespace ui
