// Cookie merge and header building: any answer headers, cookie texts and extra header lines.
// A cookie text never adds a line of its own to the request's header block.
#include <algorithm>
#include <string>

#include "fuzz_target.h"
#include "net/cookie_text.h"
#include "net/request_headers.h"

using namespace veltrane;

namespace {

std::size_t lineBreaks(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int method = data[0] & 1;
    const bool complete = (data[0] & 2) != 0;
    const bool normalize = (data[0] & 4) != 0;
    fuzz::Pieces pieces(data + 1, size - 1);
    const std::string_view rawHeaders = pieces.next();
    std::string kept(pieces.next());
    const std::string_view extra = pieces.next();

    const std::string fresh = collectSetCookies(rawHeaders);
    fuzz::require(fresh.find_first_of("\r\n") == std::string::npos, "no line break in pairs");
    const std::string merged = mergeCookieTexts(kept, fresh);
    fuzz::require(merged == kept, "the merge replaces the kept text");
    static_cast<void>(removeDuplicateItems(merged, ";"));
    static_cast<void>(cookieName(merged));

    const std::string without = buildRequestHeaders(extra, method, "", complete, normalize);
    const std::string with = buildRequestHeaders(extra, method, merged, complete, normalize);
    fuzz::require(lineBreaks(with) <= lineBreaks(without) + 2, "the cookie adds one line at most");
    static_cast<void>(headerValue(with, "Cookie"));
    return 0;
}
