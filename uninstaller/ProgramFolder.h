#pragma once

#include <QString>
#include <QStringList>

namespace uninstaller {

// The file the installation puts into the program folder, and by which the
// uninstaller knows the folder for one of ours.
inline constexpr const char *kReportProject = "VoltaneraIEE.rav";

// Whether the folder named by the configuration may be moved to the trash:
// an existing folder, not a symbolic link, not the root or a system folder,
// neither anybody's home nor a folder holding one, holding the program's
// report project as a plain file and no database file (*.fdb). The value
// comes from a file the user can edit, and older installations kept the
// records in the program folder: a wrong value must never take a home, the
// system or a record with it.
//
// records: further places of the user's records (the data folder, the sheets
// folder, the database) that the folder must neither be nor hold; the user's
// data folder under the data home is always one of them.
bool isInstalledProgramFolder(const QString &path, const QStringList &records = {});

// Whether both paths name the same existing folder, however written.
bool isSameFolder(const QString &one, const QString &other);

} // namespace uninstaller
