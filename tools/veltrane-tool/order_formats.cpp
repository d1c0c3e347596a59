/*
 * Turns rows of nine GBK columns into UTF-8 csv or json lines. Each column is converted with
 * gbkToUtf8 and then escaped for its form, by csvText (escapeControls, then csvField) or by
 * jsonString. csv output begins with writeCsvStart before any writeCsvRow.
 */
#include "order_formats.h"

#include <cstdio>

#include "terminal_text.h"
#include "text/charset.h"

namespace veltrane::tool {

namespace {

// The keys are in column order, so kJsonNames[i] names gbkColumns[i].
constexpr std::array<const char*, kOrderColumnCount> kJsonNames{
    "shop", "order", "variant", "goods", "group", "time", "receiver", "link", "time_left"};

}  // namespace

const OrderColumns& orderColumnTitles() {
    static const OrderColumns titles{"店名", "订单", "套餐",     "商品",    "团号",
                                     "时间", "地址", "分享链接", "剩余时间"};
    return titles;
}

std::string jsonString(const std::string& utf8) {
    std::string text = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // A C1 control (U+0080..U+009F), which a terminal may take for a command.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(utf8[i + 1]));
            text += escaped;
            ++i;
            continue;
        }
        switch (c) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    text += escaped;
                } else {
                    text += c;
                }
        }
    }
    text += '"';
    return text;
}

std::string csvText(const std::string& utf8) {
    return csvField(escapeControls(utf8, true));
}

void writeCsvStart(std::ostream& out) {
    // The UTF-8 byte-order mark, the bytes EF BB BF.
    out << "\xEF\xBB\xBF";
    for (int i = 0; i < kOrderColumnCount; ++i) {
        // The titles are stored as GBK, so each one is converted before quoting.
        out << (i > 0 ? "," : "") << csvField(gbkToUtf8(orderColumnTitles()[i]));
    }
    out << "\r\n";
}

void writeCsvRow(const OrderColumns& gbkColumns, std::ostream& out) {
    for (int i = 0; i < kOrderColumnCount; ++i) {
        // Every field is quoted by csvField after its controls are escaped, and the record ends in
        // CRLF.
        out << (i > 0 ? "," : "") << csvText(gbkToUtf8(gbkColumns[i]));
    }
    out << "\r\n";
}

void writeJsonRow(const OrderColumns& gbkColumns, std::ostream& out) {
    out << "{";
    for (int i = 0; i < kOrderColumnCount; ++i) {
        out << (i > 0 ? "," : "") << "\"" << kJsonNames[i]
            << "\":" << jsonString(gbkToUtf8(gbkColumns[i]));
    }
    out << "}\n";
}

}  // namespace veltrane::tool
