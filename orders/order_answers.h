// Reading the back office's waiting-order answers: the list pages and the order details.
//
// Every answer is percent-decoded with the UTF-8 option before it reaches these functions
// (urlDecode); values are then cut out between fixed markers, never parsed as JSON.
//
// A whole 2xx answer is not yet data. It is what was asked for (a listing, an order's
// detail), the back office's word that an order is gone, its word that the shop's login is no
// longer valid, another refusal ("success":false with an error code: busy, limited, ...), or
// something else entirely (a verification or maintenance page, JSON without the members).
// Only a listing or a detail adds data, only "gone" drops an order and only "login no longer
// valid" drops a shop's orders; everything else is a failure that keeps what was known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/back_office_codes.h"
#include "orders/order_record.h"
#include "orders/update_report.h"
#include "text/pattern_matcher.h"

namespace veltrane {

// Orders per list page; part of the list path (the page size the request asks for) and never
// changed. A page that lists more is no listing this program asked for.
inline constexpr int kOrderListPageSize = 30;

// List pages a shop's paging requests at most: bounds a back office that never answers an
// empty page and never reaches its total (6000 orders, far beyond a shop's waiting orders).
inline constexpr int kMaxListPages = 200;

// The back office's error codes ("errorCode":N) this program tells apart: kLoginInvalidCode
// (net/back_office_codes.h, the session is over or unknown) and
inline constexpr std::int64_t kOrderGoneCode = 54001;  // no such order (any more) for the shop

enum class AnswerKind {
    kData,          // a listing page, or the detail of an order
    kOrderGone,     // details only: the order cannot be described: "result":null
    kLoginInvalid,  // the back office no longer takes the shop's login
    kRefused,       // another refusal: "\"success\":false"
    kUnreadable,    // none of the above
};

// The number of waiting orders a first list page states ("total\":" ... ",\""): its leading
// decimal digits, 0 when empty or not a number, capped at INT32_MAX.
std::int32_t listTotal(std::string_view page);

// The order numbers of a list text, in order: group 1 of every match of "\"orderSn\":\"(.*?)\"".
// Nothing when the text lists more than `most` (no number of such a page is copied).
std::optional<std::vector<std::string>> orderNumbers(PatternMatcher& matcher, std::string_view page,
                                                     std::size_t most);

// A list page is a listing when it names an order number or states a total ("total\":"), or,
// when it is no refusal, carries the list of orders ("\"list\":["): a page that states no total
// is data all the same, and an empty one (the page past the last order) ends the listing.
AnswerKind listPageKind(std::string_view page);

// A detail answer: kLoginInvalid for the login's error code; kOrderGone when it holds
// "\"result\":null" and is no refusal, or refuses with kOrderGoneCode; kRefused for any other
// refusal; kData when it names an order number ("\"order_sn\":\""); else kUnreadable.
AnswerKind detailAnswerKind(std::string_view detail);

// The record of a detail answer of kind kData; nothing for any other answer.
std::optional<OrderRecord> recordFromDetail(std::string_view detail, const std::string& shopName);

// The failure of a shop that an answer of this kind stands for: kLogin "登录已失效",
// kServer "后台拒绝, 错误码 N" (or "后台拒绝" without a code) or kServer "无法读取的应答";
// nothing for data and a gone order.
std::optional<ShopFailure> answerFailure(const std::string& shopName, AnswerKind kind,
                                         std::string_view answer);

}  // namespace veltrane
