#include "orders/order_answers.h"

#include <algorithm>
#include <limits>

#include "core/decimal_value.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

constexpr std::string_view kOrderNumberPattern = "\"orderSn\":\"(.*?)\"";
constexpr std::string_view kNoOrderMarker = "\"result\":null";
constexpr std::string_view kRefusalMarker = "\"success\":false";
constexpr std::string_view kListMarker = "\"list\":[";

bool holds(std::string_view answer, std::string_view marker) {
    return findGbk(answer, marker) != std::string_view::npos;
}

// A text value of the detail: "\"name\":\"" up to "\",".
std::string quotedValue(std::string_view detail, std::string_view name) {
    std::string start = "\"";
    start += name;
    start += "\":\"";
    return textBetween(detail, start, "\",");
}

// A bare value of the detail: "\"name\":" up to ",\"".
std::string bareValue(std::string_view detail, std::string_view name) {
    std::string start = "\"";
    start += name;
    start += "\":";
    return textBetween(detail, start, ",\"");
}

}  // namespace

std::int32_t listTotal(std::string_view page) {
    const std::int64_t total = decimalValue(textBetween(page, "total\":", ",\""));
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::vector<std::string>> orderNumbers(PatternMatcher& matcher, std::string_view page,
                                                     std::size_t most) {
    std::vector<std::string> numbers;
    if (!matcher.execute(kOrderNumberPattern, page)) {
        return numbers;
    }
    const int count = matcher.matchCount();
    if (static_cast<std::size_t>(count) > most) {
        return std::nullopt;
    }
    numbers.reserve(static_cast<std::size_t>(count));
    for (int match = 1; match <= count; ++match) {
        numbers.push_back(matcher.submatchText(match, 1));
    }
    return numbers;
}

AnswerKind listPageKind(std::string_view page) {
    if (holds(page, "\"orderSn\":\"") || holds(page, "total\":")) {
        return AnswerKind::kData;
    }
    if (saysLoginInvalid(page)) {
        return AnswerKind::kLoginInvalid;
    }
    if (holds(page, kRefusalMarker)) {
        return AnswerKind::kRefused;
    }
    return holds(page, kListMarker) ? AnswerKind::kData : AnswerKind::kUnreadable;
}

AnswerKind detailAnswerKind(std::string_view detail) {
    const std::optional<std::int64_t> code = answerErrorCode(detail);
    if (code == kLoginInvalidCode) {
        return AnswerKind::kLoginInvalid;
    }
    const bool refused = holds(detail, kRefusalMarker);
    if (holds(detail, kNoOrderMarker) && (!refused || code == kOrderGoneCode)) {
        return AnswerKind::kOrderGone;
    }
    if (refused) {
        return AnswerKind::kRefused;
    }
    return quotedValue(detail, "order_sn").empty() ? AnswerKind::kUnreadable : AnswerKind::kData;
}

std::optional<OrderRecord> recordFromDetail(std::string_view detail, const std::string& shopName) {
    if (detailAnswerKind(detail) != AnswerKind::kData) {
        return std::nullopt;
    }
    OrderRecord record;
    record.shopName = shopName;
    record.orderSn = quotedValue(detail, "order_sn");
    record.variant = quotedValue(detail, "spec");
    record.goods = bareValue(detail, "goods_id") + "[" + quotedValue(detail, "goods_name") + "]";
    record.groupId = quotedValue(detail, "group_order_id");
    record.time = bareValue(detail, "order_time");
    record.receiver = joinReceiverBlock({
        quotedValue(detail, "receive_name"),
        quotedValue(detail, "buyer_mobile"),
        quotedValue(detail, "province_name"),
        quotedValue(detail, "city_name"),
        quotedValue(detail, "district_name"),
        quotedValue(detail, "shipping_address"),
    });
    return record;
}

std::optional<ShopFailure> answerFailure(const std::string& shopName, AnswerKind kind,
                                         std::string_view answer) {
    switch (kind) {
        case AnswerKind::kData:
        case AnswerKind::kOrderGone:
            return std::nullopt;
        case AnswerKind::kLoginInvalid:
            return ShopFailure{shopName, ShopFailureKind::kLogin, "登录已失效"};
        case AnswerKind::kRefused: {
            const std::optional<std::int64_t> code = answerErrorCode(answer);
            return ShopFailure{shopName, ShopFailureKind::kServer,
                               code ? "后台拒绝, 错误码 " + std::to_string(*code) : "后台拒绝"};
        }
        case AnswerKind::kUnreadable:
            return ShopFailure{shopName, ShopFailureKind::kServer, "无法读取的应答"};
    }
    return std::nullopt;
}

}  // namespace veltrane
