#include "net/cookie_text.h"

#include <algorithm>
#include <vector>

#include "net/text_pieces.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

constexpr std::string_view kDeletedSuffix = "=deleted";

// The items of a cookie text split at ";": an empty piece at the end is not an
// item, an empty piece between two separators is.
std::vector<std::string_view> cookieItems(std::string_view text) {
    std::vector<std::string_view> items = splitText(text, ";");
    if (items.back().empty()) {
        items.pop_back();
    }
    return items;
}

// Removes every occurrence of marker, letter case ignored.
std::string removeAllIgnoringCase(std::string_view text, std::string_view marker) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = findIgnoringCase(text, marker); at != std::string_view::npos;
         at = findIgnoringCase(text, marker, from)) {
        result.append(text.substr(from, at - from));
        from = at + marker.size();
    }
    result.append(text.substr(from));
    return result;
}

// The merge of mergeCookieTexts, without the limit.
std::string mergedText(std::string_view oldText, std::string_view newText) {
    const std::string oldPlain = removeSpaces(oldText);
    const std::string newPlain = removeSpaces(newText);

    std::vector<std::string_view> merged;
    std::vector<std::string> mergedNames;
    for (std::string_view item : cookieItems(newPlain)) {
        if (isSafeCookiePair(item)) {
            merged.push_back(item);
            mergedNames.push_back(cookieName(item));
        }
    }
    for (std::string_view item : cookieItems(oldPlain)) {
        std::string name = cookieName(item);
        if (std::find(mergedNames.begin(), mergedNames.end(), name) == mergedNames.end()) {
            merged.push_back(item);
            mergedNames.push_back(std::move(name));
        }
    }

    std::vector<std::string_view> kept;
    for (std::string_view item : merged) {
        if (!item.ends_with(kDeletedSuffix)) {
            kept.push_back(item);
        }
    }
    return removeDuplicateItems(joinText(kept, "; "), "; ");
}

// A merge that makes the text longer than it was and longer than the limit. One that does not
// grow the text (a rotated token of the same length) is taken even past the limit.
bool growsPastLimit(std::string_view oldText, const std::string& merged) {
    return merged.size() > kCookieTextLimit && merged.size() > oldText.size();
}

}  // namespace

std::string cookieName(std::string_view pair) {
    return std::string(trimSpaces(pair.substr(0, pair.find('='))));
}

bool isSafeCookiePair(std::string_view pair) {
    for (const char c : pair) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return pair.substr(0, pair.find('=')).find(':') == std::string_view::npos;
}

std::string cookieLineValue(std::string_view cookieText) {
    constexpr std::string_view kLabel = "cookie:";
    std::string_view text = cookieText;
    if (startsWithLowerCase(text, kLabel)) {
        text.remove_prefix(kLabel.size());
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    }
    const std::vector<std::string_view> pieces = splitText(text, ";");
    std::vector<std::string_view> kept;
    for (std::string_view piece : pieces) {
        if (isSafeCookiePair(piece)) {
            kept.push_back(piece);
        }
    }
    if (kept.size() == pieces.size()) {
        return std::string(text);
    }
    std::string value = joinText(kept, ";");
    const std::size_t start = value.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : value.substr(start);
}

std::string collectSetCookies(std::string_view rawHeaders) {
    std::string result;
    for (std::string_view line : splitText(rawHeaders, "\r\n")) {
        if (textBefore(line, ": ") != "Set-Cookie") {
            continue;
        }
        const std::string pair = line.find(';') != std::string_view::npos
                                     ? textBetween(line, "Set-Cookie:", ";")
                                     : removeAllIgnoringCase(line, "Set-Cookie:");
        if (holdsLineBreak(pair)) {
            continue;
        }
        result += trimSpaces(pair);
        result += "; ";
    }
    if (!result.empty()) {
        result.resize(result.size() - 2);
    }
    return result;
}

std::string mergeCookieTexts(std::string& oldText, std::string_view newText) {
    std::string merged = mergedText(oldText, newText);
    if (!growsPastLimit(oldText, merged)) {
        oldText = std::move(merged);
    }
    return oldText;
}

bool cookieMergeFits(std::string_view oldText, std::string_view newText) {
    return !growsPastLimit(oldText, mergedText(oldText, newText));
}

std::string removeDuplicateItems(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> kept;
    for (std::string_view item : splitText(text, separator)) {
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) {
            kept.push_back(item);
        }
    }
    return joinText(kept, separator);
}

}  // namespace veltrane
