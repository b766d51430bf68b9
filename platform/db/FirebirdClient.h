#pragma once

// The one place that includes the Firebird client's OO API.
#include <firebird/Interface.h>

#include <QString>

#include <utility>
#include <vector>

namespace db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// The text of a failed call's status vector, as the server words it.
QString statusText(const Firebird::IStatus *status);
// Its error codes (ISC numbers), outermost first.
std::vector<long> statusCodes(const Firebird::IStatus *status);
// The operating system's error number in the status (isc_arg_unix); 0 when none.
int statusSystemError(const Firebird::IStatus *status);

// The client library's failure as db::DatabaseError (ConnectionLostError
// when the connection is gone).
[[noreturn]] void throwDatabaseError(const Firebird::FbException &e);

// A status object for the duration of one call sequence; every failing call
// raises Firebird::FbException through it.
class Status {
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::ThrowStatusWrapper *operator&() { return &wrapper_; }
    // Ready for another call after a failed one.
    void clear() { wrapper_.clearException(); }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

// Runs f, turning the client library's exception into db::DatabaseError.
template <typename F>
auto call(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()));

// The same with a status object kept by the caller, for calls made once per
// row (a status object is an allocation).
template <typename F>
auto call(Status &status, F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()));

// The same always on the asking thread: for a row's fetch, which the client
// mostly serves from the rows it holds, where handing the call to the calls'
// thread (CallThread.h) would cost more than the call.
template <typename F>
auto callHere(Status &status, F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()));

// Lets an interface go when it goes out of scope: reference-counted ones are
// released, the others (builders, status) disposed of.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T *p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref &operator=(Ref &&o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    void reset(T *p = nullptr)
    {
        if (p_) {
            if constexpr (requires(T *x) { x->release(); })
                p_->release();
            else
                p_->dispose();
        }
        p_ = p;
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T *release() { return std::exchange(p_, nullptr); }

private:
    T *p_ = nullptr;
};

} // namespace db::fb

#include "platform/db/CallThread.h"
#include "platform/db/DatabaseError.h"

#include <optional>
#include <type_traits>

template <typename F>
auto db::fb::call(Status &status, F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()))
{
    using Result = decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()));
    status.clear();
    try {
        if (!detail::runsOffThread())
            return f(&status);
        // On the calls' thread (CallThread.h), without an allocation per call.
        struct Call {
            F &f;
            Status &status;
            std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
        } call{f, status};
        detail::runOffThread(
            [](void *context) {
                auto &c = *static_cast<Call *>(context);
                if constexpr (std::is_void_v<Result>)
                    c.f(&c.status);
                else
                    c.result.emplace(c.f(&c.status));
            },
            &call);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*call.result);
    } catch (const Firebird::FbException &e) {
        throwDatabaseError(e);
    }
}

template <typename F>
auto db::fb::callHere(Status &status, F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()))
{
    status.clear();
    try {
        return f(&status);
    } catch (const Firebird::FbException &e) {
        throwDatabaseError(e);
    }
}

template <typename F>
auto db::fb::call(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper *>()))
{
    Status status;
    return call(status, std::forward<F>(f));
}
