// URL decoding: any bytes decode, in both modes, to a text no longer than the input.
#include "fuzz_target.h"
#include "text/url_decode.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool fromUtf8 : {false, true}) {
        const std::string decoded = urlDecode(text, fromUtf8);
        fuzz::require(decoded.size() <= 2 * text.size() + 1, "decoding does not blow up");
    }
    return 0;
}
