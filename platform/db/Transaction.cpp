/*
 * Wraps one Firebird transaction on a connection, opened by start() with a fixed parameter block.
 * It counts as active exactly while Handle holds an interface, so start() on an active one does
 * nothing and handle() throws when there is none. commitRetaining() leaves the holder filled,
 * while commit() empties it.
 */
#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/db/FirebirdClient.h"

namespace db {

using namespace Firebird;

// Keeps fb::Ref and the headers it needs out of Transaction.h.
struct Transaction::Handle {
    fb::Ref<ITransaction> transaction;
};

Transaction::Transaction(Connection &connection)
    : connection_(connection), handle_(std::make_unique<Handle>())
{
}

Transaction::~Transaction()
{
    // A transaction still open here (a failed start-up, a test) is committed,
    // as the program does on leaving: nothing is ever rolled back silently.
    try {
        // Without a connection no commit is tried. A DatabaseError is swallowed because an
        // exception that leaves a destructor ends the program.
        if (active() && connection_.connected())
            commit();
    } catch (const DatabaseError &) {
    }
}

void Transaction::start()
{
    if (active())
        return;
    IAttachment *attachment = connection_.attachment();
    ITransaction *transaction = fb::call([&](ThrowStatusWrapper *status) {
        fb::Ref<IXpbBuilder> tpb(fb::util()->getXpbBuilder(status, IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(status, isc_tpb_write);
        tpb->insertTag(status, isc_tpb_read_committed);
        tpb->insertTag(status, isc_tpb_rec_version);
        tpb->insertTag(status, isc_tpb_wait);
        // The timeout refines the isc_tpb_wait above; it has no meaning for a transaction that
        // does not wait.
        tpb->insertInt(status, isc_tpb_lock_timeout, kLockTimeoutSeconds);
        return attachment->startTransaction(status, tpb->getBufferLength(status), tpb->getBuffer(status));
    });
    handle_->transaction.reset(transaction);
}

void Transaction::abandon() { handle_->transaction.reset(); }

bool Transaction::active() const { return static_cast<bool>(handle_->transaction); }

void Transaction::commitRetaining()
{
    fb::call([&](ThrowStatusWrapper *status) { handle()->commitRetaining(status); });
}

void Transaction::commit()
{
    // If this throws, the holder keeps the interface and the transaction still counts as active.
    fb::call([&](ThrowStatusWrapper *status) { handle()->commit(status); });
    handle_->transaction.release(); // commit released the interface
}

ITransaction *Transaction::handle() const
{
    if (!handle_->transaction)
        throw DatabaseError(QStringLiteral("La transacción no está activa"));
    return handle_->transaction.get();
}

} // namespace db
