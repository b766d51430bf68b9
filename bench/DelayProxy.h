#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace bench {

// A TCP relay on 127.0.0.1 in front of a server (the Firebird server on
// 127.0.0.1:3050), for figures over a link slower than loopback: every
// chunk waits `delayMs` on its way, each way, and the relay counts the
// client's turns (the first time the client sends after the server spoke,
// or at all, is one round trip). Connect to "127.0.0.1/PORT:/path".
class DelayProxy {
public:
    DelayProxy(int targetPort, int delayMs);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    int port() const { return port_; }
    void setDelay(int delayMs) { delayMs_ = delayMs; }
    long roundTrips() const { return roundTrips_; }
    void resetCount() { roundTrips_ = 0; }

private:
    void acceptLoop();
    void relay(int client, int server);

    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> delayMs_;
    std::atomic<long> roundTrips_{0};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    struct Connections;
    std::unique_ptr<Connections> connections_;
};

} // namespace bench
