#include "orders/order_store.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "config/atomic_file.h"
#include "config/file_lock.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using Template = std::array<char, OrderStore::kHeaderSize>;

constexpr void put(Template& bytes, std::size_t at, std::initializer_list<unsigned char> values) {
    for (unsigned char value : values) {
        bytes[at++] = static_cast<char>(value);
    }
}

// Field descriptor i (0-based): 72 bytes from offset 116 + 72 * i.
constexpr void putDescriptor(Template& bytes, int i, std::initializer_list<unsigned char> name,
                             std::initializer_list<unsigned char> offset,
                             std::initializer_list<unsigned char> width) {
    const std::size_t at = 116 + 72 * static_cast<std::size_t>(i);
    put(bytes, at, name);                // +0  name, GBK, zero-padded to 20 bytes
    put(bytes, at + 20, {10, 0, 0, 0});  // +20 type 10: text
    put(bytes, at + 24, offset);         // +24 offset of the field inside the record
    put(bytes, at + 28, width);          // +28 width in bytes; +32..+71 zero
}

constexpr Template makeTemplate() {
    Template bytes{};
    put(bytes, 0, {'W', 'E', 'D', 'B'});                              // magic
    put(bytes, 4, {0x00, 0x00, 0x01, 0x00});                          // version 65536
    put(bytes, 8, {0x10, 0x27, 0x93, 0x14, 0x76, 0x5E, 0xE5, 0x40});  // 43763.69001157407 days
                                                                      // = 2019-10-25 16:33:37
    put(bytes, 16, {0x00, 0x00, 0x00, 0x00});                         // record count 0
    put(bytes, 20, {0x72, 0x01, 0x00, 0x00});                         // engine word 370
    put(bytes, 24, {0xB4, 0x06, 0x00, 0x00});                         // record length 1716
    // 28..111: reserved, zero
    put(bytes, 112, {0x07, 0x00, 0x00, 0x00});  // seven fields
    putDescriptor(bytes, 0, {0xB5, 0xEA, 0xC3, 0xFB}, {0x04, 0x00, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 店名 at 4, 200
    putDescriptor(bytes, 1, {0xB6, 0xA9, 0xB5, 0xA5}, {0xCC, 0x00, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 订单 at 204, 200
    putDescriptor(bytes, 2, {0xCC, 0xD7, 0xB2, 0xCD}, {0x94, 0x01, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 套餐 at 404, 200
    putDescriptor(bytes, 3, {0xC9, 0xCC, 0xC6, 0xB7}, {0x5C, 0x02, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 商品 at 604, 200
    putDescriptor(bytes, 4, {0xCD, 0xC5, 0xBA, 0xC5}, {0x24, 0x03, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 团号 at 804, 200
    putDescriptor(bytes, 5, {0xCA, 0xB1, 0xBC, 0xE4}, {0xEC, 0x03, 0x00, 0x00},
                  {0xC8, 0x00, 0x00, 0x00});  // 时间 at 1004, 200
    putDescriptor(bytes, 6, {0xB5, 0xD8, 0xD6, 0xB7}, {0xB4, 0x04, 0x00, 0x00},
                  {0x00, 0x02, 0x00, 0x00});  // 地址 at 1204, 512
    return bytes;
}

constexpr Template kTemplate = makeTemplate();

constexpr std::size_t kCountOffset = 16;
constexpr std::size_t kFirstDescriptor = 116;
constexpr std::size_t kDescriptorSize = 72;

// Offset of field n (1..7) inside a record.
constexpr int kFieldOffset[OrderStore::kFieldCount + 1] = {0, 4, 204, 404, 604, 804, 1004, 1204};

std::int32_t readWord(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return static_cast<std::int32_t>(value);
}

void writeWord(std::string& bytes, std::size_t at, std::int32_t word) {
    const auto value = static_cast<std::uint32_t>(word);
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

bool validFieldNumber(int number) {
    return number >= 1 && number <= OrderStore::kFieldCount;
}

// A header this engine can serve: the checks of the format plus the seven text fields of
// the template (type, offset and width of every descriptor; the names are not checked).
bool acceptableHeader(std::string_view header) {
    const std::string_view expected(kTemplate.data(), kTemplate.size());
    if (header.substr(0, 4) != "WEDB" || readWord(header, 4) > OrderStore::kFormatVersion ||
        readWord(header, 16) < 0 || readWord(header, 20) < 1 ||
        readWord(header, 24) != OrderStore::kRecordSize ||
        readWord(header, 112) != OrderStore::kFieldCount) {
        return false;
    }
    for (int i = 0; i < OrderStore::kFieldCount; ++i) {
        const std::size_t at = kFirstDescriptor + kDescriptorSize * i + 20;
        if (header.substr(at, 12) != expected.substr(at, 12)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view OrderStore::templateBytes() {
    return {kTemplate.data(), kTemplate.size()};
}

OrderStore::OrderStore(std::mutex* spanLock) : spanLock_(spanLock) {}

OrderStore::~OrderStore() {
    release();
}

bool OrderStore::open(const std::string& path) {
    release();
    if (spanLock_ != nullptr) {
        held_ = std::unique_lock<std::mutex>(*spanLock_);
    }
    const std::filesystem::path file = gbkToPath(path);
    fileLock_ = std::make_unique<FileLock>(file);
    removeStaleTemporaries(file);
    FileContent content = readWholeFile(file);
    if (content.status != FileReadStatus::Read) {
        status_ = content.status == FileReadStatus::Missing ? OrderStoreStatus::kMissing
                                                            : OrderStoreStatus::kUnreadable;
        release();
        return false;
    }
    std::string& bytes = content.bytes;
    if (bytes.size() < static_cast<std::size_t>(kHeaderSize) || !acceptableHeader(bytes)) {
        status_ = OrderStoreStatus::kNotAStore;
        release();
        return false;
    }
    const std::size_t stated = static_cast<std::size_t>(readWord(bytes, kCountOffset));
    const std::size_t present = (bytes.size() - kHeaderSize) / kRecordSize;
    status_ = OrderStoreStatus::kOpen;
    changed_ = false;
    if (present < stated) {
        status_ = OrderStoreStatus::kRecovered;
        changed_ = true;
    }
    const std::size_t kept = std::min(stated, present);
    bytes.resize(kHeaderSize + kept * kRecordSize);
    count_ = static_cast<int>(kept);
    writeWord(bytes, kCountOffset, count_);
    data_ = std::move(bytes);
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
    if (!open_ || index < 0 || index >= count_ || !validFieldNumber(fieldNumber)) {
        return {};
    }
    const char* start = recordAt(index) + kFieldOffset[fieldNumber];
    const std::size_t width = kFieldWidth[fieldNumber];
    const void* zero = std::memchr(start, 0, width);
    return {start, zero != nullptr ? static_cast<const char*>(zero) - start : width};
}

OrderRecord OrderStore::record(int index) const {
    OrderRecord record;
    for (int number = 1; number <= kFieldCount; ++number) {
        *record.field(number) = std::string(field(index, number));
    }
    return record;
}

void OrderStore::append(const OrderRecord& record) {
    appendBlank();
    for (int number = 1; number <= kFieldCount; ++number) {
        writeField(number, record.field(number));
    }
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
    if (!open_) {
        return;
    }
    data_.append(kRecordSize, '\0');
    current_ = count_++;
    writeWord(data_, kCountOffset, count_);
    changed_ = true;
}

bool OrderStore::writeField(int fieldNumber, std::string_view text) {
    if (!open_ || current_ < 0 || current_ >= count_ || !validFieldNumber(fieldNumber)) {
        return false;
    }
    char* start = recordAt(current_) + kFieldOffset[fieldNumber];
    const std::size_t width = kFieldWidth[fieldNumber];
    const std::size_t length = std::min(text.size(), width);
    std::memcpy(start, text.data(), length);
    std::memset(start + length, 0, width - length);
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
    writeWord(data_, kCountOffset, 0);
    changed_ = true;
}

void OrderStore::reserve(int records) {
    if (open_ && records > count_) {
        data_.reserve(kHeaderSize + static_cast<std::size_t>(records) * kRecordSize);
    }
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
    fileLock_.reset();
    if (held_.owns_lock()) {
        held_.unlock();
    }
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
