/*
 * Parses JSON text into a SimJson tree by recursive descent. readSimJson first rejects the whole
 * text if it is not well-formed UTF-8, then runs readValue over a Cursor that holds the text and a
 * read position. readValue dispatches on the next character to the string, number, word and list
 * readers, and readList calls readValue back for each item. Any reader that fails returns false at
 * once, and the failure passes straight up. Only whitespace may follow the single top-level value.
 */
#include "tools/sim/sim_json_reader.h"

#include <cstdint>
#include <cstdlib>

namespace veltrane::sim {
namespace {

// Walks each byte sequence. Lead bytes 0xC2–0xDF, 0xE0–0xEF and 0xF0–0xF4 announce one, two or
// three continuation bytes. Any other lead of 0x80 or more fails; the 0xC2 floor also excludes
// two-byte overlong forms.
bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t code = lead;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i+more, so that index must be inside the text; a
        // sequence cut off at the end fails.
        if (i + more >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects three-byte overlong forms and UTF-16 surrogate values, and four-byte forms that
        // are overlong or above U+10FFFF. For example, ED A0 80 decodes to 0xD800 and fails.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// A read position over a borrowed text, which must outlive the cursor. peek returns '\0' past the
// end, so callers can look ahead without checking bounds.
struct Cursor {
    const std::string& text;
    std::size_t at = 0;

    bool end() const { return at >= text.size(); }
    char peek() const { return end() ? '\0' : text[at]; }
    void blanks() {
        while (!end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++at;
        }
    }
    // Consumes c only when it is next; at the end it never consumes, even for '\0'.
    bool eat(char c) {
        if (peek() != c || end()) {
            return false;
        }
        ++at;
        return true;
    }
};

// Declared ahead because readList and readValue call each other.
bool readValue(Cursor& in, SimJson& value, int depth);

// Encodes a code point below 0x110000 as one to four UTF-8 bytes. Its only caller is readString,
// which has already rejected lone surrogates.
void putUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads exactly four characters at the cursor as a hex number and moves past them even when they
// are invalid. It returns true only if strtoul used all four and none of them is a sign or a
// space.
bool readHex4(Cursor& in, std::uint32_t& unit) {
    if (in.at + 4 > in.text.size()) {
        return false;
    }
    const std::string digits = in.text.substr(in.at, 4);
    char* stop = nullptr;
    unit = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), &stop, 16));
    in.at += 4;
    return stop == digits.c_str() + 4 && digits.find_first_of("+- ") == std::string::npos;
}

