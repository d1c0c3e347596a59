// Signing of robot requests, the two schemes kept apart.
//
//   DingTalk: timestamp = Unix time in milliseconds; signature = base64 of HMAC-SHA256 with the
//             secret as the key over "timestamp\nsecret"; both go in the query, the signature
//             percent-encoded exactly once (a raw "+" would be read as a space).
//   Feishu:   timestamp = Unix time in seconds; signature = base64 of HMAC-SHA256 with
//             "timestamp\nsecret" as the key over the empty message; both go in the JSON body
//             as strings.
//   WeCom:    nothing; the key in the address is the credential.
//
// A signature is made afresh for every attempt: the platforms refuse timestamps more than an
// hour from their clock. Bodies are UTF-8 JSON; addresses ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "push/robot_kind.h"

namespace veltrane {

// The base64 signatures; empty when the crypto library cannot compute one.
std::string dingTalkSignature(std::string_view secret, std::int64_t timestampMs);
std::string feishuSignature(std::string_view secret, std::int64_t timestampSeconds);

// Every byte except A-Z, a-z, 0-9, "-", "_", "." and "~" as "%XX" (upper-case hex digits).
std::string encodeQueryValue(std::string_view value);

struct SignedRequest {
    std::string url;
    std::string body;
    bool ok = true;  // false: a signature was needed and could not be computed
};

// The request to send at `unixMs` (milliseconds since 1970 UTC) to a robot of `kind` at `url`
// with `body` (a JSON object): unchanged without a secret or for WeCom; DingTalk's address
// gains "&timestamp=…&sign=…" (or "?…" when it has no query); Feishu's body gains
// "timestamp" and "sign" as its first members.
SignedRequest signRobotRequest(RobotKind kind, std::string_view url, std::string_view secret,
                               std::string_view body, std::int64_t unixMs);

}  // namespace veltrane
