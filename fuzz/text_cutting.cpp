// Cutting texts at markers: any text, markers and start position; what comes back is a part of
// the text.
#include "fuzz_target.h"
#include "text/text_cut.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool ignoreCase = (data[0] & 1) != 0;
    const long long startPos = static_cast<signed char>(data[1]);
    fuzz::Pieces pieces(data + 2, size - 2);
    const std::string_view text = pieces.next();
    const std::string_view start = pieces.next();
    const std::string_view end = pieces.next();

    const std::string between = textBetween(text, start, end, startPos, ignoreCase);
    fuzz::require(between.size() <= text.size(), "between is a part");
    const std::string before = textBefore(text, start, startPos, ignoreCase);
    fuzz::require(text.starts_with(before), "before is a prefix");
    const std::string after = textAfterLast(text, end, ignoreCase);
    fuzz::require(text.ends_with(after), "after is a suffix");
    for (std::size_t from : {std::size_t{0}, text.size() / 2, text.size(), text.size() + 3}) {
        const std::size_t at = findGbk(text, start, from, ignoreCase);
        fuzz::require(at == std::string_view::npos || at + start.size() <= text.size(),
                      "found inside the text");
    }
    return 0;
}
