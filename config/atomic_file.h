#pragma once

// Whole-file reads and crash-safe whole-file replacement.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace veltrane {

enum class FileReadStatus {
    Read,     // the bytes are the file's content
    Missing,  // no file of that name
    Failed,   // the file exists (or may exist) but could not be read
};

struct FileContent {
    FileReadStatus status = FileReadStatus::Missing;
    std::string bytes;
};

// The bytes of a regular file. Anything else in its place (a folder, a pipe, a device) is
// Failed without blocking and without a byte read; a pipe never holds the call up.
FileContent readWholeFile(const std::filesystem::path& path);

// Who may read a replaced file.
enum class FileAccess {
    kPrivate,  // the data files (store, settings, registry): mode 0600 whatever the umask
    kShared,   // files the user names (pictures): the umask's modes; an existing file keeps its
               // permission bits
};

// Flushes the entries of `folder` (a rename just made in it) to the disk. False when the folder
// cannot be opened or flushed; a file system that offers no flush of folders (fsync gives
// EINVAL) has nothing more to do and gives true.
bool syncFolderEntries(const std::filesystem::path& folder);

// How a replacement is made.
struct AtomicWriteOptions {
    FileAccess access = FileAccess::kPrivate;
    // The last step, after the rename: makes the new name last across a crash.
    std::function<bool(const std::filesystem::path& folder)> syncFolder = syncFolderEntries;
};

// Replaces the file at `path` with `bytes` so that the file holds either its old or its new
// content at every moment, also across a crash: the bytes go to a new sibling file, which is
// flushed to the disk, renamed over the old one, and the folder flushed. Gives false when any
// step fails, for example when the folder does not exist or the disk is full; before the rename
// the old file stays as it was. When only the folder's flush fails the file already holds the
// new content, but a crash may still bring the old one back, so that write is a failure too.
// Sibling names are "<file name>.<process>-<number>.tmp"; one left behind by a crash is never
// read and never reused (removeStaleTemporaries clears them away).
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           FileAccess access = FileAccess::kPrivate);

// The same replacement for content written piece by piece, so that a large file is never held
// whole in memory: the sibling is created at construction, each write() adds to it (small
// writes are gathered into pieces of about 256 KB), commit() flushes it, renames it over
// `path` and flushes the folder. Until the rename the old file stays as it was; a writer
// destroyed without a successful commit() deletes its sibling. After the first failed step
// every later call gives false; a gathered write fails at a later write() or at commit().
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::filesystem::path path, FileAccess access = FileAccess::kPrivate);
    AtomicFileWriter(std::filesystem::path path, AtomicWriteOptions options);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool write(std::string_view bytes);
    bool commit();

  private:
    static constexpr std::size_t kPiece = 256 * 1024;

    std::filesystem::path path_;
    std::filesystem::path sibling_;
    std::function<bool(const std::filesystem::path& folder)> syncFolder_;
    int fd_ = -1;
    bool ok_ = false;
    std::string gathered_;  // small writes not yet on their way to the file
};

// Deletes the siblings of `path` that replaceFileAtomically left behind in an earlier run: only
// names of its exact pattern, and only those whose writing process is gone or which are older
// than a minute (a live writer finishes in well under that). Callers hold the file's lock, so
// no live writer of this program is at work on the file meanwhile. Gives how many it deleted.
int removeStaleTemporaries(const std::filesystem::path& path);

}  // namespace veltrane
