#include "platform/db/CallThread.h"

#include "platform/db/DatabaseError.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

// Calls handed over one at a time: the asking thread waits for each.
struct Job {
    void (*fn)(void *) = nullptr;
    void *context = nullptr;
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

// Short calls (a row the client already holds) cost less than a thread's
// wake-up: both sides spin this long before they sleep.
constexpr auto kSpin = std::chrono::microseconds(150);
// A call ended within this time is waited for without telling anybody.
constexpr int kQuietWaitMs = 100;

void pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

class CallWorker {
public:
    CallWorker() : thread_([this] { serve(); }) {}

    ~CallWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void run(Job &job)
    {
        {
            std::lock_guard lock(mutex_);
            job_.store(&job, std::memory_order_release);
        }
        wake_.notify_all();
    }

    // Blocks until the job is done or the time has passed.
    bool waitFor(Job &job, std::chrono::microseconds time)
    {
        const Clock::time_point end = Clock::now() + time;
        const Clock::time_point spinEnd = Clock::now() + std::min<std::chrono::microseconds>(time, kSpin);
        while (!job.done.load(std::memory_order_acquire)) {
            if (Clock::now() >= spinEnd)
                break;
            pause();
        }
        std::unique_lock lock(mutex_);
        return finished_.wait_until(lock, end, [&job] { return job.done.load(std::memory_order_acquire); });
    }

private:
    void serve()
    {
        for (;;) {
            Job *job = takeJob();
            if (!job)
                return;
            try {
                job->fn(job->context);
            } catch (...) {
                job->error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                job->done.store(true, std::memory_order_release);
            }
            finished_.notify_all();
        }
    }

    Job *takeJob()
    {
        const Clock::time_point spinEnd = Clock::now() + kSpin;
        while (Clock::now() < spinEnd) {
            if (Job *job = job_.exchange(nullptr, std::memory_order_acq_rel))
                return job;
            pause();
        }
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || job_.load(std::memory_order_acquire); });
        return job_.exchange(nullptr, std::memory_order_acq_rel);
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::atomic<Job *> job_{nullptr};
    bool stopping_ = false;
    std::thread thread_;
};

SlowCallWait &slowCallWait()
{
    static SlowCallWait instance;
    return instance;
}

CallWorker &worker()
{
    static CallWorker instance;
    return instance;
}

bool inFlight = false; // of the one thread that asks
thread_local bool callsHere = false;

} // namespace

void setSlowCallWait(SlowCallWait wait) { slowCallWait() = std::move(wait); }

bool callInFlight() { return inFlight; }

CallsOnThisThread::CallsOnThisThread() : before_(std::exchange(callsHere, true)) {}

CallsOnThisThread::~CallsOnThisThread() { callsHere = before_; }

namespace detail {

bool runsOffThread() { return !callsHere && static_cast<bool>(slowCallWait()); }

namespace {

// The job lives in its caller's frame: nothing may unwind that frame before
// the calls' thread is done with it.
void waitToTheEnd(CallWorker &calls, Job &job)
{
    while (!calls.waitFor(job, std::chrono::seconds(1))) {
    }
}

Job *waiting = nullptr; // the call the asking thread waits for, while it waits

} // namespace

void runOffThread(void (*fn)(void *), void *context)
{
    Job job;
    job.fn = fn;
    job.context = context;
    CallWorker &calls = worker();
    if (inFlight) {
        // Asked for while another call waits (something the wait let run,
        // such as a painting that reads): never beside it on the same
        // attachment. It runs once that one has ended, and is waited for
        // without the wait's windows, which are already up.
        if (waiting)
            waitToTheEnd(calls, *waiting);
        calls.run(job);
        waitToTheEnd(calls, job);
        if (job.error)
            std::rethrow_exception(job.error);
        return;
    }
    inFlight = true;
    waiting = &job;
    struct Landing {
        ~Landing()
        {
            inFlight = false;
            waiting = nullptr;
        }
    } landing;
    calls.run(job);
    if (!calls.waitFor(job, std::chrono::milliseconds(kQuietWaitMs))) {
        const std::function<bool(int)> waitForEnd = [&calls, &job](int milliseconds) {
            return calls.waitFor(job, std::chrono::milliseconds(milliseconds));
        };
        try {
            slowCallWait()(waitForEnd);
        } catch (...) {
            // Whatever the wait threw goes on only once the call has ended.
            waitToTheEnd(calls, job);
            throw;
        }
        waitToTheEnd(calls, job);
    }
    if (job.error)
        std::rethrow_exception(job.error);
}

} // namespace detail

} // namespace db
