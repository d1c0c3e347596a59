#include "secret_input.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veltrane::tool {

namespace {

// Turns the terminal's echo off for as long as it lives; nothing when `fd` is no terminal.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::isatty(fd) != 1 || ::tcgetattr(fd, &saved_) != 0) {
            return;
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) {
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// Reads up to the first line feed (not taken beyond it: the rest of the input stays unread),
// at most `cap` + 2 bytes. Gives 0, or the error number of a failed read.
int readLine(int fd, std::size_t cap, std::string& line) {
    char c = 0;
    while (line.size() <= cap + 1) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0 || c == '\n') {
            return 0;
        }
        line += c;
    }
    return 0;
}

}  // namespace

std::optional<std::string> readSecretLine(int fd, std::ostream& prompt, std::string& problem,
                                          std::string_view what) {
    std::string line;
    int error = 0;
    {
        if (::isatty(fd) == 1) {
            prompt << what << " (not shown): " << std::flush;
        }
        const EchoOff quiet(fd);
        error = readLine(fd, kSecretLineCap, line);
    }
    if (error != 0) {
        problem = std::string("standard input cannot be read: ") + std::strerror(error);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        problem = "no " + std::string(what) + " on standard input";
        return std::nullopt;
    }
    if (line.size() > kSecretLineCap) {
        std::fill(line.begin(), line.end(), '\0');
        problem = "the " + std::string(what) + " on standard input is longer than " +
                  std::to_string(kSecretLineCap) + " bytes";
        return std::nullopt;
    }
    return line;
}

}  // namespace veltrane::tool
