#include "terminal_text.h"

namespace veltrane::tool {

namespace {

// Appends the low byte of value as two lowercase hex digits after the prefix; 0x1B gives "\x1b".
void putEscape(std::string& out, const char* prefix, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so the caller escapes only its lead
    // byte and goes on at the next byte.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string escapeControls(std::string_view utf8, bool keepLineBreaks) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = sequenceLength(utf8.substr(i));
        if (length == 0) {
            putEscape(out, "\\x", c);
            ++i;
        } else if (length == 1 && (c < 0x20 || c == 0x7F)) {
            // A lone carriage return is escaped even with keepLineBreaks, so it cannot send the
            // cursor back over the line.
            const bool lineBreak =
                c == '\n' || c == '\t' || (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n');
            if (keepLineBreaks && lineBreak) {
                out += static_cast<char>(c);
            } else {
                putEscape(out, "\\x", c);
            }
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            putEscape(out, "\\u00", static_cast<unsigned char>(utf8[i + 1]));  // C1
            i += 2;
        } else {
            out.append(utf8.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace veltrane::tool
