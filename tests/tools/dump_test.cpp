// veltrane-tool holds logins and signing secrets in clear: another process of the same user
// must not read its memory, and a crash must not write it to a core file. Both follow from
// the process not being dumpable, which /proc shows to a process of that user: the tool's
// environment and memory files cannot be opened. Run as root, the test starts the tool and the
// reader as "nobody", since root may read any process.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/core/eventually.h"

namespace veltrane {
namespace {

using testing::eventually;

constexpr uid_t kNobody = 65534;

// In a child: become "nobody" when the test runs as root. False when that failed.
bool becomeOrdinaryUser() {
    if (::getuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// Whether a process of the same ordinary user can open `file` of another process.
bool sameUserCanOpen(const std::string& file) {
    const pid_t reader = ::fork();
    if (reader == 0) {
        if (!becomeOrdinaryUser()) {
            ::_exit(2);
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : (errno == EACCES || errno == EPERM ? 1 : 3));
    }
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ToolMemory, AnotherProcessOfTheSameUserCannotReadTheWatchersMemory) {
    char pattern[] = "/tmp/veltrane-dump-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ::chmod(folder.c_str(), 0777);
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::unsetenv("NOTIFY_SOCKET");
        if (becomeOrdinaryUser()) {
            ::execl(VELTRANE_TOOL_PROGRAM, VELTRANE_TOOL_PROGRAM, "watch", "--data-dir",
                    folder.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ASSERT_GT(watcher, 0);
    // Its main has run once it lays out the data folder.
    const bool started = eventually([&] { return std::filesystem::exists(folder + "/db"); });
    if (started) {
        for (const char* file : {"environ", "mem"}) {
            SCOPED_TRACE(file);
            EXPECT_FALSE(sameUserCanOpen("/proc/" + std::to_string(watcher) + "/" + file));
        }
    }
    ::kill(watcher, SIGTERM);
    int status = 0;
    ::waitpid(watcher, &status, 0);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace veltrane
