// Reading the back office's answers: any body goes through the answer text, the mall
// information, the list total, the order numbers and the detail record.
#include "fuzz_target.h"
#include "net/answer_text.h"
#include "net/mall_info.h"
#include "orders/order_answers.h"
#include "text/pattern_matcher.h"
#include "text/url_decode.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string text = answerText(body);
    fuzz::require(text.find('\0') == std::string::npos, "the text ends before a zero");
    static_cast<void>(declaredCharset(body));
    const std::string decoded = urlDecode(text, true);
    static_cast<void>(readMallInfo(decoded));
    fuzz::require(listTotal(decoded) >= 0, "a total is never negative");
    PatternMatcher matcher;
    const auto numbers = orderNumbers(matcher, decoded, kOrderListPageSize);
    for (const std::string& number : numbers.value_or(std::vector<std::string>{})) {
        fuzz::require(number.size() <= decoded.size(), "numbers come from the page");
    }
    if (const auto record = recordFromDetail(decoded, "店")) {
        fuzz::require(record->shopName == "店", "the record names its shop");
    }
    return 0;
}
