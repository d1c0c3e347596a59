/*
 * Runs the start-up in order. It prepares the data folder and ends the program if that fails,
 * creates the order store if missing, applies the browser settings and stores the paths in the
 * context. It then loads the settings, shop list and order list, refreshes the usage counter, runs
 * the online check and restarts the countdown. The stop token is checked before each step and
 * after the check, so a closing program gets kStopped without starting further work.
 */
#include "app/startup.h"

#include "config/settings.h"
#include "config/shop_registry.h"
#include "config/update_interval.h"
#include "core/data_directory.h"
#include "net/online_check.h"
#include "net/usage_counter.h"
#include "orders/order_list.h"
#include "orders/order_store_file.h"

namespace veltrane {

StartupOutcome runStartup(AppContext& context, std::string_view dataDirectory,
                          const StartupHooks& hooks, std::stop_token stop) {
    const DataDirectoryOutcome folder = prepareDataDirectory(dataDirectory);
    if (folder.status != DataDirectoryStatus::kReady) {
        context.messages.showTimedMessage(dataFolderFailedMessage());
        if (hooks.endProgram) {
            hooks.endProgram();
        }
        return StartupOutcome::kFolderFailed;
    }
    // A failed write is not looked at here: the order-list reload reports the store.
    createOrderStoreIfMissing(folder.paths.orderStorePath);
    if (hooks.applyBrowserSettings) {
        hooks.applyBrowserSettings(folder.paths.dataDirectory);
    }
    context.setPaths(folder.paths);

    // Each step begins only while the program is not closing.
    const auto steps = {
        +[](AppContext& c, std::stop_token) { loadSettings(c); },
        +[](AppContext& c, std::stop_token) { reloadShopList(c); },
        +[](AppContext& c, std::stop_token) { reloadOrderList(c); },
        +[](AppContext& c, std::stop_token) { refreshUsageCounter(c); },
    };
    // The unary + turns each captureless lambda into a plain function pointer, so the initializer
    // list has one element type.
    for (const auto step : steps) {
        if (stop.stop_requested()) {
            return StartupOutcome::kStopped;
        }
        step(context, stop);
    }
    if (stop.stop_requested()) {
        return StartupOutcome::kStopped;
    }
    CheckReport report;
    const bool checked = checkShopsOnline(context, stop, &report);
    // A stop during the check returns before onlineCheckDone, even when the check reported.
    if (stop.stop_requested()) {
        return StartupOutcome::kStopped;
    }
    if (checked && hooks.onlineCheckDone) {
        hooks.onlineCheckDone(report);
    }
    // Reached only when every step has run and no stop came.
    restartCountdown(context);
    return StartupOutcome::kRunning;
}

}  // namespace veltrane
