/*
 * Places the journal file under the data directory, creates it owner-only or strips group and
 * other bits before SQLite opens it, and renames a damaged file with its WAL to a side name so a
 * new file can start. Paths arrive as GBK and the side name goes back as GBK.
 */
#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "text/charset.h"

namespace veltrane {

std::string orderJournalPath(const AppPaths& paths) {
    return paths.dataDirectory + "/db/" + std::string(kJournalFileName);
}

bool preparePrivateFile(const std::string& gbkPath) {
    const std::filesystem::path path = gbkToPath(gbkPath);
    // O_NOFOLLOW makes open fail on a symlink, so the mode change below acts on the file at this
    // path; a new file gets 0600, still narrowed by the umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // The mask 07700 keeps the owner and special bits and clears the rest; if fstat fails, the
    // mode is left alone and the call still succeeds.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 07700);
    }
    ::close(fd);
    return true;
}

namespace {

std::string asideSuffix(std::int64_t now) {
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, ".corrupt-%Y%m%d-%H%M", &local);
    return text;
}

}  // namespace

std::optional<std::string> moveAsideDamaged(const std::string& gbkPath, std::int64_t now) {
    const std::filesystem::path path = gbkToPath(gbkPath);
    const std::string base = path.filename().string() + asideSuffix(now);
    std::error_code error;
    std::filesystem::path aside = path.parent_path() / base;
    // symlink_status counts a dangling link as a taken name; the first clash tries "<base>-2",
    // then "-3".
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = path.parent_path() / (base + "-" + std::to_string(n));
    }
    std::filesystem::rename(path, aside, error);
    if (error) {
        return std::nullopt;
    }
    // The WAL goes with its file (it may hold the last changes); its index is rebuilt.
    const std::filesystem::path wal = path.string() + "-wal";
    if (std::filesystem::exists(wal, error)) {
        std::filesystem::rename(wal, aside.string() + "-wal", error);
        // When the WAL cannot be renamed it is deleted instead; only when that also fails is the
        // move reported as failed.
        if (error && !std::filesystem::remove(wal, error)) {
            return std::nullopt;  // a new file must not start with the old WAL
        }
    }
    std::filesystem::remove(path.string() + "-shm", error);
    return pathToGbk(aside.filename());
}

}  // namespace veltrane
