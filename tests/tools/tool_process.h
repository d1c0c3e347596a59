// veltrane-tool as a child process the test can wait for or end by a signal at any moment:
// standard input from a text, standard output and error gathered in files of a scratch
// folder, the moments it started and ended on the system clock (the robots' clock).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace veltrane::testing {

class ToolProcess {
  public:
    using Clock = std::chrono::system_clock;

    // Starts `program` with `args`; `input` is its standard input. Its files go to `scratch`
    // under names of their own.
    ToolProcess(const std::string& program, std::vector<std::string> args,
                const std::filesystem::path& scratch, const std::string& input = "") {
        static int made = 0;
        const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(++made);
        in_ = scratch / (stem + ".in");
        out_ = scratch / (stem + ".out");
        err_ = scratch / (stem + ".err");
        std::ofstream(in_, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in_.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        startedAt_ = Clock::now();
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ToolProcess() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        for (const auto& file : {in_, out_, err_}) {
            std::filesystem::remove(file, ignored);
        }
    }

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Whether it still runs; an ended process is reaped here.
    bool running() { return started() && !ended_ && !reap(WNOHANG); }

    // Waits for its end, at most `limit` (then it is killed, and hung() says so). Gives whether
    // it exited by itself.
    bool wait(std::chrono::seconds limit = std::chrono::seconds(180)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                hung_ = true;
                signal(SIGKILL);
                reap(0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return exited();
    }

    void signal(int number) {
        if (started() && !ended_) {
            ::kill(pid_, number);
        }
    }

    bool exited() const { return ended_ && WIFEXITED(status_); }
    bool killed() const { return ended_ && WIFSIGNALED(status_); }
    bool hung() const { return hung_; }
    int exitCode() const { return exited() ? WEXITSTATUS(status_) : -1; }
    int endSignal() const { return killed() ? WTERMSIG(status_) : 0; }
    Clock::time_point startedAt() const { return startedAt_; }
    Clock::time_point endedAt() const { return endedAt_; }
    std::string out() const { return read(out_); }
    std::string err() const { return read(err_); }

  private:
    bool reap(int options) {
        if (::waitpid(pid_, &status_, options) != pid_) {
            return false;
        }
        ended_ = true;
        endedAt_ = Clock::now();
        return true;
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    bool hung_ = false;
    Clock::time_point startedAt_;
    Clock::time_point endedAt_;
    std::filesystem::path in_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

}  // namespace veltrane::testing
