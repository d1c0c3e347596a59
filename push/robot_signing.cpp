/*
 * Computes a fresh signature per attempt and places it where each platform reads it.
 * hmacSha256Base64 is the shared core; the two signature functions differ only in which text is
 * the key and which the message. signRobotRequest passes WeCom and secretless requests through,
 * appends DingTalk's pair to the query via encodeQueryValue, and splices Feishu's pair into the
 * front of the JSON object.
 */
#include "push/robot_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace veltrane {
namespace {

std::string hmacSha256Base64(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // A failed HMAC gives the empty text, which signRobotRequest turns into ok = false.
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &digestLength) == nullptr) {
        return {};
    }
    // Room for the base64 text plus the NUL that EVP_EncodeBlock writes: a 32-byte SHA-256 digest
    // needs 4 * 11 = 44 characters plus 1, and the resize drops the NUL.
    std::string encoded(4 * ((digestLength + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest,
                                        static_cast<int>(digestLength));
    encoded.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return encoded;
}

}  // namespace

std::string dingTalkSignature(std::string_view secret, std::int64_t timestampMs) {
    const std::string message = std::to_string(timestampMs) + "\n" + std::string(secret);
    return hmacSha256Base64(secret, message);
}

std::string feishuSignature(std::string_view secret, std::int64_t timestampSeconds) {
    const std::string key = std::to_string(timestampSeconds) + "\n" + std::string(secret);
    return hmacSha256Base64(key, {});
}

std::string encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A base64 signature's '+', '/' and '=' fall to the escape below; '+' (0x2B) becomes
        // "%2B".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded.push_back(c);
        } else {
            encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return encoded;
}

SignedRequest signRobotRequest(RobotKind kind, std::string_view url, std::string_view secret,
                               std::string_view body, std::int64_t unixMs) {
    SignedRequest request{std::string(url), std::string(body), true};
    // Url and body come back unchanged with ok true.
    if (secret.empty() || kind == RobotKind::kWeCom) {
        return request;
    }
    if (kind == RobotKind::kDingTalk) {
        const std::string signature = dingTalkSignature(secret, unixMs);
        request.ok = !signature.empty();
        // An address without a query gets '?' before the pair; one that has a query gets '&'.
        request.url += url.find('?') == std::string_view::npos ? "?" : "&";
        request.url +=
            "timestamp=" + std::to_string(unixMs) + "&sign=" + encodeQueryValue(signature);
        return request;
    }
    // Truncating division: 1234567 ms gives 1234 s.
    const std::int64_t seconds = unixMs / 1000;
    const std::string signature = feishuSignature(secret, seconds);
    // The pair is spliced into an object, so a body not opening with '{' fails as an empty
    // signature does.
    request.ok = !signature.empty() && body.starts_with('{');
    // Base64 and digits need no JSON escaping.
    std::string members =
        "{\"timestamp\":\"" + std::to_string(seconds) + "\",\"sign\":\"" + signature + "\"";
    // `members` supplies the opening brace and `rest` is the body after it. For "{}" no comma is
    // added; for {"a":1} the result ends ,"a":1}.
    const std::string_view rest = body.empty() ? std::string_view{} : body.substr(1);
    request.body = members + (rest.starts_with('}') ? "" : ",") + std::string(rest);
    return request;
}

}  // namespace veltrane
