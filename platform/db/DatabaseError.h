#pragma once

#include "platform/Error.h"

#include <vector>

namespace db {

// An error reported by the database server or the client library, with the
// server's own text. Rules recognise some failures by that text (the name of
// a violated constraint), so it is kept whole; the data layer recognises the
// failures it settles itself by the server's error codes.
class DatabaseError : public platform::Error {
public:
    explicit DatabaseError(const QString &message, std::vector<long> codes = {})
        : platform::Error(message), codes_(std::move(codes))
    {
    }

    // The server's error codes (ISC numbers), outermost first.
    const std::vector<long> &codes() const { return codes_; }
    // The operating system's error number the library reported with them
    // (ENOENT for a file that is not there); 0 when none.
    int systemError() const { return systemError_; }
    void setSystemError(int number) { systemError_ = number; }
    bool hasCode(long code) const
    {
        for (long c : codes_) {
            if (c == code)
                return true;
        }
        return false;
    }

    // A write met another transaction's change of the same row: it was
    // committed while this one waited for it, or the wait ran out
    // (isc_update_conflict; the server tells the two apart by no code).
    bool isUpdateConflict() const { return hasCode(kUpdateConflict); }

    // The database file is open in another engine: another program's
    // embedded engine or a server (isc_already_opened).
    bool isDatabaseInUse() const { return hasCode(kAlreadyOpened); }

    // The connection is gone: the network failed, the server went away or
    // ended this attachment (isc_network_error, isc_net_read_err,
    // isc_net_write_err, isc_conn_lost, isc_att_shutdown, isc_shutdown).
    bool isConnectionLost() const
    {
        for (long code : {335544721L, 335544726L, 335544727L, 335544648L, 335544856L, 335544528L}) {
            if (hasCode(code))
                return true;
        }
        return false;
    }

private:
    static constexpr long kUpdateConflict = 335544451;
    static constexpr long kAlreadyOpened = 335545107;
    std::vector<long> codes_;
    int systemError_ = 0;
};

// A call failed because the connection to the database is gone: nothing more
// can be read or written through it until it is made again
// (Connection::reconnect). The message says so in Spanish; the client
// library's own words follow as detail.
class ConnectionLostError : public DatabaseError {
public:
    ConnectionLostError(const QString &detail, std::vector<long> codes)
        : DatabaseError(QStringLiteral("Se ha perdido la conexión con el servidor de la base de datos.\n\r") + detail,
                        std::move(codes)),
          detail_(detail)
    {
    }
    // The client library's text.
    const QString &detail() const { return detail_; }

private:
    QString detail_;
};

// This process's engine cannot open local database files (its lock folder
// cannot be used); the text says where and why.
class LocalEngineError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A refusal of the data-access layer itself: an operation that the state of
// a data set does not allow, a required field left empty, a value that does
// not convert to the field's type.
class DataError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace db
