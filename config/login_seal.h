#pragma once

// Sealing of the login cookies kept in the shop registry. Every byte is masked with a fixed
// byte and written as two upper-case hexadecimal digits, and a nine-character tag derived from
// the login-cache key is appended. This keeps cookies from being read at a glance; it is not
// encryption.

#include <string>
#include <string_view>

#include "config/profile_document.h"

namespace veltrane {

// Where the login-cache key lives: key "登录缓存密钥" of section "综合配置" of the settings file,
// with kDefaultLoginCacheKey (seven decimal digits) when it is not set.
extern const std::string_view kLoginCacheKeySection;
extern const std::string_view kLoginCacheKeyName;
extern const std::string_view kDefaultLoginCacheKey;

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits; the empty text when the
// digest cannot be computed (for example MD5 switched off in the crypto library).
std::string md5Hex(std::string_view data);

// The sealed form of `plain`: 2n upper-case hexadecimal digits for n bytes, then the tag of
// `key` (characters 3 to 11 of md5Hex(key), upper case). The empty text seals to the tag.
std::string sealLoginCache(std::string_view plain, std::string_view key);

// The plain text of a sealed text, or the empty text when the tag does not belong to `key`,
// the digits before it are not an even number of hexadecimal digits (upper or lower case),
// or the tag cannot be computed.
std::string unsealLoginCache(std::string_view sealed, std::string_view key);

// The login-cache key stored in the settings file at `settingsPath` (GBK), or
// kDefaultLoginCacheKey when the file or the key is missing.
std::string loginCacheKey(std::string_view settingsPath);
std::string loginCacheKey(const ProfileDocument& settings);

}  // namespace veltrane
