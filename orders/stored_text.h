// A text as the order store keeps it: cut to its field's width and at its first zero byte, so
// that a name can be matched with the names of stored records.
#pragma once

#include <string>
#include <string_view>

#include "orders/store_format.h"

namespace veltrane {

inline std::string storedFieldText(int fieldNumber, std::string_view text) {
    const bool known = fieldNumber >= 1 && fieldNumber <= store_format::kFieldCount;
    std::string_view kept = text.substr(0, known ? store_format::kFieldWidth[fieldNumber] : 0);
    return std::string(kept.substr(0, kept.find('\0')));
}

}  // namespace veltrane
