#include "tools/sim/connection_reset.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace veltrane::sim {
namespace {

bool endpointIs(const sockaddr_storage& address, const std::string& ip, int port) {
    if (address.ss_family != AF_INET) {
        return false;
    }
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) == nullptr) {
        return false;
    }
    return ntohs(in.sin_port) == port && (ip.empty() || ip == text);
}

}  // namespace

int findConnectedSocket(int localPort, const std::string& remoteAddr, int remotePort) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int found = -1;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local),
                          &localLength) != 0 ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) !=
                0) {
            continue;
        }
        if (endpointIs(local, "127.0.0.1", localPort) && endpointIs(peer, remoteAddr, remotePort)) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool resetConnection(int fd) {
    if (fd < 0) {
        return false;
    }
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort) != 0) {
        return false;
    }
    // Putting another file in the descriptor's place closes the connected socket, which with
    // a zero linger time sends the reset. The descriptor number stays valid for its owner:
    // its later reads see the end, its writes vanish (and never raise SIGPIPE).
    const int spare = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (spare < 0) {
        return false;
    }
    // The system call itself, not dup2(): the descriptor is its owner's (the HTTP library's),
    // which closes it later. ThreadSanitizer sees none of that library's calls
    // (scripts/tsan-suppressions.txt), so after a dup2() it saw here it would keep taking the
    // number for this thread's long after the library closed it, and report its next user.
    const bool replaced = ::syscall(SYS_dup3, spare, fd, 0) == fd;
    ::close(spare);
    return replaced;
}

}  // namespace veltrane::sim
