// The program as a process: started from a fresh data folder (the folder of its executable),
// a second instance that shows the notice and leaves, and a crashed instance that does not
// keep the next one out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data_folder.h"
#include "orders/order_store_file.h"
#include "text/charset.h"

extern char** environ;

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using testing::DataFolder;

// One run of the program copied into a data folder; killed if still running at the end.
class ProgramProcess {
  public:
    ProgramProcess(const std::filesystem::path& executable, const std::filesystem::path& log,
                   const std::vector<std::string>& environment,
                   const std::vector<std::string>& args = {}) {
        std::vector<char*> env;
        for (const std::string& entry : environment) {
            env.push_back(const_cast<char*>(entry.c_str()));
        }
        env.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string path = executable.string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &files, nullptr, argv.data(), env.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~ProgramProcess() { kill(SIGKILL); }

    bool started() const { return pid_ > 0; }

    // The exit status once the process has ended within `limit`; nothing while it runs.
    std::optional<int> waitForExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    void kill(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = folder.path() / "veltrane";
        std::filesystem::copy_file(VELTRANE_PROGRAM, program);
        // A lock folder of this test's own, so that a program running elsewhere does not count.
        const std::filesystem::path runtime = folder.path() / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("XDG_RUNTIME_DIR=")) {
                environment.push_back(entry);
            }
        }
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    }

    std::unique_ptr<ProgramProcess> run(const char* log,
                                        const std::vector<std::string>& args = {}) {
        auto process =
            std::make_unique<ProgramProcess>(program, folder.path() / log, environment, args);
        EXPECT_TRUE(process->started());
        return process;
    }

    DataFolder folder;
    std::filesystem::path program;
    std::vector<std::string> environment;
};

TEST_F(ProcessTest, AFreshFolderIsLaidOutAndASecondInstanceShowsTheNoticeAndLeaves) {
    auto first = run("first.log");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder.file("db/设置.cfg")); }, 20s))
        << fileText(folder.path() / "first.log");
    EXPECT_EQ(folder.bytes("db/待成团.db"), store_format::templateBytes());
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "5");
    EXPECT_FALSE(std::filesystem::exists(folder.file("db/店铺.cfg")));

    auto second = run("second.log");
    EXPECT_EQ(second->waitForExit(20s), 0);
    const std::string said = fileText(folder.path() / "second.log");
    // The notice, as the unattended build writes it (UTF-8): title, then text.
    const std::u8string notice =
        u8"友情提醒:: 请勿重复运行!请在托盘寻找程序,找不到的话打开任务管理器强制终止程序！";
    EXPECT_NE(said.find(reinterpret_cast<const char*>(notice.c_str())), std::string::npos) << said;
    EXPECT_EQ(first->waitForExit(0ms), std::nullopt) << "the first instance is still running";
}

TEST_F(ProcessTest, ACrashedInstanceDoesNotKeepTheNextOneOut) {
    auto crashed = run("crashed.log");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder.file("db/设置.cfg")); }, 20s));
    crashed->kill(SIGKILL);

    auto next = run("next.log");
    EXPECT_EQ(next->waitForExit(1500ms), std::nullopt) << fileText(folder.path() / "next.log");
}

TEST_F(ProcessTest, DataDirOptionPutsTheDataFolderElsewhere) {
    const std::filesystem::path elsewhere = folder.path() / "elsewhere";
    auto process = run("elsewhere.log", {"--data-dir", elsewhere.string()});
    ASSERT_TRUE(
        waitFor([&] { return std::filesystem::exists(elsewhere / gbkToPath("db/设置.cfg")); }, 20s))
        << fileText(folder.path() / "elsewhere.log");
    EXPECT_FALSE(std::filesystem::exists(folder.file("db")));
    EXPECT_EQ(process->waitForExit(0ms), std::nullopt);
    process->kill(SIGTERM);

    auto wrong = run("wrong.log", {"--data-dir"});
    EXPECT_EQ(wrong->waitForExit(20s), 2);
    auto unknown = run("unknown.log", {"--no-such-option"});
    EXPECT_EQ(unknown->waitForExit(20s), 2);
}

TEST_F(ProcessTest, ALockThatCannotBeMadeStartsTheProgramAndSaysSo) {
    // The lock file cannot be made in the runtime folder: a folder has its name. (A runtime
    // folder the user may not write to does as much, but not for root, and Qt would not use
    // it at all.)
    std::filesystem::create_directory(folder.path() / "runtime" / "QWSDFGUIO6021937+.lock");

    auto first = run("first.log");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder.file("db/设置.cfg")); }, 20s))
        << fileText(folder.path() / "first.log");
    const std::string said = fileText(folder.path() / "first.log");
    EXPECT_NE(said.find("a second copy of the program started now would not be detected"),
              std::string::npos)
        << said;
    const std::u8string notice = u8"请勿重复运行";
    EXPECT_EQ(said.find(reinterpret_cast<const char*>(notice.c_str())), std::string::npos);
    // Nothing can tell the second copy that the first runs: it starts as well.
    auto second = run("second.log");
    EXPECT_EQ(second->waitForExit(1500ms), std::nullopt) << fileText(folder.path() / "second.log");
    EXPECT_EQ(first->waitForExit(0ms), std::nullopt);
}

}  // namespace
}  // namespace veltrane
