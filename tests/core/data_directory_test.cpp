#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "core/data_directory.h"
#include "text/charset.h"

namespace veltrane {
namespace {

class DataDirectoryTest : public testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("veltrane-data-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root() const { return pathToGbk(root_); }

    std::filesystem::path root_;
};

TEST(AppPaths, BuiltFromTheDataDirectory) {
    const AppPaths paths = makeAppPaths("/opt/软件/");
    EXPECT_EQ(paths.dataDirectory, "/opt/软件");
    EXPECT_EQ(paths.shopRegistryPath, "/opt/软件/db/店铺.cfg");
    EXPECT_EQ(paths.orderStorePath, "/opt/软件/db/待成团.db");
    EXPECT_EQ(paths.settingsPath, "/opt/软件/db/设置.cfg");
    EXPECT_FALSE(AppPaths{}.ready());
}

TEST_F(DataDirectoryTest, CreatesTheDbFolderWithMissingParents) {
    const std::string data = root() + "/新 文件夹/程序";
    const DataDirectoryOutcome outcome = prepareDataDirectory(data);
    ASSERT_EQ(outcome.status, DataDirectoryStatus::kReady);
    EXPECT_EQ(outcome.paths, makeAppPaths(data));
    EXPECT_TRUE(std::filesystem::is_directory(gbkToPath(data + "/db")));
    // A second start finds the folder and changes nothing.
    EXPECT_EQ(prepareDataDirectory(data).status, DataDirectoryStatus::kReady);
}

TEST_F(DataDirectoryTest, AFileInTheWayIsTheFailurePath) {
    std::ofstream(root_ / "db") << "not a folder";
    const DataDirectoryOutcome outcome = prepareDataDirectory(root());
    EXPECT_EQ(outcome.status, DataDirectoryStatus::kFolderFailed);
    EXPECT_FALSE(outcome.paths.ready());
    const TimedMessage message = dataFolderFailedMessage();
    EXPECT_EQ(message.text, "初始化失败!数据库目录创建失败!");
    EXPECT_EQ(message.title, "初始化失败");
    EXPECT_EQ(message.style, kStyleOk);
}

TEST_F(DataDirectoryTest, DataFoldersArePrivateWhateverTheUmaskAndWideOnesAreNarrowed) {
    const auto modeOf = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        const mode_t old = ::umask(mask);
        const std::filesystem::path data = root_ / ("fresh" + std::to_string(mask));
        ASSERT_EQ(prepareDataDirectory(pathToGbk(data)).status, DataDirectoryStatus::kReady);
        EXPECT_EQ(modeOf(data / "db"), 0700u) << "umask " << mask;
        ::umask(old);
    }
    // A folder of an older version: everything readable by all.
    const std::filesystem::path data = root_ / "older";
    for (const char* folder : {"db", "cache/sub", "cookie"}) {
        std::filesystem::create_directories(data / folder);
        std::filesystem::permissions(data / folder, std::filesystem::perms::all);
    }
    for (const char* file : {"db/店铺.cfg", "cache/sub/page", "cookie/Cookies"}) {
        std::ofstream(data / file) << "x";
        std::filesystem::permissions(data / file, std::filesystem::perms(0666));
    }
    std::filesystem::permissions(data / "cache", std::filesystem::perms(0755));
    const auto dataMode = modeOf(data);
    ASSERT_EQ(prepareDataDirectory(pathToGbk(data)).status, DataDirectoryStatus::kReady);
    for (const char* folder : {"db", "cache", "cache/sub", "cookie"}) {
        EXPECT_EQ(modeOf(data / folder), 0700u) << folder;
    }
    for (const char* file : {"db/店铺.cfg", "cache/sub/page", "cookie/Cookies"}) {
        EXPECT_EQ(modeOf(data / file), 0600u) << file;
    }
    EXPECT_EQ(modeOf(data), dataMode) << "the data folder itself is the user's";
}

}  // namespace
}  // namespace veltrane
