/*
 * Checks the header-block helpers one at a time, then buildRequestHeaders, whose expected outputs
 * show them combined. The helpers add missing default lines, capitalise header names while
 * dropping colonless lines, read a value, drop a lower-case keep-alive line and append one Cookie
 * line. The expected strings fix the exact default lines and their order (User-Agent, Accept,
 * Accept-Encoding, Accept-Language, the form Content-Type only in the POST case, then
 * Cache-Control). Any change to a default therefore shows up here as a byte difference.
 */
#include "net/request_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

constexpr const char* kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";
constexpr const char* kAccept = "Accept: text/html, application/xhtml+xml, */*\r\n";
constexpr const char* kAcceptEncoding = "Accept-Encoding: gbk, GB2312\r\n";
constexpr const char* kAcceptLanguage = "Accept-Language: zh-cn\r\n";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr const char* kCacheControl = "Cache-Control: no-cache\r\n";

// The form Content-Type goes between Accept-Language and Cache-Control.
std::string allDefaults(bool post) {
    return std::string(kUserAgent) + kAccept + kAcceptEncoding + kAcceptLanguage +
           (post ? kFormType : "") + kCacheControl;
}

TEST(CompleteDefaultHeaders, EmptyBlockGetsEveryDefaultInOrder) {
    EXPECT_EQ(completeDefaultHeaders("", 0), allDefaults(false));
    EXPECT_EQ(completeDefaultHeaders("", 1), allDefaults(true));
    // Of the codes 0, 1 and 3, only 1 adds the form Content-Type.
    EXPECT_EQ(completeDefaultHeaders("", 3), allDefaults(false));  // Content-Type only for POST
}

TEST(CompleteDefaultHeaders, PresentKeysAreFoundInAnyLetterCase) {
    // "Accept-Language: " does not hold "Accept: ", so Accept is still added.
    EXPECT_EQ(completeDefaultHeaders("accept-language: zh-CN\r\n", 0),
              std::string("accept-language: zh-CN\r\n") + kUserAgent + kAccept + kAcceptEncoding +
                  kCacheControl);
    // A lower-case content-type already present suppresses the form default, and the given lines
    // keep their place ahead of the appended defaults.
    EXPECT_EQ(completeDefaultHeaders("content-type: text/plain\r\n", 1),
              std::string("content-type: text/plain\r\n") + kUserAgent + kAccept + kAcceptEncoding +
                  kAcceptLanguage + kCacheControl);
    // The key is searched anywhere, not only at a line start.
    const std::string hidden = "X-Note: User-Agent: none\r\n";
    // The search is a substring match, so the key inside another line's value counts as present
    // and no User-Agent default is added.
    EXPECT_EQ(completeDefaultHeaders(hidden, 0).find("Mozilla"), std::string::npos);
}

TEST(NormalizeHeaderNames, CapitalisesNameWordsAndDropsLinesWithoutColon) {
    struct Case {
        const char* block;
        const char* expected;
    };
    // The expected outputs show the block split on CR LF, empty and colonless lines dropped, and
    // no CR LF after the last kept line. Only a letter at the start of the name or after a hyphen
    // is upper-cased, and bytes that are not ASCII letters are left unchanged.
    const Case cases[] = {
        {"user-agent: x", "User-Agent: x"},
        {"x-requested-with: y", "X-Requested-With: y"},
        {"accept: text/json\r\nnot a header\r\n\r\ncache-control: a-b",
         "Accept: text/json\r\nCache-Control: a-b"},
        {"a--b: v:w", "A--B: v:w"},                // only the name changes
        {"\xB2\xE2-name: v", "\xB2\xE2-Name: v"},  // a GBK word is left alone
        {"X-ABC: keep", "X-ABC: keep"},            // other letters stay as they are
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeHeaderNames(c.block), c.expected) << c.block;
    }
}

TEST(HeaderValue, FirstLineBeginningWithNameDecides) {
    EXPECT_EQ(headerValue("Accept: a\r\nConnection: keep-alive\r\n", "Connection"), "keep-alive");
    // A longer name that begins with the same letters does not match.
    EXPECT_EQ(headerValue("Connection-X: 1\r\nConnection: keep-alive", "Connection"), "");
    EXPECT_EQ(headerValue("Connection: a Connection: b", "Connection"), "b");  // last occurrence
    EXPECT_EQ(headerValue("connection: keep-alive", "Connection"), "");        // case matters
    EXPECT_EQ(headerValue("", "Connection"), "");
}

TEST(ConnectionRule, RemovesOnlyLowerCaseKeepAliveFollowedByLineBreak) {
    // The line is removed together with its CR LF, so no empty line remains.
    EXPECT_EQ(applyConnectionRule("Connection: keep-alive\r\nAccept: a"), "Accept: a");
    EXPECT_EQ(applyConnectionRule("Connection: Keep-Alive\r\nAccept: a"),
              "Connection: Keep-Alive\r\nAccept: a");
    // As the last line of a normalised block it has no line break and stays.
    EXPECT_EQ(applyConnectionRule("Accept: a\r\nConnection: keep-alive"),
              "Accept: a\r\nConnection: keep-alive");
    EXPECT_EQ(applyConnectionRule("Connection: close\r\n"), "Connection: close\r\n");
}

