#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace uninstaller {

// What an installation wrote down about itself in the uninstall record
// (config::uninstallRecordLocation()), the [General] section of an INI file.
// The removal reads three of its values:
//
//   InstallLocation  the program folder it copied; empty when the program
//                    belongs to a system-wide installation, which a user's
//                    removal never touches
//   Shortcuts        every shortcut and menu entry it wrote, each path
//                    followed by ';'
//   DataLocation     the user's data folder, which is never removed
//   Icons            every icon file it put into the user's icon theme,
//                    each path followed by ';'
//
// The file is written by a shell script, values as they are: ';' and ','
// belong to the paths, so it is not read as QSettings reads an INI file
// (where ';' starts a comment and ',' makes a list).
struct UninstallRecord {
    enum class State {
        Absent,     // no record: an installation older than the record
        Read,
        Unreadable, // there, but what it names cannot be known
    };
    State state = State::Absent;

    // Absent when the record does not say (the key is missing).
    std::optional<QString> installLocation;
    std::optional<QStringList> shortcuts;
    QStringList icons;
    QString dataLocation;

    static UninstallRecord read(const QString &path);

    // The program is the system's: the record names no folder of its own.
    bool isSystemWide() const { return installLocation && installLocation->isEmpty(); }
};

} // namespace uninstaller
