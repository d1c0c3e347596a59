#include "orders/order_store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "config/atomic_file.h"
#include "config/file_lock.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using store_format::kHeaderSize;
using store_format::kRecordSize;

// Records read at a time: about 440 KB.
constexpr int kChunkRecords = 256;

// Reads `size` bytes at `offset`; false on an error or an early end of the file.
bool readExactly(int fd, char* into, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

}  // namespace

OrderStoreFile::OrderStoreFile(std::mutex* spanLock) : spanLock_(spanLock) {}

OrderStoreFile::~OrderStoreFile() {
    close();
}

bool OrderStoreFile::open(const std::string& path) {
    close();
    if (spanLock_ != nullptr) {
        held_ = std::unique_lock<std::mutex>(*spanLock_);
    }
    const std::filesystem::path file = gbkToPath(path);
    fileLock_ = std::make_unique<FileLock>(file);
    if (fileLock_->stopped()) {
        close();
        status_ = OrderStoreStatus::kUnreadable;  // another process is inside the store
        return false;
    }
    removeStaleTemporaries(file);
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe: refused below
    if (fd_ < 0) {
        const OrderStoreStatus status =
            errno == ENOENT ? OrderStoreStatus::kMissing : OrderStoreStatus::kUnreadable;
        close();
        status_ = status;
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        status_ = OrderStoreStatus::kUnreadable;
        return false;
    }
    header_.assign(kHeaderSize, '\0');
    const bool whole = info.st_size >= kHeaderSize;
    if (whole && !readExactly(fd_, header_.data(), header_.size(), 0)) {
        close();
        status_ = OrderStoreStatus::kUnreadable;
        return false;
    }
    if (!whole || !store_format::acceptableHeader(header_)) {
        close();
        status_ = OrderStoreStatus::kNotAStore;
        return false;
    }
    const auto stated = static_cast<std::size_t>(store_format::recordCount(header_));
    const std::size_t present = static_cast<std::size_t>(info.st_size - kHeaderSize) / kRecordSize;
    count_ = static_cast<int>(std::min(stated, present));
    store_format::setRecordCount(header_, count_);
    status_ = present < stated ? OrderStoreStatus::kRecovered : OrderStoreStatus::kOpen;
    path_ = path;
    return true;
}

bool OrderStoreFile::forEachRecord(
    const std::function<void(const store_format::RecordView&)>& visit) {
    if (!isOpen()) {
        return false;
    }
    std::string chunk(static_cast<std::size_t>(std::min(count_, kChunkRecords)) * kRecordSize,
                      '\0');
    for (int first = 0; first < count_; first += kChunkRecords) {
        const int records = std::min(kChunkRecords, count_ - first);
        const off_t at = kHeaderSize + static_cast<off_t>(first) * kRecordSize;
        if (!readExactly(fd_, chunk.data(), static_cast<std::size_t>(records) * kRecordSize, at)) {
            status_ = OrderStoreStatus::kUnreadable;
            return false;
        }
        for (int i = 0; i < records; ++i) {
            visit(
                store_format::RecordView(chunk.data() + static_cast<std::size_t>(i) * kRecordSize));
        }
    }
    return true;
}

bool OrderStoreFile::startReplacing(int count) {
    if (!isOpen() || writer_ || count < 0) {
        return false;
    }
    writer_ = std::make_unique<AtomicFileWriter>(gbkToPath(path_));
    announced_ = count;
    appended_ = 0;
    std::string header = header_;
    store_format::setRecordCount(header, count);
    return writer_->write(header);
}

void OrderStoreFile::append(const OrderRecord& record) {
    if (!writer_) {
        return;
    }
    ++appended_;
    recordBytes_.clear();
    store_format::appendRecord(recordBytes_, record);
    writer_->write(recordBytes_);
}

bool OrderStoreFile::finishReplacing() {
    if (!writer_) {
        return false;
    }
    const bool written = appended_ == announced_ && writer_->commit();
    close();
    status_ = written ? OrderStoreStatus::kClosed : OrderStoreStatus::kWriteFailed;
    return written;
}

void OrderStoreFile::close() {
    writer_.reset();  // an unfinished replacement leaves the old file
    recordBytes_ = {};
    announced_ = 0;
    appended_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    status_ = OrderStoreStatus::kClosed;
    count_ = 0;
    header_.clear();
    path_.clear();
    fileLock_.reset();
    if (held_.owns_lock()) {
        held_.unlock();
    }
}

std::optional<std::vector<OrderRecord>> readOrderRecords(const std::string& path,
                                                         std::mutex* spanLock) {
    OrderStoreFile store(spanLock);
    if (!store.open(path)) {
        return std::nullopt;
    }
    std::vector<OrderRecord> records;
    records.reserve(static_cast<std::size_t>(store.count()));
    const bool read = store.forEachRecord(
        [&records](const store_format::RecordView& record) { records.push_back(record.record()); });
    if (!read) {
        return std::nullopt;
    }
    return records;
}

bool writeOrderRecords(const std::string& path, const std::vector<OrderRecord>& records,
                       std::mutex* spanLock) {
    OrderStoreFile store(spanLock);
    if (!store.open(path) || !store.startReplacing(static_cast<int>(records.size()))) {
        return false;
    }
    for (const OrderRecord& record : records) {
        store.append(record);
    }
    return store.finishReplacing();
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
    return replaceFileAtomically(file, store_format::templateBytes());
}

}  // namespace veltrane
