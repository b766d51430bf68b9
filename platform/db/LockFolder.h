#pragma once

#include <QList>
#include <QString>

namespace db {

// The embedded engine (a local database file opened in this process) keeps
// its lock tables in the folder FIREBIRD_LOCK names, /tmp/firebird by
// default. The Firebird server package makes that folder firebird:firebird
// 0770, closed to ordinary accounts. It is used only as that: a real folder
// (not a link) owned by root or the firebird account, which this user may
// use. Anybody else gets a folder of their own: $XDG_RUNTIME_DIR/firebird,
// or /tmp/firebird-<uid> where the session has no runtime folder, and when
// that name is taken (another account can foresee it), a new folder of an
// unforeseeable name, /tmp/firebird-<uid>-XXXXXX.
//
// A private folder is safe because the engine runs as a "Super" server
// (Debian's default ServerMode): it opens a database file exclusively, so a
// second engine, whatever its lock folder (another program, isql-fb, the
// server), is refused the file instead of sharing it. Under a shared mode
// (Classic, SuperClassic) engines share a file through the lock folder, and
// two of them with different folders would corrupt it: then no private
// folder is used for a local file (see localEngineProblem).
//
// scripts/firebird-lock makes the same choice for isql-fb.

// Chooses the folder and sets FIREBIRD_LOCK. Must run before the first call
// into the client library, which reads the variable once; the data layer
// calls it when it first reaches the library. A FIREBIRD_LOCK already set
// is kept.
void prepareEngineLockFolder();

// Why a local database file cannot be opened by this process's engine (the
// private folder could not be made, or the engine shares files and the
// common folder is closed to this user); empty when it can.
QString localEngineProblem();

// Whether a database name is a local file, opened by the embedded engine
// rather than through a server ("host:/path", "host/3051:/path" and
// "inet://host/path" are not).
bool isLocalDatabase(const QString &databaseName);

// The pieces of the choice, for tests and for the message.
struct LockFolderChoice {
    QString folder;  // the folder FIREBIRD_LOCK names; empty: the engine's default
    QString problem; // why that folder cannot be used; empty when it can
};
// trustedOwners: the accounts whose defaultFolder is the engine's own.
LockFolderChoice chooseLockFolder(const QString &defaultFolder, const QByteArray &runtimeFolder, uint uid,
                                  const QList<uint> &trustedOwners);
// Root and the firebird account, where it exists.
QList<uint> commonFolderOwners();

// Whether a ServerMode value of the engine's configuration shares database
// files between engines through the lock folder.
bool sharesDatabaseFiles(const QString &serverMode);

} // namespace db
