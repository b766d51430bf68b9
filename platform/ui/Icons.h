#pragma once

#include <QIcon>

// The buttons' pictures: freedesktop icons loaded by name, so each one says
// what its button does in the desktop's own icon theme. Adwaita (installed
// with the program by scripts/install-deps) stands behind any name the
// desktop's theme lacks, and is the theme where there is no desktop.
namespace ui::icons {

inline constexpr const char *kCopy = "edit-copy";
inline constexpr const char *kFind = "edit-find";
inline constexpr const char *kPrint = "document-print";
inline constexpr const char *kSendMail = "mail-send";
inline constexpr const char *kAbout = "help-about";
inline constexpr const char *kClose = "window-close";
inline constexpr const char *kAttach = "mail-attachment";
inline constexpr const char *kDelete = "edit-delete";

// The themed icon of that name; null when no installed theme has it.
QIcon themed(const char *name);

} // namespace ui::icons
