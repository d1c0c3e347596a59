/*
 * Splits form or query text into name/value pairs. formPairs cuts the text at each '&', splits
 * each item at its first '=', and passes both halves through formDecode. formDecode turns '+' into
 * a space and a valid '%XX' into one byte. Each half is decoded exactly once, so a '%' or '&'
 * produced by decoding is never read again.
 */
#include "tools/sim/sim_form.h"

namespace veltrane::sim {
namespace {

// Gives the value of one hex digit of either case, or -1; formDecode uses -1 to leave a malformed
// escape as literal text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            // Both digits were checked above, so "%4a" gives 4*16+10 = 74. A "%4" at the end of
            // the text, or "%zz", fails the test and the '%' is copied as is.
            out.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            // Skips the two digits just used; the loop's ++i then moves past them.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> formPairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // The <= lets the last item after the final '&' (or the whole text when there is none) be
    // read. An empty item from "a&&b" or from a trailing '&' is dropped. Example: "x=1&y" gives
    // (x,1) and (y,"").
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        // Only the first '=' splits, so "a=b=c" gives name a and value b=c.
        const std::size_t eq = item.find('=');
        if (!item.empty()) {
            pairs.emplace_back(formDecode(item.substr(0, eq)),
                               eq == std::string::npos ? "" : formDecode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace veltrane::sim
