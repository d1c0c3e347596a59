// `veltrane-tool watch` as a service manager runs it: a child process with its own
// environment, standard error read line by line, stopped by a signal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace veltrane::testing {

class WatchProcess {
  public:
    // Starts `program watch --data-dir folder` with the test's environment, less any service
    // manager variables, plus `extraEnvironment` ("NAME=VALUE").
    WatchProcess(const std::string& program, const std::string& folder,
                 const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (!text.starts_with("NOTIFY_SOCKET=") && !text.starts_with("WATCHDOG_")) {
                environment.push_back(text);
            }
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<std::string> args = {program, "watch", "--data-dir", folder};
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        const std::vector<char*> argv = pointers(args);
        const std::vector<char*> envp = pointers(environment);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        stderr_ = pipeFds[0];
    }

    ~WatchProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stderr_ >= 0) {
            ::close(stderr_);
        }
    }

    WatchProcess(const WatchProcess&) = delete;
    WatchProcess& operator=(const WatchProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The first line (without its line feed) from standard error, not yet returned, that
    // `wanted` accepts; the lines before it are skipped. Nothing at the end of the output or
    // after a generous deadline.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (true) {
            while (next_ < lines_.size()) {
                const std::string& line = lines_[next_++];
                if (wanted(line)) {
                    return line;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) {
                return std::nullopt;
            }
        }
    }

    // Sends `signal` and waits for the process to end, at most a generous minute (then it is
    // killed). Gives its exit code; -1 when a signal ended it or it had to be killed. The rest
    // of its standard error is read.
    int stop(int signal) {
        ::kill(pid_, signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        while (readSome(10000)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every whole line read so far.
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts) {
            result.push_back(text.data());
        }
        result.push_back(nullptr);
        return result;
    }

    // Reads what standard error has within `timeoutMs`; false at its end or on a time-out.
    bool readSome(int timeoutMs) {
        pollfd ready{stderr_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::read(stderr_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        partial_.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = partial_.find('\n'); end != std::string::npos;
             end = partial_.find('\n')) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int stderr_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

}  // namespace veltrane::testing
