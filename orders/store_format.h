// The layout of the order store 待成团.db: a fixed-record file with a 620-byte header that
// carries its own schema (seven text fields).
//
// File layout (little-endian):
//   header, 620 bytes: the template below, with the record count in the word at offset 16
//   records: count x 1716 bytes right after the header; each record is 4 bytes of the
//            engine's own (written as 0, not read) followed by the seven fields at the
//            offsets of the header's descriptors, each zero-padded to its width.
// A file that holds exactly the template is an empty store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orders/order_record.h"

namespace veltrane::store_format {

inline constexpr int kHeaderSize = 620;
inline constexpr int kRecordSize = 1716;
inline constexpr int kFieldCount = 7;
inline constexpr int kFormatVersion = 65536;

// Width and offset inside a record of field 1..7 (index 0 unused).
inline constexpr int kFieldWidth[kFieldCount + 1] = {0, 200, 200, 200, 200, 200, 200, 512};
inline constexpr int kFieldOffset[kFieldCount + 1] = {0, 4, 204, 404, 604, 804, 1004, 1204};

// The 620 bytes of a new, empty store.
std::string_view templateBytes();

// A header this engine can serve (at least kHeaderSize bytes): the checks of the format plus
// the seven text fields of the template (type, offset and width of every descriptor; the
// names are not checked).
bool acceptableHeader(std::string_view header);

std::int32_t recordCount(std::string_view header);
void setRecordCount(std::string& header, std::int32_t count);

// One record as the file holds it (kRecordSize bytes); a view, valid as long as the bytes.
class RecordView {
  public:
    explicit RecordView(const char* bytes) : bytes_(bytes) {}

    // The text of field 1..7 up to its first zero byte; empty for another number.
    std::string_view field(int fieldNumber) const;
    OrderRecord record() const;
    std::string_view bytes() const { return {bytes_, static_cast<std::size_t>(kRecordSize)}; }

  private:
    const char* bytes_;
};

// Writes field 1..7 of the record at `record`, cut to the field's width and zero-padded.
// Gives false for another number.
bool writeRecordField(char* record, int fieldNumber, std::string_view text);

// Appends `record` as the file holds it (the engine's word 0) to `bytes`.
void appendRecord(std::string& bytes, const OrderRecord& record);

}  // namespace veltrane::store_format
