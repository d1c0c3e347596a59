// The service manager's end of the notification protocol: a datagram socket the test binds to
// a file path or (with a leading '@') an abstract name, and reads messages from.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace veltrane::testing {

class ListeningSocket {
  public:
    explicit ListeningSocket(const std::string& address) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::memcpy(where.sun_path, address.data(), address.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        if (address[0] == '@') {
            where.sun_path[0] = '\0';
        } else {
            path_ = address;
            ++length;
        }
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), length) == 0;
    }
    ~ListeningSocket() {
        ::close(fd_);
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    bool bound() const { return bound_; }

    // The next datagram, waiting up to a generous deadline; nothing when none came.
    std::optional<std::string> receive() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, got));
    }

  private:
    int fd_ = -1;
    std::string path_;
    bool bound_ = false;
};

}  // namespace veltrane::testing
