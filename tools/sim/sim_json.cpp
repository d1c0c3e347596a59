/*
 * Builds the simulated back office's JSON answer bodies by plain string concatenation. Each
 * success answer starts with kOkHead, appends a result object, and ends with a brace that closes
 * the outer object. Text values pass through quoted and jsonEscape and numbers through
 * std::to_string, so member order and spacing are fixed by these literals. garbageBody builds a
 * body that is not JSON, and orderSnFromBody reads a request body without a full parser.
 */
#include "tools/sim/sim_json.h"

#include <cstdio>

#include "tools/sim/sim_data.h"

namespace veltrane::sim {
namespace {

// Opens the outer object and ends right after "result":, so every caller must append a value and
// then one extra '}'.
constexpr const char* kOkHead = R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":)";

std::string quoted(const std::string& text) {
    return "\"" + jsonEscape(text) + "\"";
}

// The goods picture of an order, as the list shows it.
std::string thumbUrl(std::int64_t goodsId) {
    return "https://img.pddpic.com/mms-material-img/2024-06-01/goods-" + std::to_string(goodsId) +
           ".jpeg";
}

}  // namespace

std::string jsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Iterating as unsigned char keeps bytes of 0x80 and above from comparing as less than 0x20.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

// The logo URL is derived from mallId; mallType, isDirectMall, credentialStatus and staple are
// fixed values.
std::string mallInfoAnswer(const SimShop& shop) {
    return std::string(kOkHead) + R"({"mallId":)" + std::to_string(shop.mallId) +
           R"(,"mallName":)" + quoted(shop.name) +
           R"(,"mallLogo":"https://img.pddpic.com/mms-material-img/mall-logo/)" +
           std::to_string(shop.mallId) +
           R"(.png","mallType":1,"isDirectMall":false,"credentialStatus":2,"staple":["生鲜水果","家居日用"]}})";
}

// Both cases share errorCode 43001 and differ only in the message; result is null.
std::string notLoggedInAnswer(bool expired) {
    return std::string(R"({"success":false,"errorCode":43001,"errorMsg":)") +
           (expired ? R"("会话已过期")" : R"("未登录，请重新登录")") + R"(,"result":null})";
}

// Writes the real orders first and then the fillers, in one list. The first flag puts a comma
// before every entry except the first, whichever loop writes it.
std::string orderListAnswer(std::int64_t total, int pageNo, int pageSize,
                            const std::vector<const SimOrder*>& orders,
                            const std::vector<std::string>& fillerOrderSns, std::size_t padBytes,
                            bool bareFillers) {
    std::string out = std::string(kOkHead) + R"({"total":)" + std::to_string(total) +
                      R"(,"pageNo":)" + std::to_string(pageNo) + R"(,"pageSize":)" +
                      std::to_string(pageSize) + R"(,"list":[)";
    bool first = true;
    for (const SimOrder* order : orders) {
        if (!first) {
            out += ',';
        }
        first = false;
        // expireTime is orderTime plus 86400; customerNum and groupSize are fixed.
        out += R"({"orderSn":)" + quoted(order->orderSn) + R"(,"groupOrderId":)" +
               quoted(order->groupOrderId) + R"(,"goodsId":)" + std::to_string(order->goodsId) +
               R"(,"goodsName":)" + quoted(order->goodsName) + R"(,"thumbUrl":)" +
               quoted(thumbUrl(order->goodsId)) + R"(,"customerNum":1,"groupSize":2,"orderTime":)" +
               std::to_string(order->orderTime) + R"(,"expireTime":)" +
               std::to_string(order->orderTime + 86400) + "}";
    }
    for (const std::string& orderSn : fillerOrderSns) {
        if (!first) {
            out += ',';
        }
        first = false;
        // Fillers carry only the number, or the number with empty or zero fields; they never have
        // a thumbUrl or times.
        out += R"({"orderSn":)" + quoted(orderSn) +
               (bareFillers ? "}"
                            : R"(,"groupOrderId":"","goodsId":0,"goodsName":"","customerNum":1,)"
                              R"("groupSize":2})");
    }
    out += "]";
    // Appends whole notice texts while the body plus two bytes is still shorter than padBytes. The
    // closing quote and "}}" are still to come, so the final body is at least padBytes long and
    // can pass it by one notice text plus a few bytes. If padBytes is not larger than the list so
    // far, no notice member is written.
    if (padBytes > out.size()) {
        static const std::string kNotice = "亲，您有待成团订单，请及时分享拼团链接哦～";
        out += R"(,"notice":")";
        while (out.size() + 2 < padBytes) {
            out += kNotice;
        }
        out += "\"";
    }
    out += "}}";
    return out;
}

