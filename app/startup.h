// The background part of the start-up, on a thread of its own: lays out the data directory,
// writes the empty order store, applies the browser settings, loads the settings, the shop
// list and the order list, refreshes the usage counter, checks every shop's login once and
// finally starts the update countdown. The window is shown and usable meanwhile.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/app_context.h"
#include "net/online_check.h"

namespace veltrane {

struct StartupHooks {
    // Step 4: the embedded browser's user agent, cache and cookie folders under the data
    // directory (GBK path).
    std::function<void(const std::string& dataDirectory)> applyBrowserSettings;
    // Called after the notice that the "db" folder cannot be created: ends the program.
    std::function<void()> endProgram;
    // The online check of the start-up has ended (not when it was stopped).
    std::function<void(const CheckReport& report)> onlineCheckDone;
};

enum class StartupOutcome {
    kRunning,       // every step ran; the countdown ticks
    kFolderFailed,  // the "db" folder could not be created; the notice was shown, the end asked
    kStopped,       // the program is closing: the remaining steps were left out
};

// Runs the steps in order on the calling thread. A stop request leaves out the steps that
// have not begun (the online check also ends between two shops).
StartupOutcome runStartup(AppContext& context, std::string_view dataDirectory,
                          const StartupHooks& hooks, std::stop_token stop = {});

}  // namespace veltrane