TEST(AddCookieHeader, AddsOneCookieLine) {
    // The text may bring its own Cookie: prefix in any case. In these cases the output line is
    // spelled Cookie and ends with CR LF, and a CR LF is inserted after a block that lacks one.
    EXPECT_EQ(addCookieHeader("Accept: a", "a=1; b=2"), "Accept: a\r\nCookie: a=1; b=2\r\n");
    EXPECT_EQ(addCookieHeader("Accept: a", "Cookie: a=1"), "Accept: a\r\nCookie: a=1\r\n");
    EXPECT_EQ(addCookieHeader("Accept: a", "cookie: a=1"), "Accept: a\r\nCookie: a=1\r\n");
    EXPECT_EQ(addCookieHeader("Accept: a", ""), "Accept: a");
    // A block that already holds a cookie line, in any letter case, comes back unchanged.
    EXPECT_EQ(addCookieHeader("COOKIE: x=9", "a=1"), "COOKIE: x=9");
}

TEST(AddCookieHeader, CookieTextIsOnlyEverOneCookieLine) {
    // Each semicolon-separated pair is judged on its own. It is dropped when it holds CR, LF or a
    // tab, or a colon before any "=". Otherwise it is kept, and when every pair is dropped no line
    // is added.
    const std::pair<const char*, const char*> cases[] = {
        // Kept byte for byte: order, duplicates, pairs without "=", odd spacing.
        {"PASS_ID=abc; api_uid=xyz", "Cookie: PASS_ID=abc; api_uid=xyz\r\n"},
        {"a=1; a=2;flag;  b=", "Cookie: a=1; a=2;flag;  b=\r\n"},
        // The offending pair goes, the rest stays.
        {"Host: evil.example; Cookie: PASS_ID=z", ""},
        {"a=1; Host: evil.example; b=2", "Cookie: a=1; b=2\r\n"},
        {"Host: x; a=1", "Cookie: a=1\r\n"},
        {"a=1\r\nX-Injected: 1", ""},
        {"a=1; b=2\nX-Injected: 1; c=3", "Cookie: a=1; c=3\r\n"},
        {"a=1\rX", ""},
        {"a=x\ty; b=2", "Cookie: b=2\r\n"},
        {"a=1; X-Planted:v=Cookie:k=v", "Cookie: a=1\r\n"},
        // A colon inside a value is part of the value.
        {"u=http://x/; b=2", "Cookie: u=http://x/; b=2\r\n"},
    };
    for (const auto& [text, line] : cases) {
        // An empty expected line means the block comes back exactly as given, without an added CR
        // LF.
        EXPECT_EQ(addCookieHeader("Accept: a", text),
                  std::string("Accept: a") + (*line != 0 ? "\r\n" : "") + line)
            << text;
    }
}

TEST(BuildRequestHeaders, OrderDetailRequest) {
    const std::string block = buildRequestHeaders(
        "Connection: Keep-Alive\r\nContent-Type: application/json; charset=utf-8\r\n"
        "Accept-Language: zh-CN",
        1, "a=1", true, true);
    // The given lines come first, and defaults follow only for missing keys (Content-Type and
    // Accept-Language are present). The capitalised Keep-Alive line survives the connection rule,
    // and the cookie line comes last.
    EXPECT_EQ(block,
              "Connection: Keep-Alive\r\nContent-Type: application/json; charset=utf-8\r\n"
              "Accept-Language: zh-CN\r\n"
              "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
              "Trident/5.0)\r\n"
              "Accept: text/html, application/xhtml+xml, */*\r\n"
              "Accept-Encoding: gbk, GB2312\r\n"
              "Cache-Control: no-cache\r\n"
              "Cookie: a=1\r\n");
}

TEST(BuildRequestHeaders, SwitchesAndRules) {
    // Lower-case keep-alive among the extra lines is dropped.
    EXPECT_EQ(buildRequestHeaders("connection: keep-alive", 0, "", true, true).find("Connection"),
              std::string::npos);
    // Without completion and normalisation the lines stay as given.
    EXPECT_EQ(buildRequestHeaders("x-a: 1\r\nno colon", 0, "", false, false),
              "x-a: 1\r\nno colon\r\n");
    // The fourth argument switches completion and the fifth switches normalisation. Normalising
    // drops the colonless line and leaves no trailing CR LF, while without it a CR LF is appended
    // to the block as given.
    EXPECT_EQ(buildRequestHeaders("x-a: 1\r\nno colon", 0, "", false, true), "X-A: 1");
    EXPECT_EQ(buildRequestHeaders("", 0, "", false, true), "");
    // A cookie line among the extra lines wins over the cookie text.
    EXPECT_EQ(buildRequestHeaders("Cookie: x=1", 0, "a=1", false, true), "Cookie: x=1");
}

}  // namespace
}  // namespace veltrane
