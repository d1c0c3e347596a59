// The order store 待成团.db (layout in orders/store_format.h) held whole in memory, for random
// access by record and by cursor. Work that passes over every record once (the update, the
// order list) uses OrderStoreFile instead, which never holds the whole image.
//
// Use: open, work, close, all within one operation of a caller. The whole file is read at
// open; changes stay in memory and reach the disk at close, in one atomic replacement (new
// sibling file, flushed, renamed over the old one), so a crash at any moment leaves the
// old or the new store. A store that is destroyed or reopened without close() drops its
// changes. One OrderStore object is used by one thread at a time. From open to close the store
// holds the locks of its OrderStoreFile span (see there). The file is written with mode 0600.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "orders/order_record.h"
#include "orders/order_store_file.h"

namespace veltrane {

class OrderStore {
  public:
    static constexpr int kHeaderSize = store_format::kHeaderSize;
    static constexpr int kRecordSize = store_format::kRecordSize;
    static constexpr int kFieldCount = store_format::kFieldCount;
    static constexpr int kFormatVersion = store_format::kFormatVersion;

    // Field widths in bytes, by field number 1..7 (index 0 unused).
    static constexpr const int (&kFieldWidth)[kFieldCount + 1] = store_format::kFieldWidth;

    // The 620 bytes written as a new, empty store.
    static std::string_view templateBytes() { return store_format::templateBytes(); }

    // spanLock, when given, is held from open() to close() (or destruction), so the
    // open...close spans of different threads never overlap (AppContext::locks.orderStore).
    explicit OrderStore(std::mutex* spanLock = nullptr);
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

    // Writes the changes (if any) atomically and closes. Gives false when the write failed
    // (status kWriteFailed, the old file stays) or the store was not open.
    bool close();

  private:
    char* recordAt(int index);
    const char* recordAt(int index) const;
    void release();

    OrderStoreFile file_;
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
