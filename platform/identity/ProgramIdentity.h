#pragma once

class QIcon;

namespace identity {

// The desktop file IDs (reverse DNS) of the two menu entries. A window system
// matches a window to its entry by them: Wayland by the application id, which
// Qt takes from the desktop file name; X11 by StartupWMClass.
inline constexpr const char *kDesktopId = "es.brantec.VoltaneraIEE";
inline constexpr const char *kUninstallerDesktopId = "es.brantec.VoltaneraIEE.Desinstalar";

// The program's own icon, the one its menu entries show, at every size the
// hicolor theme has.
QIcon programIcon();

// Gives the application, which must exist, its icon (on every window that
// sets none of its own) and its desktop file name.
void useProgramIdentity(const char *desktopId);

} // namespace identity
