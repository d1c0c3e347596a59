// Cookie texts: the pairs of an answer's Set-Cookie lines and the merge of
// answer cookies into the cookie text a caller keeps between requests.
//
// A cookie text is a list of pairs separated by ";" (with or without a
// following space); a pair is a name, "=" and a value. Spaces are the ASCII
// space and the full-width GBK space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane {

// The longest cookie text a merge may grow and a capture may store, in bytes. Every request
// of a shop carries its login in one Cookie line, and the servers in front of back offices
// refuse a request whose header line passes their limit: nginx and Apache take 8 KB by
// default, Node, IIS (http.sys), Cloudflare and the AWS load balancers 16 KB. A login past
// 16 KB would be refused by nearly all of them on every request, so it is never made.
inline constexpr std::size_t kCookieTextLimit = 16 * 1024;

// The name of a pair: the text before the first "=" (the whole pair when there
// is none), spaces trimmed from both ends.
std::string cookieName(std::string_view pair);

// The first pair of every line of the raw answer header block whose name (the
// text before the first ": ") is exactly "Set-Cookie", spaces trimmed, joined
// by "; ". The attributes of each line (path, expiry, flags) are dropped. A
// pair holding a line break is left out.
std::string collectSetCookies(std::string_view rawHeaders);

// True when the pair can go on the wire inside a Cookie line: it holds no
// control character (no line break among them) and no colon before its first
// "=" (which would make it a header name).
bool isSafeCookiePair(std::string_view pair);

// The cookie text as the value of one Cookie line: a leading "Cookie:" label
// (any letter case) and the spaces after it taken off, then every unsafe pair
// dropped. The other pairs stay byte for byte and in order, duplicates and
// pairs without "=" included; a text without unsafe pairs comes back whole.
std::string cookieLineValue(std::string_view cookieText);

// Merges the new pairs into the old text: spaces removed, the new pairs first
// (unsafe ones left out), then the old pairs whose name is not among them yet,
// pairs ending in "=deleted" dropped, exact duplicates dropped, joined by "; ".
// The result also replaces oldText. A merge that would grow the text past
// kCookieTextLimit is refused: oldText stays as it was and is returned, so a
// caller's cookie text never passes the limit through a merge.
std::string mergeCookieTexts(std::string& oldText, std::string_view newText);

// False when mergeCookieTexts would refuse to merge newText into oldText. A merge
// that was taken can be asked again afterwards with the merged text: merging
// the same pairs twice gives the same text, so only a refused one says false.
bool cookieMergeFits(std::string_view oldText, std::string_view newText);

// The items of the text split at the separator, each exact item kept once in
// the order of its first occurrence, joined with the separator.
std::string removeDuplicateItems(std::string_view text, std::string_view separator);

}  // namespace veltrane
