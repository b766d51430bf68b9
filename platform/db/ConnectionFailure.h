#pragma once

#include <QString>

namespace db {

class DatabaseError;

// Where a database name points: a server's host and port, or this machine's
// embedded engine (host empty), and the path the engine opens.
struct DatabaseAddress {
    QString host;
    int port = 0; // the server's port; 3050 unless the name gives another
    QString path;
};
DatabaseAddress databaseAddress(const QString &databaseName);

// Why a connection could not be made, in Spanish and in a sentence: the user
// or the password refused, no server answering at its host and port, no such
// file, a file that is not a database. Any other failure is said with the
// client library's own words after a Spanish lead. Empty for a failure that
// carries no reason of the library's (the login cancelled).
QString connectionFailureReason(const DatabaseError &error, const QString &databaseName, const QString &userName);

} // namespace db
