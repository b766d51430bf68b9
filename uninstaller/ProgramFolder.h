#pragma once

#include <QString>

namespace uninstaller {

// The file the installation puts into the program folder, and by which the
// uninstaller knows the folder for one of ours.
inline constexpr const char *kReportProject = "VoltaneraIEE.rav";

// Whether the folder named by the configuration may be moved to the trash:
// an existing folder, not a symbolic link, not the root, a system folder or
// anybody's home, holding the program's report project as a plain file. The
// value comes from a file the user can edit; a wrong one must never take a
// home or the system with it.
bool isInstalledProgramFolder(const QString &path);

} // namespace uninstaller
