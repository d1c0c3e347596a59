#include "order_formats.h"

#include <cstdio>

#include "text/charset.h"

namespace veltrane::tool {

namespace {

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
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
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

void writeCsvStart(std::ostream& out) {
    out << "\xEF\xBB\xBF";
    for (int i = 0; i < kOrderColumnCount; ++i) {
        out << (i > 0 ? "," : "") << csvField(gbkToUtf8(orderColumnTitles()[i]));
    }
    out << "\r\n";
}

void writeCsvRow(const OrderColumns& gbkColumns, std::ostream& out) {
    for (int i = 0; i < kOrderColumnCount; ++i) {
        out << (i > 0 ? "," : "") << csvField(gbkToUtf8(gbkColumns[i]));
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
