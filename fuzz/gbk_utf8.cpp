// GBK <-> UTF-8 (and UTF-16): any bytes convert both ways; text that came out of one
// direction goes back unchanged.
#include "fuzz_target.h"
#include "text/charset.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = gbkToUtf8(bytes);
    const std::string gbk = utf8ToGbk(bytes);
    const std::string back = utf8ToGbk(utf8);
    fuzz::require(gbkToUtf8(back) == utf8, "GBK made from UTF-8 converts back the same");
    fuzz::require(utf8ToGbk(gbkToUtf8(gbk)) == gbk, "UTF-8 made from GBK converts back the same");
    const std::string utf16 = gbkToUtf16(bytes, true);
    static_cast<void>(utf16ToGbk(utf16));
    static_cast<void>(utf16ToGbk(bytes));
    static_cast<void>(u16ToGbk(gbkToU16(bytes)));
    return 0;
}
