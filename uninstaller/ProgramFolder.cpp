#include "uninstaller/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>

namespace uninstaller {

namespace {

// A program folder holds a few programs and report projects. A folder with
// more entries than this is no program folder of ours, and is not walked to
// its end.
constexpr int kMostEntries = 10000;

// The path the file system resolves it to when it exists, else the path
// made absolute and clean: a place that is not there yet may be made later.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Every user's home folder, as the system knows them, and the current one.
QStringList homeFolders()
{
    QStringList homes{resolved(QDir::homePath())};
    setpwent();
    while (const passwd *entry = getpwent()) {
        if (entry->pw_dir && *entry->pw_dir)
            homes.append(resolved(QString::fromLocal8Bit(entry->pw_dir)));
    }
    endpwent();
    return homes;
}

// Where the installation keeps the user's records, whatever the
// configuration says.
QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VoltaneraIEE");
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

// Whether the place is the folder itself or lies somewhere inside it.
bool isOrHolds(const QString &canonicalFolder, const QString &place)
{
    if (place.trimmed().isEmpty())
        return false;
    const QString path = resolved(place);
    return path == canonicalFolder || path.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Whether a database file lies anywhere in the folder (links are not
// followed: moving a link moves no database). A folder too large to walk
// counts as holding one.
bool holdsDatabase(const QString &canonicalFolder)
{
    QDirIterator entries(canonicalFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    for (int count = 0; entries.hasNext(); ++count) {
        if (count == kMostEntries)
            return true;
        if (entries.next().endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool isInstalledProgramFolder(const QString &path, const QStringList &records)
{
    if (path.trimmed().isEmpty())
        return false;
    const QFileInfo folder(path);
    if (!folder.isDir() || folder.isSymLink())
        return false;
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty() || isSystemFolder(canonical))
        return false;
    for (const QString &place : homeFolders() + records + QStringList{userDataFolder()}) {
        if (isOrHolds(canonical, place))
            return false;
    }
    const QFileInfo project(QDir(canonical).filePath(QLatin1String(kReportProject)));
    return project.isFile() && !project.isSymLink() && !holdsDatabase(canonical);
}

bool isSameFolder(const QString &one, const QString &other)
{
    const QFileInfo folder(one);
    return folder.isDir() && folder.canonicalFilePath() == QFileInfo(other).canonicalFilePath();
}

} // namespace uninstaller
