#include "orders/order_store.h"

#include <filesystem>
#include <system_error>

#include "config/atomic_file.h"
#include "config/file_lock.h"
#include "text/charset.h"

namespace veltrane {

OrderStore::OrderStore(std::mutex* spanLock) : file_(spanLock) {}

bool OrderStore::open(const std::string& path) {
    release();
    if (!file_.open(path)) {
        status_ = file_.status();
        return false;
    }
    data_.reserve(kHeaderSize + static_cast<std::size_t>(file_.count()) * kRecordSize);
    data_ = file_.header();
    const bool read = file_.forEachRecord(
        [this](const store_format::RecordView& record) { data_.append(record.bytes()); });
    if (!read) {
        release();
        status_ = OrderStoreStatus::kUnreadable;
        return false;
    }
    status_ = file_.status();
    changed_ = status_ == OrderStoreStatus::kRecovered;  // the next close writes a sound file
    count_ = file_.count();
    path_ = path;
    current_ = 0;
    open_ = true;
    return true;
}

int OrderStore::count() const {
    return open_ ? count_ : 0;
}

const char* OrderStore::recordAt(int index) const {
    return data_.data() + kHeaderSize + static_cast<std::size_t>(index) * kRecordSize;
}

char* OrderStore::recordAt(int index) {
    return data_.data() + kHeaderSize + static_cast<std::size_t>(index) * kRecordSize;
}

std::string_view OrderStore::field(int index, int fieldNumber) const {
    if (!open_ || index < 0 || index >= count_) {
        return {};
    }
    return store_format::RecordView(recordAt(index)).field(fieldNumber);
}

OrderRecord OrderStore::record(int index) const {
    if (!open_ || index < 0 || index >= count_) {
        return {};
    }
    return store_format::RecordView(recordAt(index)).record();
}

void OrderStore::append(const OrderRecord& record) {
    if (!open_) {
        return;
    }
    store_format::appendRecord(data_, record);
    current_ = count_++;
    store_format::setRecordCount(data_, count_);
    changed_ = true;
}

void OrderStore::first() {
    current_ = 0;
}

void OrderStore::skip() {
    if (current_ < count_) {
        ++current_;
    }
}

std::string OrderStore::readField(int fieldNumber) const {
    return std::string(field(current_, fieldNumber));
}

void OrderStore::appendBlank() {
    append(OrderRecord{});
}

bool OrderStore::writeField(int fieldNumber, std::string_view text) {
    if (!open_ || current_ < 0 || current_ >= count_ ||
        !store_format::writeRecordField(recordAt(current_), fieldNumber, text)) {
        return false;
    }
    changed_ = true;
    return true;
}

void OrderStore::clear() {
    if (!open_ || count_ == 0) {
        return;
    }
    data_.resize(kHeaderSize);
    count_ = 0;
    current_ = 0;
    store_format::setRecordCount(data_, 0);
    changed_ = true;
}

bool OrderStore::close() {
    if (!open_) {
        return false;
    }
    bool written = true;
    if (changed_) {
        written = replaceFileAtomically(gbkToPath(path_), data_);
    }
    release();
    status_ = written ? OrderStoreStatus::kClosed : OrderStoreStatus::kWriteFailed;
    return written;
}

void OrderStore::release() {
    open_ = false;
    changed_ = false;
    count_ = 0;
    current_ = 0;
    data_.clear();
    data_.shrink_to_fit();
    path_.clear();
    file_.close();
}

bool createOrderStoreIfMissing(const std::string& path) {
    const std::filesystem::path file = gbkToPath(path);
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        return true;
    }
    const FileLock lock(file);
    if (std::filesystem::exists(file, error)) {
        return true;  // another process made it meanwhile
    }
    return replaceFileAtomically(file, OrderStore::templateBytes());
}

}  // namespace veltrane
