#pragma once

#include <functional>

namespace db {

// A write that meets another workstation's uncommitted change of the same
// row waits for it, up to Transaction::kLockTimeoutSeconds, on the user
// interface's thread. The data layer knows no widget: it tells whoever
// listens when a call that may wait begins and ends, so the user interface
// can show that it is busy.
struct WaitListener {
    std::function<void()> begin;
    std::function<void()> end;
};

void setWaitListener(WaitListener listener);

// Marks a call that may wait, for the scope's duration; nested marks tell
// the listener once.
class MayWait {
public:
    MayWait();
    ~MayWait();
    MayWait(const MayWait &) = delete;
    MayWait &operator=(const MayWait &) = delete;
};

} // namespace db
