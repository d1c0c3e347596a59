// Login-cache sealing: any text unseals (to a text or to nothing) without harm, and any text
// sealed unseals to itself.
#include "config/login_seal.h"
#include "fuzz_target.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Pieces pieces(data, size);
    const std::string_view text = pieces.next();
    const std::string_view key = pieces.next();
    const std::string plain = unsealLoginCache(text, key);
    fuzz::require(plain.size() <= text.size() / 2, "unsealed text is half the digits");
    fuzz::require(unsealLoginCache(sealLoginCache(text, key), key) == text, "seal round trip");
    return 0;
}
