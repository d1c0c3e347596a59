// The forms `veltrane-tool orders` writes its rows in. A row is the seven fields of an order
// record, its share link and its time left (剩余时间), GBK as stored; every form writes UTF-8.
//   csv:  a UTF-8 byte-order mark, then a header line and one line per order, every field in
//         double quotes (a quote doubled), CRLF after each record, line breaks inside a field
//         kept inside its quotes: the form spreadsheet programs open as it is. A field that
//         starts with =, +, -, @, TAB or CR gets a leading ' so that no spreadsheet takes it
//         for a formula.
//   json: one JSON object per line with the fields shop, order, variant, goods, group, time,
//         receiver, link and time_left; invalid GBK bytes as U+FFFD.
// Every form follows one rule for control characters, C0 and C1 alike, so that none reaches a
// terminal raw: tsv writes them as \xNN or \u00NN (terminalField), csv the same apart from the
// line breaks and tabs inside its quotes (csvText), json as \u00NN (jsonString).
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "text/csv_field.h"

namespace veltrane::tool {

inline constexpr int kOrderColumnCount = 9;  // the seven fields, the share link, the time left
using OrderColumns = std::array<std::string, kOrderColumnCount>;

// The column titles of the tsv and csv header line (GBK): 店名 ... 地址 分享链接 剩余时间.
const OrderColumns& orderColumnTitles();

void writeCsvStart(std::ostream& out);  // the byte-order mark and the header line
void writeCsvRow(const OrderColumns& gbkColumns, std::ostream& out);
void writeJsonRow(const OrderColumns& gbkColumns, std::ostream& out);

// One text as a JSON string, with its quotes (UTF-8 in, UTF-8 out).
std::string jsonString(const std::string& utf8);
// One text as a CSV field (text/csv_field.h), its control characters escaped (UTF-8).
std::string csvText(const std::string& utf8);

}  // namespace veltrane::tool
