// The order store 待成团.db: a fixed-record file with a 620-byte header that carries its own
// schema (seven text fields).
//
// File layout (little-endian):
//   header, 620 bytes: the template below, with the record count in the word at offset 16
//   records: count x 1716 bytes right after the header; each record is 4 bytes of the
//            engine's own (written as 0, not read) followed by the seven fields at the
//            offsets of the header's descriptors, each zero-padded to its width.
// A file that holds exactly the template is an empty store.
//
// Use: open, work, close, all within one operation of a caller. The whole file is read at
// open; changes stay in memory and reach the disk at close, in one atomic replacement (new
// sibling file, flushed, renamed over the old one), so a crash at any moment leaves the
// old or the new store. A store that is destroyed or reopened without close() drops its
// changes. One OrderStore object is used by one thread at a time.
//
// From open to close the store also holds an advisory lock between processes (FileLock on
// "待成团.db.lock"), so the program and any number of veltrane-tool runs on one data folder take
// turns: no span reads a store that another span is about to replace. Opening clears away
// temporary files that earlier, killed writes of the store left behind. The file is written
// with mode 0600.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "orders/order_record.h"

namespace veltrane {

class FileLock;

enum class OrderStoreStatus {
    kClosed,       // not open (also after a close that wrote, or had nothing to write)
    kOpen,         // open
    kRecovered,    // open; the file ended inside its record area, the whole records were
                   // kept and the next close writes a sound file
    kMissing,      // open failed: no such file
    kUnreadable,   // open failed: the file could not be read
    kNotAStore,    // open failed: not a store of this layout (magic, version, schema)
    kWriteFailed,  // close could not write; the file on disk is unchanged
};

class OrderStore {
  public:
    static constexpr int kHeaderSize = 620;
    static constexpr int kRecordSize = 1716;
    static constexpr int kFieldCount = 7;
    static constexpr int kFormatVersion = 65536;

    // Field widths in bytes, by field number 1..7 (index 0 unused).
    static constexpr int kFieldWidth[kFieldCount + 1] = {0, 200, 200, 200, 200, 200, 200, 512};

    // The 620 bytes written as a new, empty store.
    static std::string_view templateBytes();

    // spanLock, when given, is held from open() to close() (or destruction), so the
    // open...close spans of different threads never overlap (AppContext::locks.orderStore).
    explicit OrderStore(std::mutex* spanLock = nullptr);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    // Opens the store at `path` (GBK). Gives true for kOpen and kRecovered. Blocks while
    // another span holds the lock.
    bool open(const std::string& path);
    bool isOpen() const { return open_; }
    OrderStoreStatus status() const { return status_; }

    int count() const;

    // Direct access by record index 0..count-1. field() is a view into the store, valid
    // until the next change, close or open: the text up to the field's first zero byte.
    std::string_view field(int index, int fieldNumber) const;
    OrderRecord record(int index) const;
    void append(const OrderRecord& record);

    // Cursor access, as the classic record-file operations.
    void first();                                  // current = record 0
    void skip();                                   // current = next record
    std::string readField(int fieldNumber) const;  // empty past the end
    void appendBlank();                            // append an empty record, make it current
    bool writeField(int fieldNumber, std::string_view text);  // current record

    // Deletes every record; header and schema stay.
    void clear();

    // Makes room for `records` records in all, so that appending up to that many grows the
    // store's memory once instead of step by step.
    void reserve(int records);

    // Writes the changes (if any) atomically and closes. Gives false when the write failed
    // (status kWriteFailed, the old file stays) or the store was not open.
    bool close();

  private:
    char* recordAt(int index);
    const char* recordAt(int index) const;
    void release();

    std::mutex* spanLock_;
    std::unique_lock<std::mutex> held_;
    std::unique_ptr<FileLock> fileLock_;
    bool open_ = false;
    bool changed_ = false;
    OrderStoreStatus status_ = OrderStoreStatus::kClosed;
    std::string path_;
    std::string data_;  // header followed by the records, as the file holds them
    int count_ = 0;
    int current_ = 0;
};

// Writes the template as the whole file when no file exists at `path` (start-up), under the
// store's lock between processes. An existing file is never touched. Gives true when the file
// exists afterwards.
bool createOrderStoreIfMissing(const std::string& path);

}  // namespace veltrane
