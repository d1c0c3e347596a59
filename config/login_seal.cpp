/*
 * Seals and unseals login cache text. Sealing XORs each byte with kSealMask, writes it as two
 * upper-case hexadecimal digits and appends a nine-character tag cut from the key's MD5 digits.
 * Unsealing checks that tag, then reverses the digits and the mask. The key comes from a settings
 * document or file, with its default when unset, and MD5 is computed through OpenSSL's EVP
 * interface.
 */
#include "config/login_seal.h"

#include <openssl/evp.h>

#include <cctype>
#include <optional>

#include "config/profile_file.h"

namespace veltrane {

const std::string_view kLoginCacheKeySection = "综合配置";
const std::string_view kLoginCacheKeyName = "登录缓存密钥";
const std::string_view kDefaultLoginCacheKey = "5183627";

namespace {

// XORed into every byte of a sealed text.
constexpr unsigned char kSealMask = 0x5A;

constexpr std::size_t kTagLength = 9;

// Each byte gives its high nibble and then its low nibble, so byte 0x3C becomes "3C" with the
// upper-case table.
std::string hexDigits(const unsigned char* bytes, std::size_t count, const char* digits) {
    std::string out;
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::optional<unsigned char> hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned char>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned char>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned char>(c - 'a' + 10);
    }
    return std::nullopt;
}

// Characters 3 to 11 of the key's MD5 digits in upper case; empty when MD5 fails.
std::string tagOf(std::string_view key) {
    const std::string digest = md5Hex(key);
    if (digest.empty()) {
        return {};
    }
    // substr(2, 9) takes digest characters at indices 2 to 10, the third to the eleventh.
    std::string tag = digest.substr(2, kTagLength);
    for (char& c : tag) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return tag;
}

}  // namespace

std::string md5Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The fetch fails when no loaded provider offers MD5, and the result is then empty; the
    // fetched digest is freed on both paths.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const bool ok =
        md5 != nullptr && EVP_Digest(data.data(), data.size(), digest, &length, md5, nullptr) == 1;
    EVP_MD_free(md5);
    if (!ok) {
        return {};
    }
    return hexDigits(digest, length, "0123456789abcdef");
}

std::string sealLoginCache(std::string_view plain, std::string_view key) {
    std::string masked(plain);
    for (char& c : masked) {
        // XOR with the same mask is its own inverse, so 'A' (0x41) becomes 0x1B and is sealed as
        // "1B", and unsealing "1B" gives 'A' again.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kSealMask);
    }
    return hexDigits(reinterpret_cast<const unsigned char*>(masked.data()), masked.size(),
                     "0123456789ABCDEF") +
           tagOf(key);
}

std::string unsealLoginCache(std::string_view sealed, std::string_view key) {
    const std::string tag = tagOf(key);
    // The tag must end the text. An empty tag from a failed MD5 refuses every sealed text rather
    // than matching anything.
    if (tag.empty() || sealed.size() < tag.size() ||
        sealed.substr(sealed.size() - tag.size()) != tag) {
        return {};
    }
    const std::string_view digits = sealed.substr(0, sealed.size() - tag.size());
    // An odd count of digits cannot be split into byte pairs.
    if (digits.size() % 2 != 0) {
        return {};
    }
    std::string plain;
    plain.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto high = hexValue(digits[i]);
        const auto low = hexValue(digits[i + 1]);
        // Any character that is not hexadecimal refuses the whole text. The result is empty, the
        // same as for a wrong tag, so an empty result cannot tell failure from a sealed empty
        // text.
        if (!high || !low) {
            return {};
        }
        plain += static_cast<char>(((*high << 4) | *low) ^ kSealMask);
    }
    return plain;
}

std::string loginCacheKey(const ProfileDocument& settings) {
    return settings.value(kLoginCacheKeySection, kLoginCacheKeyName, kDefaultLoginCacheKey);
}

std::string loginCacheKey(std::string_view settingsPath) {
    return readProfileValue(settingsPath, kLoginCacheKeySection, kLoginCacheKeyName,
                            kDefaultLoginCacheKey);
}

}  // namespace veltrane
