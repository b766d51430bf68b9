#pragma once

#include <memory>

namespace Firebird {
class ITransaction;
}

namespace db {

class Connection;

// The program's one transaction over a connection.
//
// Isolation: read committed, record version, so that a workstation sees at
// once what the others have committed, and readers never wait for writers.
// Lock wait: a write that meets another workstation's uncommitted change of
// the same row waits at most kLockTimeoutSeconds and then fails with the
// server's lock-conflict message, instead of hanging the user interface.
class Transaction {
public:
    static constexpr int kLockTimeoutSeconds = 10;

    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    bool active() const;
    // Makes the work durable and keeps the transaction, its cursors and
    // their positions.
    void commitRetaining();
    void commit();
    // Lets the transaction go without telling the server, after its
    // connection was lost: the server has rolled it back already.
    void abandon();

    Connection &connection() const { return connection_; }
    Firebird::ITransaction *handle() const;

private:
    Connection &connection_;
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace db
