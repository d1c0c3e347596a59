#include "net/back_office_codes.h"

#include "core/decimal_value.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

constexpr std::string_view kErrorCodeMarker = "\"errorCode\":";

}  // namespace

std::optional<std::int64_t> answerErrorCode(std::string_view answer) {
    const std::size_t at = findGbk(answer, kErrorCodeMarker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = answer.substr(at + kErrorCodeMarker.size());
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') {
        return std::nullopt;
    }
    return decimalValue(rest);
}

bool saysLoginInvalid(std::string_view answer) {
    return answerErrorCode(answer) == kLoginInvalidCode;
}

}  // namespace veltrane
