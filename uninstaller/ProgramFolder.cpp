#include "uninstaller/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <pwd.h>

namespace uninstaller {

namespace {

// Every user's home folder, as the system knows them.
QSet<QString> homeFolders()
{
    QSet<QString> homes{QDir(QDir::homePath()).canonicalPath()};
    setpwent();
    while (const passwd *entry = getpwent()) {
        if (entry->pw_dir && *entry->pw_dir)
            homes.insert(QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir)));
    }
    endpwent();
    return homes;
}

// The root, every folder right under it, and the folders of the system's
// own hierarchies one or two levels down (/usr/lib, /var/lib, /usr/local/bin).
bool isSystemFolder(const QString &canonical)
{
    const QStringList parts = canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 1)
        return true;
    if (parts.size() == 2 && (parts[0] == QLatin1String("usr") || parts[0] == QLatin1String("var")))
        return true;
    return parts.size() == 3 && parts[0] == QLatin1String("usr") && parts[1] == QLatin1String("local");
}

} // namespace

bool isInstalledProgramFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo folder(path);
    if (!folder.isDir() || folder.isSymLink())
        return false;
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty() || isSystemFolder(canonical) || homeFolders().contains(canonical))
        return false;
    const QFileInfo project(QDir(canonical).filePath(QLatin1String(kReportProject)));
    return project.isFile() && !project.isSymLink();
}

} // namespace uninstaller
