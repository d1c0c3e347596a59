#include "core/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace veltrane {

namespace {

// A positive decimal number without sign, blanks or anything after it.
std::optional<unsigned long long> positiveNumber(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0) {
        return std::nullopt;
    }
    return value;
}

// The socket address of a $NOTIFY_SOCKET text, with its length; false for an address this
// protocol does not know or one too long for a Unix socket.
bool socketAddress(const std::string& address, sockaddr_un& out, socklen_t& length) {
    std::memset(&out, 0, sizeof out);
    out.sun_family = AF_UNIX;
    const bool abstract = address.front() == '@';
    if (!abstract && address.front() != '/') {
        return false;
    }
    // A path needs room for its closing zero byte; an abstract name has none.
    if (address.size() > sizeof out.sun_path - (abstract ? 0 : 1)) {
        return false;
    }
    std::memcpy(out.sun_path, address.data(), address.size());
    if (abstract) {
        out.sun_path[0] = '\0';
    }
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                    (abstract ? 0 : 1));
    return true;
}

}  // namespace

ServiceNotifier ServiceNotifier::fromEnvironment() {
    const char* address = std::getenv("NOTIFY_SOCKET");
    return ServiceNotifier(address != nullptr ? address : "");
}

bool ServiceNotifier::send(std::string_view message) const {
    sockaddr_un target{};
    socklen_t length = 0;
    if (address_.empty() || !socketAddress(address_, target, length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    const ssize_t sent = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), length);
    ::close(fd);
    return sent == static_cast<ssize_t>(message.size());
}

std::optional<std::chrono::microseconds> watchdogPingPeriod(const char* usec, const char* pid,
                                                            long ownPid) {
    const std::optional<unsigned long long> period = positiveNumber(usec);
    if (!period) {
        return std::nullopt;
    }
    if (pid != nullptr) {
        const std::optional<unsigned long long> forPid = positiveNumber(pid);
        if (!forPid || *forPid != static_cast<unsigned long long>(ownPid)) {
            return std::nullopt;
        }
    }
    // Halved, never below a microsecond, never beyond what the period type holds.
    using Rep = std::chrono::microseconds::rep;
    const unsigned long long largest =
        static_cast<unsigned long long>(std::numeric_limits<Rep>::max());
    const unsigned long long half = std::min(std::max(*period / 2, 1ULL), largest);
    return std::chrono::microseconds(static_cast<Rep>(half));
}

std::optional<std::chrono::microseconds> watchdogPingPeriodFromEnvironment() {
    return watchdogPingPeriod(std::getenv("WATCHDOG_USEC"), std::getenv("WATCHDOG_PID"),
                              static_cast<long>(::getpid()));
}

}  // namespace veltrane
