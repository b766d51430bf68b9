/*
 * Turns a database error, with the database and user names in use, into one Spanish sentence for
 * the user. The database name is first split into host, port and path so that the sentence can
 * name the server or the file. The error's Firebird codes are then tested in a fixed order and the
 * first match decides the wording; for an I/O error the system's reason picks it. No state is kept
 * between calls, so both public functions depend only on their arguments.
 */
#include "platform/db/ConnectionFailure.h"

#include "platform/db/DatabaseError.h"

#include <cerrno>
#include <initializer_list>

namespace db {

namespace {

// The Firebird codes told apart (iberror.h).
constexpr long kLogin = 335544472;            // isc_login
constexpr long kNetworkError = 335544721;     // isc_network_error
constexpr long kIoError = 335544344;          // isc_io_error
constexpr long kBadDbFormat = 335544323;      // isc_bad_db_format
constexpr long kWrongOds = 335544379;         // isc_wrong_ods
constexpr long kBadConnectionString = 335544461; // isc_bad_conn_str
constexpr long kTransliteration = 335544565;  // isc_transliteration_failed
constexpr long kUnavailable = 335544375;      // isc_unavailable
constexpr int kDefaultPort = 3050;

// The system's reason of an I/O error. A server sends it as text, in its
// own (C) locale, not as the number the embedded engine gives.
int systemErrorOf(const DatabaseError &error)
{
    // A number carried by the error wins; the message is searched only when there is none.
    if (error.systemError() != 0)
        return error.systemError();
    static const struct {
        int number;
        const char *text;
    } kTexts[] = {{ENOENT, "No such file or directory"},
                  {EACCES, "Permission denied"},
                  {ENOTDIR, "Not a directory"},
                  {EISDIR, "Is a directory"}};
    for (const auto &known : kTexts) {
        if (error.message().contains(QLatin1String(known.text)))
            return known.number;
    }
    // No known reason: 0 matches no case of the caller's switch, so its default quotes Firebird's
    // message.
    return 0;
}

bool hasAny(const DatabaseError &error, std::initializer_list<long> codes)
{
    for (long code : codes) {
        if (error.hasCode(code))
            return true;
    }
    return false;
}

} // namespace

DatabaseAddress databaseAddress(const QString &databaseName)
{
    DatabaseAddress address;
    QString name = databaseName;
    // inet://host[:port]/path
    if (name.startsWith(QLatin1String("inet://"), Qt::CaseInsensitive)) {
        name = name.mid(7);
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        QString server = name.left(slash);
        address.path = slash < 0 ? QString() : name.mid(slash + 1);
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        // A colon inside the brackets belongs to an IPv6 address: [::1] has no port, [::1]:3051
        // does. With neither colon nor bracket both searches give -1 and the test fails.
        if (colon > server.lastIndexOf(QLatin1Char(']'))) {
            address.port = server.mid(colon + 1).toInt();
            server.truncate(colon);
        }
        address.host = server;
    } else {
        // host[/port]:path or [ipv6][/port]:path; a name that starts with a
        // slash is a local path, colons and all.
        qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (name.startsWith(QLatin1Char('['))) {
            const qsizetype close = name.indexOf(QLatin1Char(']'));
            // The search starts at the closing bracket, past the address's own colons:
            // [::1]/3051:/db/x.fdb splits at index 10, giving port 3051 and path /db/x.fdb. An
            // unclosed bracket makes the whole name a path.
            colon = close < 0 ? -1 : name.indexOf(QLatin1Char(':'), close);
        }
        // A local name returns here with an empty host and port 0, before the default port is
        // applied.
        if (colon <= 0 || name.startsWith(QLatin1Char('/'))) {
            address.path = name;
            return address;
        }
        QString server = name.left(colon);
        address.path = name.mid(colon + 1);
        if (const qsizetype slash = server.indexOf(QLatin1Char('/')); slash >= 0) {
            address.port = server.mid(slash + 1).toInt();
            server.truncate(slash);
        }
        address.host = server;
    }
    // The brackets only delimit the address in the name; the host is kept bare, as ::1.
    if (address.host.startsWith(QLatin1Char('[')) && address.host.endsWith(QLatin1Char(']')))
        address.host = address.host.mid(1, address.host.size() - 2);
    // toInt gives 0 for text that is not a number, so such a port becomes 3050 just as an absent
    // one does.
    if (address.port <= 0)
        address.port = kDefaultPort;
    return address;
}

QString connectionFailureReason(const DatabaseError &error, const QString &databaseName, const QString &userName)
{
    if (error.codes().empty())
        return {};
    const DatabaseAddress address = databaseAddress(databaseName);
    const QString file = address.path.isEmpty() ? databaseName : address.path;
    if (error.hasCode(kLogin))
        return QStringLiteral("El servidor no acepta el usuario «%1» con esa clave: el usuario o la clave no son "
                              "correctos.")
            .arg(userName);
    if (error.hasCode(kNetworkError)) {
        if (address.host.isEmpty())
            return QStringLiteral("No se ha podido llegar al servidor de la base de datos.");
        return QStringLiteral("No se ha podido llegar al servidor de la base de datos en %1, puerto %2: no está en "
                              "marcha, no atiende en ese puerto o la red no llega a él.")
            .arg(address.host)
            .arg(address.port);
    }
    if (error.hasCode(kBadDbFormat))
        return QStringLiteral("El archivo %1 no es una base de datos de Firebird.").arg(file);
    if (error.hasCode(kWrongOds))
        return QStringLiteral("El archivo %1 es una base de datos de otra versión de Firebird.").arg(file);
    if (hasAny(error, {kBadConnectionString, kTransliteration}))
        return QStringLiteral("El nombre del archivo tiene caracteres que el cliente de Firebird no ha podido "
                              "convertir.");
    if (error.hasCode(kIoError)) {
        switch (systemErrorOf(error)) {
        case ENOENT:
            return QStringLiteral("El archivo %1 no existe.").arg(file);
        case EACCES:
        case EPERM:
            return QStringLiteral("No hay permiso para abrir el archivo %1.").arg(file);
        case ENOTDIR:
        case EISDIR:
            return QStringLiteral("La ruta %1 no es la de un archivo.").arg(file);
        default:
            // Both texts go in through a single arg call, so a %2 within the file name is not
            // taken for a placeholder.
            return QStringLiteral("No se ha podido abrir el archivo %1. Firebird dice: %2").arg(file, error.message());
        }
    }
    if (error.hasCode(kUnavailable))
        return QStringLiteral("No hay motor de Firebird con que abrir la base de datos. Firebird dice: %1")
            .arg(error.message());
    return QStringLiteral("Firebird dice: %1").arg(error.message());
}

} // namespace db
