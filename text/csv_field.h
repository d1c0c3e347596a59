// One field of a CSV file as spreadsheet programs open it: in double quotes, a quote inside
// doubled, line breaks kept inside the quotes. A field that starts with =, +, -, @, TAB or CR
// gets a leading ' so that no spreadsheet takes it for a formula. Bytes in, bytes out (the
// callers write UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

std::string csvField(std::string_view text);

}  // namespace veltrane
