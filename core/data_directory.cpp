#include "core/data_directory.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "text/charset.h"

namespace veltrane {

AppPaths makeAppPaths(std::string_view dataDirectory) {
    std::string directory(dataDirectory);
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) {
        directory.pop_back();
    }
    AppPaths paths;
    paths.dataDirectory = directory;
    paths.shopRegistryPath = directory + "/db/店铺.cfg";
    paths.orderStorePath = directory + "/db/待成团.db";
    paths.settingsPath = directory + "/db/设置.cfg";
    return paths;
}

namespace {

// Takes the group's and others' permission bits from a folder and, when the folder itself
// had any, from everything below it (links are left alone: they carry no permission of their
// own and may point outside). A folder that is already the owner's alone keeps everything in
// it from others, so the common start looks at one folder, not at the browser's whole cache.
void narrowToOwner(const std::filesystem::path& folder) {
    std::error_code error;
    const auto narrow = [](const std::filesystem::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
            (info.st_mode & 077) != 0) {
            ::chmod(path.c_str(), info.st_mode & 07700);
            return true;
        }
        return false;
    };
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) ||
        !narrow(folder)) {
        return;
    }
    std::filesystem::recursive_directory_iterator entries(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && entries != std::filesystem::recursive_directory_iterator();
         entries.increment(error)) {
        narrow(entries->path());
    }
}

}  // namespace

DataDirectoryOutcome prepareDataDirectory(std::string_view dataDirectory) {
    DataDirectoryOutcome outcome;
    if (dataDirectory.empty()) {
        return outcome;
    }
    AppPaths paths = makeAppPaths(dataDirectory);
    const std::filesystem::path dbFolder = gbkToPath(paths.dataDirectory + "/db");
    std::error_code error;
    if (!std::filesystem::is_directory(dbFolder, error)) {
        std::filesystem::create_directories(dbFolder.parent_path(), error);
        if (::mkdir(dbFolder.c_str(), 0700) == 0) {
            ::chmod(dbFolder.c_str(), 0700);  // whatever the umask
        }
        if (!std::filesystem::is_directory(dbFolder, error)) {
            return outcome;
        }
    }
    for (const char* folder : {"/db", "/cache", "/cookie"}) {
        narrowToOwner(gbkToPath(paths.dataDirectory + folder));
    }
    outcome.status = DataDirectoryStatus::kReady;
    outcome.paths = std::move(paths);
    return outcome;
}

TimedMessage dataFolderFailedMessage() {
    TimedMessage message;
    message.text = "初始化失败!数据库目录创建失败!";
    message.title = "初始化失败";
    message.style = kStyleOk;
    message.owner = MessageOwner::kMainWindow;
    return message;
}

}  // namespace veltrane
