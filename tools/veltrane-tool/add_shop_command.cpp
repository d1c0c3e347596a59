// veltrane-tool add-shop: the shop capture without the browser. The back office is asked whom
// the cookies of a file belong to, and the shop is stored sealed in DATA_DIR/db/店铺.cfg, as the
// button after a login in the embedded browser does. Cookies never come from the command line.
#include <optional>
#include <string>

#include "input_file.h"
#include "monitor_folder.h"
#include "net/cookie_text.h"
#include "net/shop_capture.h"
#include "terminal_text.h"
#include "text/charset.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "add-shop [DATA_DIR] --cookie-file FILE";

// The cookie text of the file: one line ("name=value; name=value"), blanks and line end around
// it dropped. Nothing when the file cannot be read, is larger than kCookieFileCap or holds no
// single line.
std::optional<std::string> readCookieFile(const std::string& path, std::ostream& err) {
    std::string problem;
    std::optional<std::string> read = readInputFile(path, kCookieFileCap, problem);
    if (!read) {
        err << "veltrane-tool: " << escapeControls(problem, false) << "\n";
        return std::nullopt;
    }
    std::string text = std::move(*read);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) {
        ++start;
    }
    text.erase(0, start);
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos) {
        err << "veltrane-tool: " << escapeControls(path, false)
            << " must hold the cookies on one line\n";
        return std::nullopt;
    }
    return utf8ToGbk(text);
}

// The reason a capture stored nothing, in the tool's words.
std::string captureFailureReason(const CaptureResult& result) {
    switch (result.failure) {
        case CaptureFailure::kNetwork:
            return "network failure at the back office (" + gbkToUtf8(result.detail) + ")";
        case CaptureFailure::kTls:
            return "TLS failure at the back office (" + gbkToUtf8(result.detail) + ")";
        case CaptureFailure::kNameTaken:
            return "another shop is stored as '" + terminalField(result.detail) +
                   "', a name that differs only in letter case";
        case CaptureFailure::kWrite:
            return "the shop registry could not be written";
        case CaptureFailure::kTooLong:
            return "the login's cookies would pass " + std::to_string(kCookieTextLimit) +
                   " bytes, more than back-office servers accept in a request";
        case CaptureFailure::kSuperseded:
            return "'" + terminalField(result.detail) +
                   "' got another login or was deleted while this one was checked; it keeps "
                   "what it has";
        case CaptureFailure::kLogin:
        case CaptureFailure::kNone:
            break;
    }
    return "the back office names no shop for these cookies (not a login)";
}

}  // namespace

int runAddShopCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> folder;
    std::optional<std::string> cookieFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cookie-file" && i + 1 < args.size() && !cookieFile) {
            cookieFile = args[++i];
        } else if (!folder && !args[i].starts_with("-")) {
            folder = args[i];
        } else {
            return usageError(err, kUsage);
        }
    }
    if (!cookieFile) {
        return usageError(err, kUsage);
    }
    const std::optional<std::string> cookies = readCookieFile(*cookieFile, err);
    if (!cookies) {
        return kExitFailure;
    }
    std::unique_ptr<MonitorFolder> data = MonitorFolder::open(folder, true, err);
    if (!data) {
        return kExitFailure;
    }
    const CaptureResult result = captureShopLogin(data->context(), *cookies);
    const std::optional<CapturedShop>& shop = result.shop;
    if (!shop) {
        err << "veltrane-tool: " << captureFailureReason(result) << "; nothing stored\n";
        return kExitFailure;
    }
    out << "added\t" << terminalField(shop->name) << "\t" << terminalField(shop->mallId) << "\n";
    return kExitOk;
}

}  // namespace veltrane::tool
