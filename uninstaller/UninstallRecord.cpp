/*
 * Scans the uninstall record line by line and keeps the keys it knows from the [General] section.
 * A file that is missing or cannot be opened comes back as a state, not as an error.
 */
#include "uninstaller/UninstallRecord.h"

#include <QFile>
#include <QFileInfo>

namespace uninstaller {

UninstallRecord UninstallRecord::read(const QString &path)
{
    UninstallRecord record;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the second test keeps such a link
    // from counting as Absent, so it ends as Unreadable.
    if (!info.exists() && !info.isSymLink())
        return record;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        record.state = State::Unreadable;
        return record;
    }
    record.state = State::Read;
    bool general = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            general = trimmed == "[General]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!general || equals < 0 || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // File names as the file system has them.
        const QString value = QFile::decodeName(line.mid(equals + 1));
        if (key == "InstallLocation") {
            record.installLocation = value.trimmed();
        } else if (key == "Shortcuts") {
            // "/a;/b;" gives two paths, the empty piece after the last ';' being dropped. An empty
            // value still sets the list, unlike a missing key.
            record.shortcuts = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        } else if (key == "Icons") {
            record.icons = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        } else if (key == "DataLocation") {
            record.dataLocation = value;
        }
    }
    return record;
}

} // namespace uninstaller
