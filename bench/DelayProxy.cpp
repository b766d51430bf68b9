/*
 * Stands between a client and a server on the loopback address and holds the bytes back for a set
 * time in both directions, to imitate a distant server. One thread accepts connections and starts
 * a relay thread for each; a relay owns its two sockets and counts the turns of the conversation.
 * The threads watch stopping_, which the destructor sets before joining them.
 */
#include "bench/DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// Bytes on their way one direction, each chunk held until its time.
struct Lane {
    // Descriptors are only borrowed here: both lanes of a connection use the same two, and relay
    // closes them.
    int from, to;
    std::deque<Chunk> waiting;
    bool closed = false;
};

// Without this, small writes could be held back by the kernel and add a wait of their own to the
// measured delay.
void noDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// peer into an error return instead of a signal that would end the process.
bool sendAll(int fd, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

struct DelayProxy::Connections {
    std::mutex mutex;
    std::vector<std::thread> threads;
};

DelayProxy::DelayProxy(int targetPort, int delayMs)
    : targetPort_(targetPort), delayMs_(delayMs), connections_(std::make_unique<Connections>())
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one; getsockname then reads it back for
    // port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("the delay proxy cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    // Set first, so that loops waking from poll see it: the acceptor waits at most 100 ms at a
    // time, a relay at most 50.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // Joined before the list is walked, since only the acceptor adds threads to it.
    acceptor_.join();
    std::lock_guard lock(connections_->mutex);
    for (std::thread &t : connections_->threads)
        t.join();
}

void DelayProxy::acceptLoop()
{
    for (;;) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 100) < 0 || stopping_)
            return;
        if (!(wait.revents & POLLIN))
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(targetPort_));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A target that does not answer costs only this connection; the proxy goes on accepting.
        if (::connect(server, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        std::lock_guard lock(connections_->mutex);
        connections_->threads.emplace_back([this, client, server] { relay(client, server); });
    }
}

void DelayProxy::relay(int client, int server)
{
    Lane up{client, server, {}, false}, down{server, client, {}, false};
    bool serverSpoke = true; // the client's first send is a turn
    char buffer[65536];
    while (!stopping_ && !(up.closed && down.closed && up.waiting.empty() && down.waiting.empty())) {
        const auto now = Clock::now();
        int timeout = 50;
        for (Lane *lane : {&up, &down}) {
            // Chunks leave in the order they came, so looking at the front is enough.
            while (!lane->waiting.empty() && lane->waiting.front().due <= now) {
                if (!sendAll(lane->to, lane->waiting.front().bytes))
                    lane->closed = true;
                lane->waiting.pop_front();
            }
            if (!lane->waiting.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lane->waiting.front().due - now);
                // Sleeps until the next chunk is due, within 0 to 50 ms: 12 ms left gives 12, 200
                // gives 50.
                timeout = std::min<int>(timeout, std::max<int>(static_cast<int>(left.count()), 0));
            }
        }
        if (up.closed && down.closed)
            break;
        pollfd fds[2] = {{client, static_cast<short>(up.closed ? 0 : POLLIN), 0},
                         {server, static_cast<short>(down.closed ? 0 : POLLIN), 0}};
        if (::poll(fds, 2, timeout) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Lane &lane = i == 0 ? up : down;
            const ssize_t n = ::recv(lane.from, buffer, sizeof buffer, 0);
            if (n <= 0) {
                lane.closed = true;
                ::shutdown(lane.to, SHUT_WR);
                continue;
            }
            // Counts a turn only at the first client chunk after the server spoke: request, reply,
            // request makes 2, while a request read in two pieces makes 1.
            if (i == 0 && serverSpoke)
                ++roundTrips_;
            serverSpoke = i == 1;
            // The delay is read as the chunk arrives, so a change affects later chunks only. At 30
            // ms, a request and its reply take 60 ms longer.
            lane.waiting.push_back({Clock::now() + std::chrono::milliseconds(delayMs_.load()),
                                    std::string(buffer, static_cast<std::size_t>(n))});
        }
    }
    ::close(client);
    ::close(server);
}

} // namespace bench
