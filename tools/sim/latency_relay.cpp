#include "tools/sim/latency_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace veltrane::sim {
namespace {

constexpr int kPollLimitMs = 50;

// Microseconds of the monotonic clock.
long long nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One direction of a relayed connection: chunks read from `from`, each due for `to` a fixed
// time after it arrived.
struct Direction {
    int from = -1;
    int to = -1;
    long long notBefore = 0;  // chunks count as arrived no earlier (the handshake's round trip)
    std::deque<std::pair<long long, std::string>> queue;  // due (microseconds), bytes
    bool ended = false;                                   // `from` said its last word
    long long endDue = 0;
    bool done = false;  // the end was passed on

    long long nextDue() const {
        if (!queue.empty()) {
            return queue.front().first;
        }
        return ended && !done ? endDue : -1;
    }

    void read(long long now, long long delayUs) {
        char buffer[65536];
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n > 0) {
            queue.emplace_back(std::max(now, notBefore) + delayUs,
                               std::string(buffer, static_cast<std::size_t>(n)));
        } else {
            ended = true;
            endDue = std::max(now, notBefore) + delayUs;
        }
    }

    void flush(long long now) {
        while (!queue.empty() && queue.front().first <= now) {
            if (!sendAll(to, queue.front().second)) {
                queue.clear();
                ended = true;
                endDue = now;
                break;
            }
            queue.pop_front();
        }
        if (ended && !done && queue.empty() && endDue <= now) {
            ::shutdown(to, SHUT_WR);
            done = true;
        }
    }
};

}  // namespace

LatencyRelay::~LatencyRelay() {
    stop();
}

int LatencyRelay::start(int port, int targetPort, int roundTripMs, std::string& error) {
    stop();
    stopping_ = false;
    targetPort_ = targetPort;
    roundTripMs_ = roundTripMs;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 128) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
        return 0;
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
    return ntohs(address.sin_port);
}

void LatencyRelay::stop() {
    stopping_ = true;
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

void LatencyRelay::acceptLoop() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, kPollLimitMs) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(targetPort_);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
            ::close(client);
            if (server >= 0) {
                ::close(server);
            }
            continue;
        }
        int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client, server] { relay(client, server); });
    }
}

void LatencyRelay::relay(int client, int server) {
    const long long accepted = nowUs();
    const long long oneWayUs = static_cast<long long>(roundTripMs_) * 500;
    Direction up;
    up.from = client;
    up.to = server;
    up.notBefore = accepted + 2 * oneWayUs;
    Direction down;
    down.from = server;
    down.to = client;
    while (!stopping_ && !(up.done && down.done)) {
        const long long now = nowUs();
        long long timeoutUs = kPollLimitMs * 1000LL;
        for (const Direction* direction : {&up, &down}) {
            const long long due = direction->nextDue();
            if (due >= 0) {
                timeoutUs = std::clamp<long long>(due - now, 0, timeoutUs);
            }
        }
        const timespec timeout{static_cast<time_t>(timeoutUs / 1000000),
                               static_cast<long>(timeoutUs % 1000000) * 1000};
        pollfd entries[2] = {{up.from, static_cast<short>(up.ended ? 0 : POLLIN), 0},
                             {down.from, static_cast<short>(down.ended ? 0 : POLLIN), 0}};
        ::ppoll(entries, 2, &timeout, nullptr);
        const long long after = nowUs();
        if (!up.ended && (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            up.read(after, oneWayUs);
        }
        if (!down.ended && (entries[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            down.read(after, oneWayUs);
        }
        up.flush(after);
        down.flush(after);
    }
    ::close(client);
    ::close(server);
}

}  // namespace veltrane::sim
