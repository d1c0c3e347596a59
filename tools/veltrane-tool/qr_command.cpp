// veltrane-tool qr: the QR picture of a text as a bitmap file. A picture too small for the symbol
// with its quiet zone is refused (exit 1) rather than written cut off.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "config/atomic_file.h"
#include "qr/qr_error.h"
#include "qr/qr_module.h"
#include "qr/qr_picture.h"
#include "text/charset.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

// The usage text ends in a newline and follows the problem line on any option error.
constexpr std::string_view kUsage =
    "usage: veltrane-tool qr TEXT -o FILE.bmp [--level L|M|Q|H] [--width W] [--height H]\n";
// Larger pictures would take hundreds of megabytes for no use.
constexpr std::int64_t kMaxPictureSide = 4096;
// The picture side when none (or none above zero) is given, and the quiet zone on each side of
// the symbol, in modules (qr/qr_picture.h).
constexpr std::int64_t kDefaultPictureSide = 100;
constexpr std::int64_t kQuietModules = 2;

// Each option stays empty until it is given, and a repeated option keeps its last value.
// parseOptions requires text and output.
struct QrOptions {
    std::optional<std::string> text;
    std::optional<std::string> output;
    std::optional<std::string> level;
    std::optional<std::int64_t> width;
    std::optional<std::int32_t> height;
};

// std::from_chars takes an optional leading minus but no plus sign or spaces, and the whole text
// must be consumed. "12x" and "" are refused, as is 4097. Zero and negatives pass here and later
// stand for the default side.
std::optional<std::int64_t> parseSide(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value > kMaxPictureSide) {
        return std::nullopt;
    }
    return value;
}

// The options, or the reason they are wrong.
std::optional<QrOptions> parseOptions(std::span<const std::string> args, std::string& problem) {
    QrOptions options;
    // After "--" every argument counts as TEXT, so a text that begins with "-" can be given as "--
    // -x".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = !optionsEnded && (arg == "-o" || arg == "--level" ||
                                                  arg == "--width" || arg == "--height");
        if (takesValue) {
            if (i + 1 >= args.size()) {
                problem = arg + " needs a value";
                return std::nullopt;
            }
            const std::string& value = args[++i];
            if (arg == "-o") {
                options.output = value;
            } else if (arg == "--level") {
                options.level = value;
            } else {
                const auto side = parseSide(value);
                if (!side) {
                    problem =
                        arg + " must be a whole number up to " + std::to_string(kMaxPictureSide);
                    return std::nullopt;
                }
                if (arg == "--width") {
                    options.width = *side;
                } else {
                    // Values below -1 are raised to -1, which keeps the cast within the int32
                    // range. Any value up to zero later means the default side anyway.
                    options.height = static_cast<std::int32_t>(std::max<std::int64_t>(*side, -1));
                }
            }
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option " + arg;
            return std::nullopt;
        } else if (options.text) {
            problem = "only one TEXT may be given";
            return std::nullopt;
        } else {
            options.text = arg;
        }
    }
    if (!options.text || !options.output) {
        // When both are missing, the missing text is reported.
        problem = !options.text ? "TEXT is missing" : "-o FILE is missing";
        return std::nullopt;
    }
    return options;
}

// Indicator 1 gives "numeric", 2 gives "alphanumeric", and any other gives "byte".
std::string_view modeWord(const qr::EncodeMode& mode) {
    switch (mode.indicator()) {
        case 1:
            return "numeric";
        case 2:
            return "alphanumeric";
        default:
            return "byte";
    }
}

// Why the picture cannot show the symbol just encoded (theQrCode()), or nothing when it can: a
// side smaller than the symbol with its quiet zone would cut the symbol off, unscannable.
std::optional<std::string> pictureTooSmall(const QrOptions& options) {
    std::int64_t modules = 0;
    {
        // The lock is held only while the shared symbol is read, inside its own block.
        std::lock_guard<std::mutex> lock(qr::theQrCodeMutex());
        // A 21-module symbol needs 21 + 2 × 2 = 25 pixels per side. The default side of 100 covers
        // it, while --width 20 is refused.
        modules = qr::theQrCode().matrixWidth() + 2 * kQuietModules;
    }
    const auto side = [](auto given) -> std::int64_t {
        return given && *given > 0 ? *given : kDefaultPictureSide;
    };
    const std::int64_t width = side(options.width);
    const std::int64_t height = side(options.height);
    if (width >= modules && height >= modules) {
        return std::nullopt;
    }
    return "a " + std::to_string(width) + "x" + std::to_string(height) +
           " picture is smaller than the symbol with its quiet zone (" + std::to_string(modules) +
           " modules); give --width and --height of at least " + std::to_string(modules);
}

}  // namespace

// The steps run in this order: options, error handler, QR setup, encoding, handler restored, size
// check, write, report line. The size check reads the symbol the encoding just left in theQrCode,
// so it must come after it. It also runs before the write, so a picture that is too small leaves
// no file.
int runQrCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::string problem;
    const auto options = parseOptions(args, problem);
    if (!options) {
        err << "veltrane-tool qr: " << problem << "\n" << kUsage;
        return kExitUsage;
    }
    // A report of the QR module ends the command, not the process.
    std::optional<std::string> report;
    qr::ErrorHandler previous =
        qr::setErrorHandler([&](const std::string& text) { report = report.value_or(text); });
    qr::setUpQrGlobals();
    qr::startQrModule();
    // The text and the level reach the QR module as GBK, and its reports come back as GBK.
    const std::string content = utf8ToGbk(*options->text);
    const std::string level = options->level ? utf8ToGbk(*options->level) : std::string();
    const auto bitmap = qr::创建二维码(
        content, options->level ? std::optional<std::string_view>(level) : std::nullopt,
        options->width, options->height);
    // The handler captures report by reference, so the previous handler is put back before report
    // can go out of scope. This happens ahead of every return below.
    qr::setErrorHandler(std::move(previous));
    if (bitmap.empty()) {
        // Without a captured report, the module's own report text is used.
        std::string text = gbkToUtf8(report.value_or(qr::errorReportText()));
        // Each "\r\n" loses its "\r", and the search goes on from the "\n" left at at. So
        // "a\r\nb\r\nc" becomes "a\nb\nc".
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at)) {
            text.erase(at, 1);  // terminal line ends
        }
        err << gbkToUtf8(std::string(qr::kErrorReportTitle)) << "\n" << text << "\n";
        return kExitFailure;
    }
    if (const std::optional<std::string> small = pictureTooSmall(*options)) {
        err << "veltrane-tool qr: " << *small << "\n";
        return kExitFailure;
    }
    const std::filesystem::path path(*options->output);
    // The whole bitmap goes out in one replaceFileAtomically call. On false, the message names
    // only the path.
    if (!replaceFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bitmap.data()), bitmap.size()),
            FileAccess::kShared)) {
        err << "veltrane-tool qr: cannot write " << *options->output << "\n";
        return kExitFailure;
    }
    // The lock is taken again while the fields of the shared symbol are read for the report line.
    std::lock_guard<std::mutex> lock(qr::theQrCodeMutex());
    const qr::二维码类& record = qr::theQrCode();
    // A line looks like "version=1 level=M mask=3 modules=21 mode=byte".
    out << "version=" << record.version() << " level=" << record.level().name()
        << " mask=" << record.maskPattern() << " modules=" << record.matrixWidth()
        << " mode=" << modeWord(record.mode()) << "\n";
    return kExitOk;
}

}  // namespace veltrane::tool
