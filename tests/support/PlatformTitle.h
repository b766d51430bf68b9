#pragma once

#include <QString>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace testing {

// The title the window system is given for a window: Qt's platform windows
// (X11, Windows, macOS) do not pass QWindow::title() on as it is, but formed
// by QPlatformWindow::formatWindowTitle, which appends the application's
// display name when one is set. Formed here the way the X11 one forms it.
inline QString platformTitle(QWidget *window)
{
    struct TitleFormat : QPlatformWindow {
        using QPlatformWindow::formatWindowTitle;
    };
    window->winId(); // the native window, and with it the QWindow
    return TitleFormat::formatWindowTitle(window->windowHandle()->title(), QStringLiteral(" \u2014 "));
}

} // namespace testing
