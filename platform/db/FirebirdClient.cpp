#include "platform/db/FirebirdClient.h"

#include "platform/db/Win1252.h"

#include <array>

namespace db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = Firebird::fb_get_master_interface();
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

Status::Status() : wrapper_(master()->getStatus()) {}

Status::~Status() { wrapper_.dispose(); }

} // namespace db::fb
