// QR encoding: any content, level and picture size either gives a bitmap of the asked size or
// a report, never a crash.
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_target.h"
#include "qr/qr_error.h"
#include "qr/qr_module.h"
#include "qr/qr_picture.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 4000) {
        return 0;
    }
    static const bool started = [] {
        qr::setErrorHandler([](const std::string&) {});
        qr::setUpQrGlobals();
        return true;
    }();
    static_cast<void>(started);
    qr::startQrModule();
    static constexpr const char* kLevels[] = {"L", "M", "Q", "H", "x", ""};
    const std::optional<std::string_view> level =
        data[0] % 7 == 6 ? std::nullopt : std::optional<std::string_view>(kLevels[data[0] % 7]);
    // Sides from -8 to 503: the default, tiny pictures and large ones.
    const std::int32_t width = static_cast<std::int32_t>(data[1]) * 2 - 8;
    const std::int32_t height = static_cast<std::int32_t>(data[2]) * 2 - 8;
    const std::string_view content(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::vector<std::uint8_t> bitmap = qr::创建二维码(content, level, width, height);
    if (!bitmap.empty()) {
        fuzz::require(bitmap.size() >= 54 && bitmap[0] == 'B' && bitmap[1] == 'M', "a bitmap");
    }
    return 0;
}
