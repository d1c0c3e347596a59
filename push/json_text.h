// JSON as the robots speak it: escaping UTF-8 text into a JSON string, and a strict reader for
// the platforms' answers and the delivery queue's lines.
//
// The reader takes exactly one value (blanks around it allowed) of RFC 8259 JSON in UTF-8;
// anything else (a trailing comma, a bare word, a lone surrogate escape, invalid UTF-8, more
// than 64 levels of nesting) gives nothing. Numbers are kept as their text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {

// `utf8` as the inside of a JSON string: quote and backslash escaped, control characters as
// \n, \r, \t, \b, \f or \u00XX; every other byte (Chinese, emoji) as it is.
std::string jsonEscape(std::string_view utf8);

// `utf8` in quotes, escaped.
std::string jsonString(std::string_view utf8);

struct JsonValue {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

    Type type = Type::kNull;
    bool boolean = false;
    std::string text;  // kString: the decoded UTF-8; kNumber: the number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    // The first member of that name of an object; nullptr when there is none or this is no
    // object.
    const JsonValue* member(std::string_view name) const;
    // A number written as a whole number that fits 64 bits ("0", "-45009"); nothing otherwise.
    std::optional<std::int64_t> integer() const;
};

std::optional<JsonValue> parseJson(std::string_view utf8);

}  // namespace veltrane
