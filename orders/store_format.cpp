/*
 * Builds the header template of an empty store at compile time, and reads and writes the
 * little-endian words and fixed-width text fields of headers and records. acceptableHeader
 * compares a file's header with that template, and recordCount and setRecordCount handle its count
 * word. RecordView, writeRecordField and appendRecord move the seven fields between record bytes
 * and OrderRecord through kFieldOffset and kFieldWidth.
 */
#include "orders/store_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace veltrane::store_format {
namespace {

using Template = std::array<char, kHeaderSize>;

// Writes the values one after another from at; the caller keeps at plus the list length within the
// 620-byte template.
constexpr void put(Template& bytes, std::size_t at, std::initializer_list<unsigned char> values) {
    for (unsigned char value : values) {
        bytes[at++] = static_cast<char>(value);
    }
}

// Field descriptor i (0-based): 72 bytes from offset 116 + 72 * i.
constexpr void putDescriptor(Template& bytes, int i, std::initializer_list<unsigned char> name,
                             std::initializer_list<unsigned char> offset,
                             std::initializer_list<unsigned char> width) {
    // Descriptor 6 starts at 116 + 432 = 548 and ends at 620, so the seven descriptors end exactly
    // at kHeaderSize.
    const std::size_t at = 116 + 72 * static_cast<std::size_t>(i);
    put(bytes, at, name);                // +0  name, GBK, zero-padded to 20 bytes
    put(bytes, at + 20, {10, 0, 0, 0});  // +20 type 10: text
    put(bytes, at + 24, offset);         // +24 offset of the field inside the record
    put(bytes, at + 28, width);          // +28 width in bytes; +32..+71 zero
}

constexpr Template makeTemplate() {
    // Value-initialized, so every byte no put touches, including the reserved span and the
    // descriptor tails, is zero.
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

std::int32_t readWord(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Assembles four bytes from at as a little-endian word, taking the highest byte first: bytes
    // 01 02 00 00 give 0x0201 = 513. The caller keeps at + 4 within bytes.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return static_cast<std::int32_t>(value);
}

bool validFieldNumber(int number) {
    return number >= 1 && number <= kFieldCount;
}

}  // namespace

std::string_view templateBytes() {
    return {kTemplate.data(), kTemplate.size()};
}

bool acceptableHeader(std::string_view header) {
    const std::string_view expected = templateBytes();
    // The size check comes first, so every later read stays inside header. The version may be
    // lower than kFormatVersion and the count must not be negative; the record length and field
    // count must match exactly.
    if (header.size() < expected.size() || header.substr(0, 4) != "WEDB" ||
        readWord(header, 4) > kFormatVersion || readWord(header, 16) < 0 ||
        readWord(header, 20) < 1 || readWord(header, 24) != kRecordSize ||
        readWord(header, 112) != kFieldCount) {
        return false;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        // Compares the 12 bytes from +20 of each descriptor (type, offset and width) with the
        // template; the 20-byte name before them is skipped.
        const std::size_t at = kFirstDescriptor + kDescriptorSize * i + 20;
        if (header.substr(at, 12) != expected.substr(at, 12)) {
            return false;
        }
    }
    return true;
}

std::int32_t recordCount(std::string_view header) {
    return readWord(header, kCountOffset);
}

void setRecordCount(std::string& header, std::int32_t count) {
    // Written low byte first, mirroring readWord; the header must hold at least 20 bytes.
    const auto value = static_cast<std::uint32_t>(count);
    for (int i = 0; i < 4; ++i) {
        header[kCountOffset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string_view RecordView::field(int fieldNumber) const {
    if (!validFieldNumber(fieldNumber)) {
        return {};
    }
    const char* start = bytes_ + kFieldOffset[fieldNumber];
    const std::size_t width = kFieldWidth[fieldNumber];
    // A field filled to its full width has no zero byte, so the whole width is its text: a
    // 200-byte name in field 1 reads back as all 200 bytes.
    const void* zero = std::memchr(start, 0, width);
    return {start, zero != nullptr
                       ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
                       : width};
}

OrderRecord RecordView::record() const {
    OrderRecord record;
    for (int number = 1; number <= kFieldCount; ++number) {
        *record.field(number) = std::string(field(number));
    }
    return record;
}

bool writeRecordField(char* record, int fieldNumber, std::string_view text) {
    if (!validFieldNumber(fieldNumber)) {
        return false;
    }
    char* start = record + kFieldOffset[fieldNumber];
    const std::size_t width = kFieldWidth[fieldNumber];
    // Longer text is cut at the width and shorter text is zero-padded, so a 250-byte text in field
    // 1 keeps its first 200 bytes and gets no terminator.
    const std::size_t length = std::min(text.size(), width);
    std::memcpy(start, text.data(), length);
    std::memset(start + length, 0, width - length);
    return true;
}

void appendRecord(std::string& bytes, const OrderRecord& record) {
    const std::size_t at = bytes.size();
    // The record starts as zeros, which leaves its leading four engine bytes 0 before each field
    // is written at its offset.
    bytes.append(kRecordSize, '\0');
    for (int number = 1; number <= kFieldCount; ++number) {
        writeRecordField(bytes.data() + at, number, record.field(number));
    }
}

}  // namespace veltrane::store_format