// The detail uses snake_case names, fixes price and amount at 2990, and takes the caller's mallId
// rather than a field of the order.
std::string orderDetailAnswer(const SimOrder& order, std::int64_t mallId) {
    return std::string(kOkHead) + R"({"order_sn":)" + quoted(order.orderSn) +
           R"(,"order_status":1,"group_status":0,"group_order_id":)" + quoted(order.groupOrderId) +
           R"(,"goods_id":)" + std::to_string(order.goodsId) + R"(,"goods_name":)" +
           quoted(order.goodsName) + R"(,"spec":)" + quoted(order.spec) +
           R"(,"goods_number":1,"goods_price":2990,"order_amount":2990,"order_time":)" +
           std::to_string(order.orderTime) + R"(,"receive_name":)" + quoted(order.receiveName) +
           R"(,"buyer_mobile":)" + quoted(order.buyerMobile) + R"(,"province_name":)" +
           quoted(order.provinceName) + R"(,"city_name":)" + quoted(order.cityName) +
           R"(,"district_name":)" + quoted(order.districtName) + R"(,"shipping_address":)" +
           quoted(order.shippingAddress) + R"(,"remark":"","mall_id":)" + std::to_string(mallId) +
           "}}";
}

std::string orderDetailMissingAnswer() {
    return R"({"success":false,"errorCode":54001,"errorMsg":"订单不存在或无权查看","result":null})";
}

std::string busyAnswer() {
    return R"({"success":false,"errorCode":50001,"errorMsg":"系统繁忙，请稍后再试","result":null})";
}

// A success whose result is the empty object.
std::string emptyResultAnswer() {
    return std::string(kOkHead) + "{}}";
}

// The fixed prefix contains a zero byte, added with push_back because appending a string literal
// would stop at it. The 480 bytes after it come from chaining mixSeed, starting from the seed
// mixed with "garbage" and keeping the low byte of each state. The body therefore depends only on
// the seed and on mixSeed.
std::string garbageBody(std::uint64_t seed) {
    std::string out = "\xEF\xBB\xBF{\"succ";
    out.push_back('\0');
    out += "ess\":tru\xC3\x28 %zz%4 \xE4\xBD total\":";
    std::uint64_t state = mixSeed(seed, "garbage");
    for (int i = 0; i < 480; ++i) {
        state = mixSeed(state, "");
        out.push_back(static_cast<char>(state & 0xFF));
    }
    out += "%E4%B";
    return out;
}

// Finds the first "orderSn" key anywhere in the body, allows spaces or tabs around the colon, and
// requires a quote next; any other shape gives an empty string. The value runs to the next quote
// without decoding escapes, so {"orderSn" : "A1"} gives A1.
std::string orderSnFromBody(const std::string& body) {
    const std::string key = "\"orderSn\"";
    std::size_t at = body.find(key);
    if (at == std::string::npos) {
        return {};
    }
    at += key.size();
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) {
        ++at;
    }
    if (at >= body.size() || body[at] != ':') {
        return {};
    }
    ++at;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) {
        ++at;
    }
    if (at >= body.size() || body[at] != '"') {
        return {};
    }
    const std::size_t end = body.find('"', at + 1);
    if (end == std::string::npos) {
        return {};
    }
    return body.substr(at + 1, end - at - 1);
}

}  // namespace veltrane::sim
