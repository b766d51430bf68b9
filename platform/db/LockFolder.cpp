#include "platform/db/LockFolder.h"

#include "platform/db/FirebirdClient.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

constexpr const char *kLockVariable = "FIREBIRD_LOCK";
const QString kDefaultLockFolder = QStringLiteral("/tmp/firebird");

// The choice made by prepareEngineLockFolder, for localEngineProblem.
LockFolderChoice &madeChoice()
{
    static LockFolderChoice choice;
    return choice;
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString cannotUse(const QString &folder, const QString &reason)
{
    return QStringLiteral("No se puede usar la carpeta de bloqueos de Firebird %1: %2").arg(folder, reason);
}

bool accessible(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Whether the common folder is the engine's own: a real folder (lstat: a
// link is not followed) of an owner every account must trust anyway. A
// folder another account made first would hold, and could tamper with, the
// lock tables of every user's engine.
bool trustedCommonFolder(const QString &folder, const QList<uint> &trustedOwners)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return trustedOwners.contains(static_cast<uint>(info.st_uid)) && accessible(folder);
}

// Makes (or takes) a folder that only this user can reach: an existing one
// must be a real folder of this user's, closed to others, never a link
// somebody else planted.
QString makePrivateFolder(const QString &folder, uint uid)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return cannotUse(folder, systemReason(errno));
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return cannotUse(folder, systemReason(errno));
    if (!S_ISDIR(info.st_mode))
        return cannotUse(folder, QStringLiteral("no es una carpeta"));
    if (info.st_uid != uid)
        return cannotUse(folder, QStringLiteral("pertenece a otro usuario"));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return cannotUse(folder, QStringLiteral("otros usuarios pueden escribir en ella"));
    return {};
}

// A new folder of a name nobody can foresee (mkdtemp: 0700, made here or
// not at all), for when the usual name is taken.
LockFolderChoice makeUnforeseenFolder(const QString &stem)
{
    QByteArray path = QFile::encodeName(stem + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(path.data()) == nullptr)
        return {QFile::decodeName(path), cannotUse(QFile::decodeName(path), systemReason(errno))};
    return {QFile::decodeName(path), {}};
}

QString engineServerMode()
{
    // Read once the lock folder is chosen: reading the configuration fixes
    // the engine's folders.
    Firebird::IFirebirdConf *configuration = fb::master()->getConfigManager()->getFirebirdConf();
    const char *value = configuration->asString(configuration->getKey("ServerMode"));
    const QString mode = QString::fromLatin1(value ? value : "").trimmed();
    configuration->release();
    return mode;
}

} // namespace

QList<uint> commonFolderOwners()
{
    QList<uint> owners{0};
    if (const struct passwd *firebird = ::getpwnam("firebird"))
        owners.append(static_cast<uint>(firebird->pw_uid));
    return owners;
}

LockFolderChoice chooseLockFolder(const QString &defaultFolder, const QByteArray &runtimeFolder, uint uid,
                                  const QList<uint> &trustedOwners)
{
    if (trustedCommonFolder(defaultFolder, trustedOwners))
        return {};
    // The session's runtime folder is the user's own (0700, removed at
    // logout); without one, a folder of the user's own in /tmp.
    const QString runtime = QFile::decodeName(runtimeFolder);
    const QString folder = !runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()
                               ? QDir(runtime).filePath(QStringLiteral("firebird"))
                               : QStringLiteral("%1-%2").arg(defaultFolder).arg(uid);
    if (makePrivateFolder(folder, uid).isEmpty())
        return {folder, {}};
    // Another account may take a name it can foresee first (a file, a link,
    // a folder of its own): the user still starts, in a folder of a new name.
    return makeUnforeseenFolder(QStringLiteral("%1-%2").arg(defaultFolder).arg(uid));
}

void prepareEngineLockFolder()
{
    static const bool prepared = [] {
        if (qEnvironmentVariableIsSet(kLockVariable))
            return true;
        LockFolderChoice choice = chooseLockFolder(kDefaultLockFolder, qgetenv("XDG_RUNTIME_DIR"), ::geteuid(),
                                                   commonFolderOwners());
        if (!choice.folder.isEmpty() && choice.problem.isEmpty())
            qputenv(kLockVariable, QFile::encodeName(choice.folder));
        madeChoice() = choice;
        return true;
    }();
    (void)prepared;
}

bool sharesDatabaseFiles(const QString &serverMode)
{
    // Empty is the default, Super; ThreadedDedicated is Super's other name.
    const QString mode = serverMode.trimmed();
    return mode.compare(QLatin1String("Classic"), Qt::CaseInsensitive) == 0 ||
           mode.compare(QLatin1String("SuperClassic"), Qt::CaseInsensitive) == 0 ||
           mode.compare(QLatin1String("ThreadedShared"), Qt::CaseInsensitive) == 0 ||
           mode.compare(QLatin1String("MultiProcess"), Qt::CaseInsensitive) == 0;
}

QString localEngineProblem()
{
    prepareEngineLockFolder();
    const LockFolderChoice &choice = madeChoice();
    if (choice.folder.isEmpty())
        return {};
    if (!choice.problem.isEmpty())
        return choice.problem;
    const QString mode = engineServerMode();
    if (sharesDatabaseFiles(mode))
        return QStringLiteral("El motor de Firebird de este equipo comparte los archivos de base de datos entre "
                              "programas (ServerMode = %1) y su carpeta de bloqueos %2 está cerrada a este usuario: "
                              "el administrador debe añadirlo al grupo firebird")
            .arg(mode, kDefaultLockFolder);
    return {};
}

bool isLocalDatabase(const QString &databaseName)
{
    // A host comes before a colon ("server:/path", "server/3051:/path");
    // "inet://" and the like are protocols. An absolute path is a file
    // whatever colons it holds.
    return databaseName.startsWith(QLatin1Char('/')) || !databaseName.contains(QLatin1Char(':'));
}

} // namespace db