// Called with the cursor on the opening quote. Plain bytes are copied and escapes are decoded into
// out. wireBytes counts the bytes between the quotes as sent, so the escaped text a\n counts 3
// wire bytes for 2 decoded ones. A raw control byte, or reaching the end of the text before the
// closing quote, fails.
bool readString(Cursor& in, std::string& out, std::size_t& wireBytes) {
    const std::size_t start = ++in.at;
    // kSimple and kMeant line up by position: the escape letter at an index of kSimple maps to the
    // byte at the same index of kMeant.
    static const std::string kSimple = "\"\\/bfnrt";
    static const std::string kMeant = "\"\\/\b\f\n\r\t";
    while (!in.end()) {
        const char c = in.text[in.at++];
        if (c == '"') {
            wireBytes = in.at - 1 - start;
            return true;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = in.peek();
        ++in.at;
        const std::size_t simple = kSimple.find(e);
        if (simple != std::string::npos && e != '\0') {
            out += kMeant[simple];
            continue;
        }
        std::uint32_t unit = 0;
        if (e != 'u' || !readHex4(in, unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!in.eat('\\') || !in.eat('u') || !readHex4(in, low) || low < 0xDC00 ||
                low > 0xDFFF) {
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        putUtf8(out, unit);
    }
    return false;
}

// Checks the JSON number grammar and keeps the text as written, without converting it. It allows
// an optional '-' and an integer part with no leading zero unless that part is a lone 0 (01 fails;
// 0 and -0 pass). An optional fraction needs at least one digit, and an optional exponent takes an
// optional sign and at least one digit.
bool readNumber(Cursor& in, std::string& out) {
    const std::size_t start = in.at;
    in.eat('-');
    const auto digits = [&in] {
        const std::size_t from = in.at;
        while (in.peek() >= '0' && in.peek() <= '9') {
            ++in.at;
        }
        return in.at - from;
    };
    const std::size_t whole = digits();
    // in.at - whole is the position of the first digit of the integer part.
    if (whole == 0 || (whole > 1 && in.text[in.at - whole] == '0')) {
        return false;
    }
    if (in.eat('.') && digits() == 0) {
        return false;
    }
    if (in.eat('e') || in.eat('E')) {
        if (!in.eat('+')) {
            in.eat('-');
        }
        if (digits() == 0) {
            return false;
        }
    }
    out = in.text.substr(start, in.at - start);
    return true;
}

// Shared by objects and arrays, and called with the cursor on the opening bracket. An empty
// container closes at once. Otherwise each item, with a quoted name and ':' for objects, is read
// at depth + 1 and appended in order, duplicate names included. After each item a ',' continues or
// the closing bracket must follow. A trailing comma fails because the next item read meets the
// bracket.
bool readList(Cursor& in, SimJson& value, int depth, bool object) {
    ++in.at;
    in.blanks();
    if (in.eat(object ? '}' : ']')) {
        return true;
    }
    for (;;) {
        in.blanks();
        SimJson item;
        std::string name;
        if (object) {
            std::size_t ignored = 0;
            if (in.peek() != '"' || !readString(in, name, ignored)) {
                return false;
            }
            in.blanks();
            if (!in.eat(':')) {
                return false;
            }
            in.blanks();
        }
        if (!readValue(in, item, depth + 1)) {
            return false;
        }
        if (object) {
            value.members.emplace_back(std::move(name), std::move(item));
        } else {
            value.items.push_back(std::move(item));
        }
        in.blanks();
        if (in.eat(',')) {
            continue;
        }
        return in.eat(object ? '}' : ']');
    }
}

// Matches an exact literal at the cursor; compare limits the length to what remains, so a cut-off
// word fails.
bool readWord(Cursor& in, const char* word) {
    const std::string expected(word);
    if (in.text.compare(in.at, expected.size(), expected) != 0) {
        return false;
    }
    in.at += expected.size();
    return true;
}

// Nesting deeper than 100 levels fails, which bounds the recursion. Any character that does not
// start a container, string or literal goes to readNumber, which rejects it.
bool readValue(Cursor& in, SimJson& value, int depth) {
    if (depth > 100) {
        return false;
    }
    switch (in.peek()) {
        case '{':
            value.type = SimJson::Type::Object;
            return readList(in, value, depth, true);
        case '[':
            value.type = SimJson::Type::Array;
            return readList(in, value, depth, false);
        case '"':
            value.type = SimJson::Type::String;
            return readString(in, value.text, value.wireBytes);
        case 't':
            value.type = SimJson::Type::Bool;
            value.text = "true";
            return readWord(in, "true");
        case 'f':
            value.type = SimJson::Type::Bool;
            value.text = "false";
            return readWord(in, "false");
        // null leaves the type at its default, Null.
        case 'n':
            return readWord(in, "null");
        default:
            value.type = SimJson::Type::Number;
            return readNumber(in, value.text);
    }
}

}  // namespace

// A linear search that returns the first member with that name, so any later duplicates are never
// reached. A value that is not an object always gives nullptr.
const SimJson* SimJson::at(const std::string& name) const {
    if (type == Type::Object) {
        for (const auto& member : members) {
            if (member.first == name) {
                return &member.second;
            }
        }
    }
    return nullptr;
}

std::string SimJson::stringAt(const std::string& name) const {
    const SimJson* member = at(name);
    return member != nullptr && member->type == Type::String ? member->text : std::string();
}

// On failure, value may already hold part of the tree.
bool readSimJson(const std::string& text, SimJson& value) {
    if (!validUtf8(text)) {
        return false;
    }
    Cursor in{text};
    in.blanks();
    if (!readValue(in, value, 0)) {
        return false;
    }
    in.blanks();
    return in.end();
}

}  // namespace veltrane::sim
