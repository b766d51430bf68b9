#include "platform/db/FirebirdClient.h"

#include "platform/db/DatabaseError.h"

#include "platform/db/LockFolder.h"
#include "platform/db/Win1252.h"

#include <array>

namespace db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = [] {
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
