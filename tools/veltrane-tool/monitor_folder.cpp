/*
 * Opens a data folder without a window. MonitorFolder::open resolves the folder and, on request,
 * lays out its db folder and order store. It then builds an AppContext over an in-memory window
 * and recording services and loads the settings. Notices the workflows show are recorded by those
 * services and drained by takeNotices or reportNotices. The free helpers turn a shop list or a GBK
 * value into terminal lines, and write usage errors.
 */
#include "monitor_folder.h"

#include <filesystem>

#include "config/settings.h"
#include "config/shop_registry.h"
#include "core/data_directory.h"
#include "orders/order_store_file.h"
#include "terminal_text.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

namespace veltrane::tool {

// The paths are replaced by the prepared ones only after prepareDataDirectory reports ready. The
// context is built last, so loadSettings reads the final paths.
std::unique_ptr<MonitorFolder> MonitorFolder::open(const std::optional<std::string>& folderArg,
                                                   bool prepare, std::ostream& err) {
    const std::optional<std::filesystem::path> folder =
        resolveToolDataFolder(folderArg, prepare, err);
    if (!folder) {
        return nullptr;
    }
    std::unique_ptr<MonitorFolder> opened(new MonitorFolder());
    AppPaths paths = makeAppPaths(pathToGbk(*folder));
    if (prepare) {
        const DataDirectoryOutcome prepared = prepareDataDirectory(paths.dataDirectory);
        if (prepared.status != DataDirectoryStatus::kReady) {
            // The failure message is stored as GBK, so it is converted before it reaches the
            // terminal.
            err << "veltrane-tool: " << gbkToUtf8(dataFolderFailedMessage().text) << "\n";
            return nullptr;
        }
        paths = prepared.paths;
        if (!createOrderStoreIfMissing(paths.orderStorePath)) {
            err << "veltrane-tool: the order store cannot be created in " << folder->string()
                << "/db\n";
            return nullptr;
        }
    }
    // The context is built from window_ and fakes_.services(), members of this same object, so it
    // has to go before them (see the destructor).
    opened->context_ = std::make_unique<AppContext>(opened->window_, opened->fakes_.services());
    opened->context_->setPaths(paths);
    loadSettings(*opened->context_);
    return opened;
}

// context_ is released explicitly, before window_ and fakes_ are destroyed.
MonitorFolder::~MonitorFolder() {
    context_.reset();
}

int MonitorFolder::reportNotices(std::ostream& err) {
    const std::vector<std::string> notices = takeNotices();
    for (const std::string& notice : notices) {
        err << "veltrane-tool: " << escapeControls(gbkToUtf8(notice), true) << "\n";
    }
    return static_cast<int>(notices.size());
}

// The shown texts are copied out before the clearing. The notifier is cleared as well, though its
// records are not returned.
std::vector<std::string> MonitorFolder::takeNotices() {
    std::vector<std::string> notices = fakes_.messages.shownTexts();
    fakes_.messages.clear();
    fakes_.notifier.clear();
    return notices;
}

std::unique_ptr<MonitorFolder> openFolderWithShops(std::span<const std::string> args,
                                                   const char* usage, bool prepare,
                                                   std::ostream& err, int& exitCode) {
    // At most one argument, and it may not start with "-". Both "a b" and "--all" put kExitUsage
    // in exitCode.
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("-"))) {
        exitCode = usageError(err, usage);
        return nullptr;
    }
    const std::optional<std::string> folder =
        args.empty() ? std::nullopt : std::optional<std::string>(args[0]);
    std::unique_ptr<MonitorFolder> data = MonitorFolder::open(folder, prepare, err);
    if (!data) {
        exitCode = kExitFailure;
        return nullptr;
    }
    reloadShopList(data->context());
    exitCode = kExitOk;
    return data;
}

std::string terminalField(const std::string& gbk) {
    std::string utf8 = gbkToUtf8(gbk);
    for (char& c : utf8) {
        // These three characters become spaces before escapeControls runs, so they are never
        // written as escapes.
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return escapeControls(utf8, false);
}

void printShops(const WindowState& window, std::ostream& out) {
    for (const ShopRow& row : window.shopRows()) {
        // Any loginCache other than kExpiredMarker prints "valid".
        out << terminalField(row.name) << "\t" << terminalField(row.shopId) << "\t"
            << terminalField(row.waiting) << "\t" << terminalField(row.hidden) << "\t"
            << (row.loginCache == kExpiredMarker ? "expired" : "valid") << "\t"
            << terminalField(row.updateTime) << "\n";
    }
}

// Returns kExitUsage so that a caller can return it directly.
int usageError(std::ostream& err, const char* usage) {
    err << "usage: veltrane-tool " << usage << "\n";
    return kExitUsage;
}

}  // namespace veltrane::tool
