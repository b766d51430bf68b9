#include "platform/db/RowCount.h"

#include "platform/db/CallThread.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/FirebirdClient.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

namespace {
// How long the owner's end waits for its thread to let the attachment go.
constexpr auto kEndingWait = std::chrono::milliseconds(1500);
} // namespace

// Shared by the count's owner and its thread: a thread whose count hangs on
// a server that stopped answering is left to end on its own (the owner
// going does not wait for it), and keeps what it uses.
struct RowCount::Worker : std::enable_shared_from_this<Worker> {
    RowCount *owner; // nullptr once the owner is gone
    const Connection &like;
    Connection own;

    std::mutex mutex;
    std::condition_variable changed;
    quint64 started = 0; // generation of the last count asked for
    quint64 ended = 0;   // generation of the last count that ended
    QString sql;
    QVariantMap params;
    bool busy = false;     // counting: `own` belongs to the thread
    bool stopping = false;
    bool finished = false; // the thread has let its attachment go
    Firebird::IAttachment *counting = nullptr; // to cancel, while busy
    RowSpan span;

    Worker(RowCount &o, const Connection &l) : owner(&o), like(l) {}

    void startThread()
    {
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }

    void run()
    {
        const CallsOnThisThread here;
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || started != ended; });
            if (stopping)
                break;
            const quint64 generation = started;
            const QString text = sql;
            const QVariantMap values = params;
            busy = true;
            lock.unlock();
            const RowSpan result = count(text, values);
            lock.lock();
            busy = false;
            counting = nullptr;
            if (generation != started || !owner)
                continue; // cancelled, another asked for meanwhile, or nobody left to tell
            span = result;
            ended = generation;
            changed.notify_all();
            // Queued to the owner's thread while the owner still exists: its
            // destruction (under this mutex) comes after, and Qt drops what
            // is queued for an object destroyed.
            QMetaObject::invokeMethod(
                owner,
                [o = owner, generation, self = shared_from_this()] {
                    bool last = false;
                    {
                        std::lock_guard guard(self->mutex);
                        last = generation == self->started;
                    }
                    if (last)
                        Q_EMIT o->counted();
                },
                Qt::QueuedConnection);
        }
        lock.unlock();
        try {
            own.disconnect();
        } catch (const DatabaseError &) {
            // The server went away; the attachment is let go anyway.
        }
        lock.lock();
        finished = true;
        changed.notify_all();
    }

    RowSpan count(const QString &text, const QVariantMap &values)
    {
        try {
            if (!own.connected())
                own.reconnect();
            {
                std::lock_guard lock(mutex);
                counting = own.attachment();
            }
            Transaction transaction(own);
            transaction.start();
            Statement statement(transaction);
            statement.prepare(text);
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (statement.hasParam(it.key()))
                    statement.setParam(it.key(), it.value());
            }
            statement.execute();
            RowSpan result;
            if (statement.fetch())
                result = {statement.value(0).toLongLong(), statement.value(1), statement.value(2)};
            statement.close();
            transaction.commit();
            return result;
        } catch (const ConnectionLostError &) {
            {
                std::lock_guard lock(mutex);
                counting = nullptr;
            }
            own.abandon();
        } catch (const DatabaseError &) {
            // A cancelled count, or one the server refused: unknown. The
            // attachment stays for the next one.
        }
        return {};
    }

    void cancelRunning()
    {
        if (!busy || !counting)
            return;
        try {
            // From this thread while the count waits on its own.
            fb::Status status;
            fb::callHere(status, [this](Firebird::ThrowStatusWrapper *s) { counting->cancelOperation(s, fb_cancel_raise); });
        } catch (const DatabaseError &) {
            // Nothing left to cancel: it has just ended.
        }
    }
};

RowCount::RowCount(const Connection &like, QObject *parent)
    : QObject(parent), worker_(std::make_shared<Worker>(*this, like))
{
    worker_->startThread();
}

RowCount::~RowCount()
{
    // Waited for a moment only: a count stuck on a server that does not
    // answer must not keep the window, or the program, from closing. Such a
    // thread ends on its own once its call returns.
    std::unique_lock lock(worker_->mutex);
    worker_->stopping = true;
    worker_->owner = nullptr;
    ++worker_->started;
    worker_->cancelRunning();
    worker_->changed.notify_all();
    worker_->changed.wait_for(lock, kEndingWait, [this] { return worker_->finished; });
}

void RowCount::start(const QString &sql, const QVariantMap &params)
{
    std::lock_guard lock(worker_->mutex);
    worker_->cancelRunning();
    if (!worker_->busy && !worker_->own.connected())
        worker_->own.adoptLogin(worker_->like);
    worker_->sql = sql;
    worker_->params = params;
    worker_->span = {};
    ++worker_->started;
    worker_->changed.notify_all();
}

void RowCount::cancel()
{
    std::lock_guard lock(worker_->mutex);
    worker_->cancelRunning();
    worker_->span = {};
    // Nothing is left to wait for: the running count's end is not told.
    worker_->ended = ++worker_->started;
}

RowSpan RowCount::span() const
{
    std::lock_guard lock(worker_->mutex);
    return worker_->span;
}

RowSpan RowCount::wait()
{
    std::unique_lock lock(worker_->mutex);
    worker_->changed.wait(lock, [this] { return worker_->started == worker_->ended; });
    return worker_->span;
}

} // namespace db
