// One order update at a time per data folder, between processes: the window, `veltrane-tool
// update` and the watcher may all work on one folder, and two updates must not interleave
// (each would rewrite the store from what it loaded before the other wrote). An update holds
// an advisory lock on db/更新.lock (config/file_lock.h) from before it loads the store until it
// has written it and reloaded the list, network included. A second update waits for the
// first to end rather than being skipped, so the next interval's update is never lost; while
// it waits the countdown label says kWaitingForOtherUpdateText. Within one process the
// update-running flag (core/run_guard.h) still skips a second start; the lock excludes two
// contexts of one process too.
//
// Lock order: the folder's update lock comes before every lock of core/app_context.h.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "config/file_lock.h"
#include "core/app_context.h"

namespace veltrane {

inline constexpr std::string_view kWaitingForOtherUpdateText = "等待另一个进程的更新结束…";

// The data folder's update lock, held while the result lives. Waits while another update
// holds it (saying so in the countdown label, and calling `whileWaiting` once when set).
// Nothing when `stop` ended the wait. When
// the lock file cannot be made (a read-only folder) the result holds no lock and the update
// runs unlocked, as every file lock does there.
std::unique_ptr<FileLock> waitForFolderUpdateLock(AppContext& context, std::stop_token stop,
                                                  const std::function<void()>& whileWaiting = {});

}  // namespace veltrane
