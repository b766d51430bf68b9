#pragma once

#include <functional>

namespace db {

// Where the calls into the Firebird client run. By default on the thread
// that makes them. Once a slow-call wait is installed, on a thread of their
// own: the thread that asks waits for a short call without noticing (it spins
// a little, then sleeps for up to a tenth of a second) and, when a call takes
// longer (a server far away, a wait for a lock, a server that stopped
// answering), hands the wait to the installed function, which may keep the
// user interface painting and let the user give up (cancelOperations).
//
// The wait is given a function that blocks until the call ends or the time
// given (milliseconds) has passed and tells whether it has ended. Whatever
// the wait does (throws included), the asking thread goes on only once the
// call has ended: the call works on its caller's frame. A call asked for
// while another waits (by something the wait lets run) runs after that one,
// never beside it on the same attachment.
using SlowCallWait = std::function<void(const std::function<bool(int milliseconds)> &waitForEnd)>;
void setSlowCallWait(SlowCallWait wait);

// Whether a call of the asking thread is running on the calls' thread: while
// it waits, the user interface must not start another one (they would be run
// one after the other, out of order with what the waiting call was part of).
bool callInFlight();

// For as long as it lives, the calls of the thread that made it run on that
// thread: a thread of the program's own (a count in the background) waits
// for its calls itself, without the user interface's wait.
class CallsOnThisThread {
public:
    CallsOnThisThread();
    ~CallsOnThisThread();
    CallsOnThisThread(const CallsOnThisThread &) = delete;
    CallsOnThisThread &operator=(const CallsOnThisThread &) = delete;

private:
    bool before_;
};

namespace detail {
bool runsOffThread();
// Runs fn(context) on the calls' thread and waits for it; an exception it
// throws is thrown here.
void runOffThread(void (*fn)(void *), void *context);
} // namespace detail

} // namespace db
