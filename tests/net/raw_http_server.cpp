/*
 * Runs a one-thread loopback HTTP server for tests. The constructor binds a kernel-chosen loopback
 * port and starts serve(), which accepts one connection at a time, reads the head plus its
 * announced body, records it under the mutex and writes the Responder's Reply. Every wait polls in
 * 50 ms slices against stopping_, which lets the destructor set the flag, join the thread and only
 * then close the listener. RefusingPort reuses the binding but never calls listen, so its port
 * stays taken yet refuses connections.
 */
#include "raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace veltrane::test {

namespace {

constexpr int kPollMilliseconds = 50;

// Port 0 lets the kernel pick a free port, which portOf reads back after bind.
int boundLoopbackSocket() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket");
    }
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("bind");
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Waits until fd is readable or stopping is set; false when stopping.
bool waitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd entry{fd, POLLIN, 0};
        // A timeout or a poll error only loops back to test stopping again, so a wait ends within
        // about 50 ms of the flag being set.
        if (poll(&entry, 1, kPollMilliseconds) > 0) {
            return true;
        }
    }
    return false;
}

std::size_t contentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The leading CR LF anchors the match at a line start, so X-Content-Length does not count. 17
    // is the length of the searched text, so strtoul begins at the value and skips its spaces.
    // Without the header there is no body.
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = boundLoopbackSocket();
    listen(listener_, 16);
    port_ = portOf(listener_);
    thread_ = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer() {
    // The flag ends the loops in serve and handle within one poll slice, the join waits for them,
    // and only afterwards is the listener closed, so serve never polls a closed descriptor.
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::string RawHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawHttpServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string() : requests_.back();
}

std::string RawHttpServer::answer(const std::string& status, const std::string& headerLines,
                                  const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headerLines +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

void RawHttpServer::serve() {
    while (waitReadable(listener_, stopping_)) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
            handle(connection);
            close(connection);
        }
    }
}

void RawHttpServer::handle(int connection) {
    std::string request;
    std::size_t headEnd = std::string::npos;
    char buffer[4096];
    // The head, then as many body bytes as Content-Length announces.
    while (headEnd == std::string::npos ||
           request.size() < headEnd + 4 + contentLength(request.substr(0, headEnd))) {
        // Example: a head ending at offset 100 with Content-Length: 8 is read until 112 bytes have
        // arrived (100, plus 4 for the blank line, plus 8). A stop returns without recording or
        // answering; EOF or a read error records whatever arrived.
        if (!waitReadable(connection, stopping_)) {
            return;
        }
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
        }
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const Reply reply = responder_(request);
    std::size_t sent = 0;
    // send may write fewer bytes than asked, hence the loop; MSG_NOSIGNAL turns a departed peer
    // into an error return rather than SIGPIPE.
    while (sent < reply.bytes.size()) {
        const ssize_t n =
            send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
    // A readable socket that then reads EOF or fails means the client left; otherwise one more
    // byte goes out each round.
    while (reply.dripMilliseconds > 0 && !stopping_) {
        pollfd entry{connection, POLLIN, 0};
        if (poll(&entry, 1, reply.dripMilliseconds) > 0 &&
            recv(connection, buffer, sizeof buffer, 0) <= 0) {
            return;
        }
        if (send(connection, "x", 1, MSG_NOSIGNAL) != 1) {
            return;
        }
    }
    if (!reply.holdOpen) {
        // A half-close lets the client see the end of the stream; serve closes the descriptor
        // itself.
        shutdown(connection, SHUT_WR);
        return;
    }
    // Keep the connection open without another word until the client leaves
    // or the server stops.
    while (!stopping_) {
        pollfd entry{connection, POLLIN, 0};
        if (poll(&entry, 1, kPollMilliseconds) > 0 &&
            recv(connection, buffer, sizeof buffer, 0) <= 0) {
            return;
        }
    }
}

RawHttpServer::Reply RawHttpServer::silent(std::string bytes) {
    Reply reply(std::move(bytes));
    reply.holdOpen = true;
    return reply;
}

// fd_ is declared before port_, so it is initialised first and portOf reads a socket that is
// already bound.
RefusingPort::RefusingPort() : fd_(boundLoopbackSocket()), port_(portOf(fd_)) {}

RefusingPort::~RefusingPort() {
    close(fd_);
}

}  // namespace veltrane::test
