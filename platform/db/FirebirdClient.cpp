#include "platform/db/FirebirdClient.h"

#include "platform/db/DatabaseError.h"

#include "platform/db/LockFolder.h"
#include "platform/db/Win1252.h"

#include <QByteArrayView>

#include <array>
#include <clocale>
#include <langinfo.h>

namespace db::fb {

namespace {

// The client converts a database's file name between UTF-8 and the process's
// character type with iconv, set up at its first conversion from
// nl_langinfo(CODESET) and kept for the run. Under LANG=C, or a locale that
// is not installed (which leaves "C"), that is ASCII: a path with an accent
// cannot be converted and the attach fails before any file is looked at,
// embedded or through a server. We hand the path over as UTF-8 (what the
// file system's bytes are, and what Qt reads them as), so the character type
// is made UTF-8 before the client's first call and the conversion keeps the
// bytes. Only the character type changes: messages, dates and numbers keep
// the user's locale (the program shows its own Spanish formats anyway).
void useUtf8CharacterType()
{
    if (QByteArrayView(nl_langinfo(CODESET)) == "UTF-8")
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = [] {
        useUtf8CharacterType();
        prepareEngineLockFolder();
        return Firebird::fb_get_master_interface();
    }();
    return instance;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *const instance = master()->getUtilInterface();
    return instance;
}

QString statusText(const Firebird::IStatus *status)
{
    std::array<char, 2048> buffer{};
    const unsigned length =
        util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                             const_cast<Firebird::IStatus *>(status));
    // The server words its messages in the connection's character set.
    return win1252::decode(buffer.data(), static_cast<qsizetype>(length)).trimmed();
}

std::vector<long> statusCodes(const Firebird::IStatus *status)
{
    // The vector is pairs of an argument kind and its value, ended by
    // isc_arg_end; each error code comes as an isc_arg_gds pair.
    std::vector<long> codes;
    const intptr_t *vector = const_cast<Firebird::IStatus *>(status)->getErrors();
    while (vector && *vector != isc_arg_end) {
        const intptr_t kind = vector[0];
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(vector[1]));
        // An interpreted string or a number takes one slot; a counted string two.
        vector += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

int statusSystemError(const Firebird::IStatus *status)
{
    const intptr_t *vector = const_cast<Firebird::IStatus *>(status)->getErrors();
    while (vector && *vector != isc_arg_end) {
        if (vector[0] == isc_arg_unix)
            return static_cast<int>(vector[1]);
        vector += vector[0] == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

void throwDatabaseError(const Firebird::FbException &e)
{
    DatabaseError error(statusText(e.getStatus()), statusCodes(e.getStatus()));
    error.setSystemError(statusSystemError(e.getStatus()));
    if (error.isConnectionLost()) {
        ConnectionLostError lost(error.message(), error.codes());
        lost.setSystemError(error.systemError());
        throw lost;
    }
    throw error;
}

Status::Status() : wrapper_(master()->getStatus()) {}

Status::~Status() { wrapper_.dispose(); }

} // namespace db::fb
