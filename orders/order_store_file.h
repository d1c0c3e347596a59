// One span on the order store 待成团.db (layout in orders/store_format.h) that never holds the
// file's image: records are read a chunk at a time, and a replacement is written record by
// record beside the old file.
//
// open() takes the span lock (when given) and the advisory lock between processes (FileLock on
// "待成团.db.lock") and holds both until close(), finishReplacing() or destruction, so the
// program and any number of veltrane-tool runs on one data folder take turns: no span reads a
// store that another span is about to replace. Opening clears away temporary files that
// earlier, killed writes of the store left behind. A replacement reaches the disk in one atomic
// step (new sibling file, flushed, renamed over the old one, mode 0600), so a crash at any
// moment leaves the old or the new store. One object is used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/order_record.h"
#include "orders/store_format.h"

namespace veltrane {

class AtomicFileWriter;
class FileLock;

enum class OrderStoreStatus {
    kClosed,       // not open (also after a close that wrote, or had nothing to write)
    kOpen,         // open
    kRecovered,    // open; the file ended inside its record area, the whole records were
                   // kept and the next write makes a sound file
    kMissing,      // open failed: no such file
    kUnreadable,   // open or a read failed: the file could not be read
    kNotAStore,    // open failed: not a store of this layout (magic, version, schema)
    kWriteFailed,  // the write failed; the file on disk is unchanged
};

class OrderStoreFile {
  public:
    explicit OrderStoreFile(std::mutex* spanLock = nullptr);
    ~OrderStoreFile();
    OrderStoreFile(const OrderStoreFile&) = delete;
    OrderStoreFile& operator=(const OrderStoreFile&) = delete;

    // Opens the store at `path` (GBK) and checks its header. Gives true for kOpen and
    // kRecovered. Blocks while another span holds a lock.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    OrderStoreStatus status() const { return status_; }

    // The whole records the file holds: the header's count, or fewer when the file ends
    // inside its record area.
    int count() const { return count_; }
    // The file's header, its count set to count().
    std::string_view header() const { return header_; }

    // Calls `visit` for each record in store order; a view is valid during its call only.
    // Gives false (status kUnreadable, the span stays open) when the file could not be read
    // as far as its last record.
    bool forEachRecord(const std::function<void(const store_format::RecordView&)>& visit);

    // Replaces the store: startReplacing(count), then exactly `count` append() calls, then
    // finishReplacing(), which writes the file and ends the span. The new file keeps the old
    // header's other words. finishReplacing() gives false (status kWriteFailed, the old file
    // unchanged) when a step failed or another number of records came; so does a span ended
    // any other way.
    bool startReplacing(int count);
    void append(const OrderRecord& record);
    bool finishReplacing();

    void close();

  private:
    std::mutex* spanLock_;
    std::unique_lock<std::mutex> held_;
    std::unique_ptr<FileLock> fileLock_;
    int fd_ = -1;
    OrderStoreStatus status_ = OrderStoreStatus::kClosed;
    std::string path_;
    std::string header_;
    int count_ = 0;
    // While replacing: the new file, the records announced and appended, the last record's bytes.
    std::unique_ptr<AtomicFileWriter> writer_;
    int announced_ = 0;
    int appended_ = 0;
    std::string recordBytes_;
};

// Replaces the store at `path` with `records` in one span (the store must exist). False when
// it could not be opened or written; the old store is then unchanged.
bool writeOrderRecords(const std::string& path, const std::vector<OrderRecord>& records,
                       std::mutex* spanLock = nullptr);

// Writes an empty store (the template) at `path` (GBK) when no file is there, under the store's
// lock between processes; an existing file is never touched. False when it could not be made.
bool createOrderStoreIfMissing(const std::string& path);

// Every record of the store at `path` in one span; nothing when it cannot be opened or read.
std::optional<std::vector<OrderRecord>> readOrderRecords(const std::string& path,
                                                         std::mutex* spanLock = nullptr);

}  // namespace veltrane
