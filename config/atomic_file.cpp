/*
 * Reads whole regular files and replaces files so that the target holds its old or its new
 * content. AtomicFileWriter creates a uniquely named sibling at construction and gathers small
 * writes into pieces. At commit it writes the rest, flushes the sibling, renames it over the
 * target and flushes the folder through the configured callback. replaceFileAtomically is one
 * write plus commit on such a writer. removeStaleTemporaries deletes siblings of the same naming
 * pattern whose process is gone or that are over a minute old.
 */
#include "config/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <utility>

namespace veltrane {

namespace {

// Numbers the temporary siblings written by this process.
std::atomic<unsigned long> temporaryCounter{0};

// write() may take only part of the bytes, so the loop continues from where it stopped; an
// interrupted call is retried, and any other error gives false with some bytes perhaps already
// written.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens a new sibling file that nobody else uses; -1 when none can be created.
int createSibling(const std::filesystem::path& path, std::filesystem::path& sibling, mode_t mode) {
    // O_EXCL makes the open fail with EEXIST when the name is taken, so the loop tries the next
    // counter value; after 100 taken names, or on any other error, the result is -1.
    for (int attempt = 0; attempt < 100; ++attempt) {
        sibling = path;
        sibling +=
            "." + std::to_string(::getpid()) + "-" + std::to_string(++temporaryCounter) + ".tmp";
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The folder that holds `path`.
std::filesystem::path folderOf(const std::filesystem::path& path) {
    // A bare file name has an empty parent, and "." stands for the current folder so that the
    // folder flush still has something to open.
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

bool syncFolderEntries(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // EINVAL from fsync means the file system cannot flush folders, which counts as success; the
    // close result is still checked.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    return ::close(fd) == 0 && synced;
}

FileContent readWholeFile(const std::filesystem::path& path) {
    FileContent content;
    // Without O_NONBLOCK a pipe in the file's place would hold the open until a writer came;
    // with it the open returns at once and the file type check below refuses the pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        content.status = errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed;
        return content;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        // One byte beyond st_size lets end-of-file show as a read of 0: a 10-byte file gets an
        // 11-byte buffer, the first read fills 10 and the second asks for 1 and gets 0.
        content.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);  // room to see the end
        std::size_t filled = 0;
        while (ok) {
            if (filled == content.bytes.size()) {
                // A buffer that filled completely grows by 4096 plus half its size, for example
                // from 11 to 4112 bytes.
                content.bytes.resize(filled + 4096 + filled / 2);  // the file grew
            }
            const ssize_t got =
                ::read(fd, content.bytes.data() + filled, content.bytes.size() - filled);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // A read error turns ok false, while a read of zero bytes is end of file; both end the
            // loop.
            ok = got >= 0;
            if (got <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        content.bytes.resize(filled);
    }
    ::close(fd);
    content.status = ok ? FileReadStatus::Read : FileReadStatus::Failed;
    // A failed read returns no partial bytes.
    if (!ok) {
        content.bytes.clear();
    }
    return content;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, FileAccess access)
    : AtomicFileWriter(std::move(path), AtomicWriteOptions{.access = access}) {}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, AtomicWriteOptions options)
    : path_(std::move(path)), syncFolder_(std::move(options.syncFolder)) {
    const bool isPrivate = options.access == FileAccess::kPrivate;
    // Private siblings are created 0600, shared ones 0666; the umask reduces both.
    fd_ = createSibling(path_, sibling_, isPrivate ? 0600 : 0666);
    if (fd_ < 0) {
        return;
    }
    struct stat old {};
    // ok_ becomes true only once the sibling exists, so after a failed creation every write and
    // commit gives false.
    ok_ = true;
    // The fchmod restores 0600 whatever the umask removed. A shared file replacing an existing one
    // copies its permission bits, including the set-id and sticky bits, and with no existing file
    // the umask-reduced mode stays.
    if (isPrivate) {
        ok_ = ::fchmod(fd_, 0600) == 0;
    } else if (::stat(path_.c_str(), &old) == 0) {
        ok_ = ::fchmod(fd_, old.st_mode & 07777) == 0;
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    // An uncommitted sibling is closed and deleted; commit sets fd_ to -1, so nothing is unlinked
    // after it.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(sibling_.c_str());
    }
}

bool AtomicFileWriter::write(std::string_view bytes) {
    // Writes that keep the buffer below kPiece are only appended. For example, with 200 KB
    // gathered a 100 KB write crosses the limit, so the 200 KB and then the 100 KB go to the file
    // and the buffer empties. A failed writer skips gathering and reports false.
    if (ok_ && gathered_.size() + bytes.size() < kPiece) {
        gathered_ += bytes;
        return true;
    }
    ok_ = ok_ && writeAll(fd_, gathered_) && writeAll(fd_, bytes);
    gathered_.clear();
    return ok_;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) {
        return false;
    }
    // The sibling must be on the disk before the rename, or a crash could leave the target name on
    // incomplete data.
    bool ok = ok_ && writeAll(fd_, gathered_) && ::fsync(fd_) == 0;
    gathered_ = {};
    // The close runs even after a failed step so the descriptor is always released; fd_ = -1 keeps
    // the destructor from closing it again.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && ::rename(sibling_.c_str(), path_.c_str()) == 0;
    ok_ = false;  // committed or failed: nothing more goes to this file
    // After any failed step the sibling is deleted and the target keeps its old content.
    if (!ok) {
        ::unlink(sibling_.c_str());
        return false;
    }
    sibling_.clear();
    return syncFolder_(folderOf(path_));  // until then a crash may bring the old file back
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FileAccess access) {
    AtomicFileWriter writer(path, access);
    return writer.write(bytes) && writer.commit();
}

namespace {

// The process number of a sibling name "<file name>.<process>-<number>.tmp" of `fileName`, or
// 0 when the name is not of that pattern.
pid_t temporaryWriter(std::string_view name, std::string_view fileName) {
    // The name must be the file name, a dot, something, and ".tmp".
    if (name.size() <= fileName.size() + 1 || !name.starts_with(fileName) ||
        name[fileName.size()] != '.' || !name.ends_with(".tmp")) {
        return 0;
    }
    name = name.substr(fileName.size() + 1, name.size() - fileName.size() - 5);
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) {
        return 0;
    }
    const auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Limiting the process part to nine digits keeps stol and the pid_t conversion from
    // overflowing; empty parts were refused above.
    if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)) || dash > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

}  // namespace

int removeStaleTemporaries(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const std::string fileName = path.filename().native();
    std::error_code error;
    // A folder that cannot be listed gives 0 removals.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return 0;
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    int removed = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().native();
        const pid_t writer = temporaryWriter(name, fileName);
        if (writer <= 0 || !entry.is_regular_file(error)) {
            continue;
        }
        // Signal 0 only probes for the process, and ESRCH means there is none. Any other failure,
        // such as EPERM, counts as a live writer.
        const bool writerGone = ::kill(writer, 0) != 0 && errno == ESRCH;
        const auto written = entry.last_write_time(error);
        // A modification time that cannot be read never counts as old, so only a gone writer lets
        // such a file be removed.
        const bool old = !error && now - written > std::chrono::minutes(1);
        if ((writerGone || old) && std::filesystem::remove(entry.path(), error)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace veltrane
