/*
 * Reads a whole file into a string with POSIX open and read, asking for at most one byte past the
 * cap so that a longer or endless input is refused without reading on. Each failure gives nothing
 * and leaves a sentence naming the path in `problem`.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrane::tool {

std::optional<std::string> readInputFile(const std::string& path, std::size_t cap,
                                         std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // When fstat itself fails, the folder check is skipped and the read loop decides.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        problem = path + " is a folder, not a file";
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(cap + 1);  // one byte more tells a file past the cap
    std::size_t filled = 0;
    // Short reads, as from a pipe, just loop again. The loop stops when cap + 1 bytes are in or
    // when read gives 0. With cap 1024, a 1025-byte file fills the buffer and is refused below.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            problem = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (filled > cap) {
        problem = path + " is larger than " + std::to_string(cap) + " bytes";
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace veltrane::tool
