// The data files across processes and users: modes 0600 whatever the umask, one writer at a
// time across processes, temporary files of killed writes cleared away, failed writes reported.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "config/atomic_file.h"
#include "config/profile_file.h"
#include "profile_test_folder.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::fileBytes;
using testing::fileExists;
using testing::putFile;
using testing::TestFolder;

mode_t modeOf(const std::string& gbkPath) {
    struct stat info {};
    EXPECT_EQ(::stat(gbkToPath(gbkPath).c_str(), &info), 0) << gbkPath;
    return info.st_mode & 07777;
}

// Sets the umask for one scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

TEST(PrivateFiles, ProfileWritesGiveMode0600WhateverTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        const Umask scoped(mask);
        TestFolder folder;
        const std::string made = folder.path("店铺.cfg");
        ASSERT_TRUE(writeProfileValue(made, "s", "k", "v"));
        EXPECT_EQ(modeOf(made), 0600u) << "umask " << mask;
        // A file from an older version, readable by all, is narrowed by the next write.
        const std::string wide = folder.path("设置.cfg");
        putFile(wide, "[s]\r\nk=1\r\n");
        ::chmod(gbkToPath(wide).c_str(), 0644);
        ASSERT_TRUE(writeProfileValue(wide, "s", "k", "2"));
        EXPECT_EQ(modeOf(wide), 0600u) << "umask " << mask;
        EXPECT_EQ(modeOf(made + ".lock"), 0600u) << "umask " << mask;
    }
    // Files the user names keep the umask's modes.
    const Umask scoped(022);
    TestFolder folder;
    const std::string picture = folder.path("a.bmp");
    ASSERT_TRUE(replaceFileAtomically(gbkToPath(picture), "BM", FileAccess::kShared));
    EXPECT_EQ(modeOf(picture), 0644u);
}

TEST(PrivateFiles, WritersInSeveralProcessesLoseNothing) {
    TestFolder folder;
    const std::string path = folder.path("店铺.cfg");
    constexpr int kProcesses = 5;
    constexpr int kWrites = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                ok = writeProfileValue(path, "店" + std::to_string(p), "k" + std::to_string(i),
                                       std::to_string(i)) &&
                     ok;
                ok = ProfileFile::update(path,
                                         [](ProfileDocument& document) {
                                             const int n =
                                                 std::stoi("0" + document.value("count", "n"));
                                             document.setValue("count", "n", std::to_string(n + 1));
                                         }) &&
                     ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            EXPECT_EQ(readProfileValue(path, "店" + std::to_string(p), "k" + std::to_string(i)),
                      std::to_string(i));
        }
    }
    EXPECT_EQ(readProfileValue(path, "count", "n"), std::to_string(kProcesses * kWrites));
}

TEST(PrivateFiles, TheNextWriteClearsTemporaryFilesOfKilledWritersOnly) {
    // A process number that is surely not running: a child that has ended and been reaped.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string suffix;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"." + std::to_string(gone) + "-1.tmp", false, true},  // its writer was killed
        {"." + self + "-99.tmp", false, false},                // a live writer's, fresh
        {"." + self + "-98.tmp", true, true},                  // a live writer's, but old
        {".tmp", true, false},                                 // not our pattern
        {"." + std::to_string(gone) + "-x.tmp", true, false},
        {"." + std::to_string(gone) + "-1.tmp.bak", true, false},
    };
    TestFolder folder;
    const std::string path = folder.path("设置.cfg");
    ASSERT_TRUE(writeProfileValue(path, "s", "k", "kept"));
    for (const Case& c : cases) {
        putFile(path + c.suffix, "[s]\r\nk=half");
        if (c.old) {
            std::filesystem::last_write_time(
                gbkToPath(path + c.suffix),
                std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
        }
    }
    putFile(folder.path("other.cfg." + std::to_string(gone) + "-1.tmp"), "another file's");
    ASSERT_TRUE(writeProfileValue(path, "s", "k", "new"));
    for (const Case& c : cases) {
        EXPECT_EQ(fileExists(path + c.suffix), !c.removed) << c.suffix;
    }
    EXPECT_TRUE(fileExists(folder.path("other.cfg." + std::to_string(gone) + "-1.tmp")));
    EXPECT_EQ(readProfileValue(path, "s", "k"), "new");
}

TEST(PrivateFiles, AFailedWriteIsReportedAndKeepsTheOldFile) {
    TestFolder folder;
    const std::string path = folder.path("店铺.cfg");
    ASSERT_TRUE(writeProfileValue(path, "s", "k", "old"));
    const std::string before = fileBytes(path);
    // The file's size limit stops the new content half-way, as a full disk does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            16, 16
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writeProfileValue(path, "s", "k", std::string(4096, 'x'));
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(writeProfileValue(folder.path("missing/店铺.cfg"), "s", "k", "v"));
}

TEST(PrivateFiles, AWriteWhoseFolderCannotBeFlushedAfterTheRenameIsReportedFailed) {
    const struct {
        bool flushed;
        bool reported;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flushed);
        TestFolder folder;
        const std::string path = folder.path("待成团.db");
        putFile(path, "old");
        std::vector<std::string> seen;  // the folder flushed and the file's bytes at that moment
        AtomicWriteOptions options;
        options.syncFolder = [&](const std::filesystem::path& flushed) {
            seen = {flushed.native(), fileBytes(path)};
            return c.flushed;
        };
        AtomicFileWriter writer(gbkToPath(path), options);
        ASSERT_TRUE(writer.write("new"));
        EXPECT_EQ(writer.commit(), c.reported);
        EXPECT_EQ(seen, (std::vector<std::string>{folder.folder().native(), "new"}));
        EXPECT_EQ(modeOf(path), 0600u);
    }
    // The step itself: a folder that cannot be opened is a failure.
    TestFolder folder;
    EXPECT_TRUE(syncFolderEntries(folder.folder()));
    EXPECT_FALSE(syncFolderEntries(folder.folder() / "missing"));
}

}  // namespace
}  // namespace veltrane
