#include "net/request_headers.h"

#include <array>

#include "net/cookie_text.h"
#include "net/text_pieces.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

struct DefaultHeader {
    std::string_view searchKey;
    std::string_view line;
    bool postOnly;
};

constexpr std::array<DefaultHeader, 6> kDefaultHeaders{{
    {"User-Agent: ",
     "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)", false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*", false},
    {"Accept-Encoding: ", "Accept-Encoding: gbk, GB2312", false},
    {"Accept-Language: ", "Accept-Language: zh-cn", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", true},
    {"Cache-Control: ", "Cache-Control: no-cache", false},
}};

constexpr int kMethodPost = 1;

bool holds(std::string_view text, std::string_view marker, bool ignoreCase) {
    const std::size_t at =
        ignoreCase ? findIgnoringCase(text, marker) : findGbk(text, marker, 0, false);
    return at != std::string_view::npos;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string capitaliseWords(std::string_view name) {
    std::string result(name);
    bool wordStart = true;
    for (char& c : result) {
        if (wordStart) {
            c = upperAscii(c);
        }
        wordStart = (c == '-');
    }
    return result;
}

}  // namespace

std::string completeDefaultHeaders(std::string_view block, int method) {
    std::string result(block);
    for (const DefaultHeader& header : kDefaultHeaders) {
        if (header.postOnly && method != kMethodPost) {
            continue;
        }
        // No default line holds the key of a later one, so looking in the
        // block as given is looking in the block as it grows.
        if (!holds(block, header.searchKey, true)) {
            result += header.line;
            result += kLineBreak;
        }
    }
    return result;
}

std::string normalizeHeaderNames(std::string_view block) {
    std::string result;
    result.reserve(block.size());
    for (std::string_view line : splitText(block, kLineBreak)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // A kept line holds a colon, so it is never empty.
        if (!result.empty()) {
            result += kLineBreak;
        }
        result += capitaliseWords(line.substr(0, colon));
        result += line.substr(colon);
    }
    return result;
}

std::string headerValue(std::string_view block, std::string_view name) {
    for (std::string_view line : splitText(block, kLineBreak)) {
        if (line.starts_with(name)) {
            return textAfterLast(line, std::string(name) + ": ");
        }
    }
    return {};
}

std::string applyConnectionRule(std::string_view block) {
    std::string result(block);
    if (!holds(result, "Connection", false) || headerValue(result, "Connection") != "keep-alive") {
        return result;
    }
    constexpr std::string_view kLine = "Connection: keep-alive\r\n";
    for (std::size_t at = result.find(kLine); at != std::string::npos;
         at = result.find(kLine, at)) {
        result.erase(at, kLine.size());
    }
    return result;
}

std::string addCookieHeader(std::string_view block, std::string_view cookieText) {
    std::string result(block);
    if (cookieText.empty() || holds(block, "Cookie:", true)) {
        return result;
    }
    const std::string value = cookieLineValue(cookieText);
    if (value.empty()) {
        return result;
    }
    result += "\r\nCookie: ";
    result += value;
    result += kLineBreak;
    return result;
}

std::string buildRequestHeaders(std::string_view extraHeaders, int method,
                                std::string_view cookieText, bool completeHeaders,
                                bool normalizeNames) {
    std::string block(extraHeaders);
    if (!block.empty()) {
        block += kLineBreak;
    }
    if (completeHeaders) {
        block = completeDefaultHeaders(block, method);
    }
    if (normalizeNames) {
        block = normalizeHeaderNames(block);
    }
    block = applyConnectionRule(block);
    return addCookieHeader(block, cookieText);
}

}  // namespace veltrane
