// The error codes the back office states in its refusals ("errorCode":N), as every workflow
// reads them: the order update (orders/order_answers.h) and the online check (net/mall_info.h)
// take the same answer for "this login is no longer valid".
//
// Answers are percent-decoded (urlDecode with the UTF-8 option) before they reach this; the
// code is cut out after a fixed marker, never parsed as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrane {

// The session behind the cookies is over or unknown: the only answer that says a shop's login
// no longer holds.
inline constexpr std::int64_t kLoginInvalidCode = 43001;

// The error code an answer states after "\"errorCode\":" (its leading digits); nothing when it
// states none.
std::optional<std::int64_t> answerErrorCode(std::string_view answer);

// True when the answer states kLoginInvalidCode.
bool saysLoginInvalid(std::string_view answer);

}  // namespace veltrane
