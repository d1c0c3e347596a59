/*
 * Provides a small recursive-descent JSON reader and a writer for JSON strings. JsonReader walks a
 * string_view with one cursor, and readValue dispatches on the first character to readers that
 * advance it. document() accepts nothing after the value except blanks. Strings are checked as
 * UTF-8 and their escapes decoded to UTF-8. Numbers keep their text until integer() converts it,
 * and jsonEscape works the other way, escaping quotes, backslashes and control bytes.
 */
#include "push/json_text.h"

#include <charconv>

namespace veltrane {
namespace {

// The top value is at depth 0, so at most 65 nested arrays or objects are read; deeper input fails
// rather than recursing further.
constexpr int kMaxDepth = 64;

class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> document() {
        JsonValue value;
        skipBlanks();
        if (!readValue(value, 0)) {
            return std::nullopt;
        }
        skipBlanks();
        if (at_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    bool readValue(JsonValue& value, int depth) {
        if (depth > kMaxDepth || at_ >= text_.size()) {
            return false;
        }
        // Anything that does not start a known value goes to readNumber, which rejects it unless
        // it starts with '-' or a digit.
        switch (text_[at_]) {
            case '{':
                value.type = JsonValue::Type::kObject;
                return readObject(value, depth);
            case '[':
                value.type = JsonValue::Type::kArray;
                return readArray(value, depth);
            case '"':
                value.type = JsonValue::Type::kString;
                return readString(value.text);
            case 't':
                value.type = JsonValue::Type::kBool;
                value.boolean = true;
                return word("true");
            case 'f':
                value.type = JsonValue::Type::kBool;
                return word("false");
            case 'n':
                return word("null");
            default:
                value.type = JsonValue::Type::kNumber;
                return readNumber(value.text);
        }
    }

    bool readObject(JsonValue& value, int depth) {
        ++at_;
        skipBlanks();
        // An empty object is accepted. Otherwise members, each a quoted name, ':' and a value,
        // repeat while a ',' follows, so a trailing comma fails at the missing name.
        if (take('}')) {
            return true;
        }
        do {
            skipBlanks();
            std::string name;
            JsonValue member;
            if (!peek('"') || !readString(name)) {
                return false;
            }
            skipBlanks();
            if (!take(':')) {
                return false;
            }
            skipBlanks();
            if (!readValue(member, depth + 1)) {
                return false;
            }
            // Duplicate names are all kept in order, and member() returns the first.
            value.members.emplace_back(std::move(name), std::move(member));
            skipBlanks();
        } while (take(','));
        return take('}');
    }

    bool readArray(JsonValue& value, int depth) {
        ++at_;
        skipBlanks();
        // A trailing comma, as in "[1,]", fails because readValue then meets ']' and readNumber
        // rejects it.
        if (take(']')) {
            return true;
        }
        do {
            skipBlanks();
            JsonValue item;
            if (!readValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            skipBlanks();
        } while (take(','));
        return take(']');
    }

    bool readString(std::string& out) {
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw bytes below 0x20 must be escaped in JSON, so they fail here.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (!readEscape(out)) {
                    return false;
                }
            } else if (!copyCharacter(out)) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool readEscape(std::string& out) {
        if (++at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_++];
        switch (c) {
            case '"':
            case '\\':
            // JSON allows '/' to be escaped; it decodes to itself.
            case '/':
                out.push_back(c);
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                return readUnicodeEscape(out);
            default:
                return false;
        }
    }

    bool hexUnit(std::uint32_t& unit) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        // The end-pointer check requires all four characters to be hex digits; a sign or a short
        // run fails.
        const auto result = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, unit, 16);
        if (result.ec != std::errc() || result.ptr != text_.data() + at_ + 4) {
            return false;
        }
        at_ += 4;
        return true;
    }

    bool readUnicodeEscape(std::string& out) {
        std::uint32_t unit = 0;
        if (!hexUnit(unit)) {
            return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!word("\\u") || !hexUnit(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    // Code points come only from readUnicodeEscape and never exceed 0x10FFFF, so four bytes
    // suffice. For U+00E9: 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // One UTF-8 character, checked: no overlong form, no surrogate, nothing above U+10FFFF.
    bool copyCharacter(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        std::size_t length = 1;
        std::uint32_t code = lead;
        // 0xC2–0xDF start two bytes, 0xE0–0xEF three and 0xF0–0xF4 four. 0x80–0xC1 and 0xF5–0xFF
        // give length 0 and fail, and leaving out 0xC0 and 0xC1 is what rules out overlong
        // two-byte forms.
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = lead <= 0xEF ? 3 : 0;
            code = lead & 0x0F;
        } else if (lead >= 0xC2) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            length = 0;
        }
        if (length == 0 || at_ + length > text_.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // For example, E0 80 80 decodes to 0 with length 3, which is overlong, so it fails.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        out.append(text_.substr(at_, length));
        at_ += length;
        return true;
    }

    bool readNumber(std::string& out) {
        const std::size_t start = at_;
        take('-');
        // A leading '0' takes no more digits. "[01]" therefore fails at the expected ',' or ']',
        // and a top-level "01" fails in document().
        if (take('0')) {
            // no further leading digits
        } else if (!digits()) {
            return false;
        }
        // A '.' needs at least one digit after it; a lone '-' fails because no digits follow.
        if (take('.') && !digits()) {
            return false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        // The number is stored as its exact text, so large or fractional values keep their form
        // until a caller converts them.
        out = std::string(text_.substr(start, at_ - start));
        return true;
    }

    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }

    bool word(std::string_view expected) {
        // substr stops at the end of the text, so a word cut short compares unequal and fails.
        if (text_.substr(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }

    bool take(char c) {
        if (!peek(c)) {
            return false;
        }
        ++at_;
        return true;
    }

    void skipBlanks() {
        // Only the four JSON whitespace characters are skipped.
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string jsonEscape(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\b':
                escaped += "\\b";
                break;
            case '\f':
                escaped += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    escaped += {'\\', 'u', '0', '0', kHex[(c >> 4) & 0x0F], kHex[c & 0x0F]};
                } else {
                    escaped.push_back(c);
                }
        }
    }
    return escaped;
}

std::string jsonString(std::string_view utf8) {
    return "\"" + jsonEscape(utf8) + "\"";
}

const JsonValue* JsonValue::member(std::string_view name) const {
    if (type != Type::kObject) {
        return nullptr;
    }
    // A linear search; the first member with the name wins.
    for (const auto& [memberName, value] : members) {
        if (memberName == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> JsonValue::integer() const {
    if (type != Type::kNumber) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // from_chars into int64 takes only whole numbers in range. "1.0" stops at '.' and "1e3" at
    // 'e', so the end check rejects both, and out-of-range values fail on ec.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<JsonValue> parseJson(std::string_view utf8) {
    return JsonReader(utf8).document();
}

}  // namespace veltrane
