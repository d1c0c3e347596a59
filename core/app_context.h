// The program context: everything a workflow needs besides its arguments. main() (or a
// test, or veltrane-tool) creates one and hands it to every workflow; there are no globals.
//
// Lock order. A thread that holds one of these locks may take only locks further down the
// list, never one further up:
//   1. locks.orderListReload  - a whole reloadOrderList
//   2. locks.orderStore       - an OrderStoreFile span (open ... close) on 待成团.db
//   3. locks.shopListReload   - a whole reloadShopList
//   4. the per-file lock of a profile file (taken inside config/profile_file)
// Before all of them comes the data folder's update lock between processes, held for a whole
// order update (orders/folder_update_lock.h).
// An order update holds locks.orderStore from open to close and releases it before it
// reloads the order list. locks.updateRunning and locks.onlineCheckRunning are claimed with
// a RunGuard (core/run_guard.h): a second start while one runs is skipped.
//
// Destroy the context before the window state and the services it refers to: its
// destructor stops and joins the worker threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include "core/notifier.h"
#include "core/services.h"
#include "core/window_state.h"
#include "core/worker_threads.h"

namespace veltrane {

class TrustStores;  // net/http_session.h

// The data directory and the three data files in it (GBK texts). All empty until the
// start-up has laid out the data directory (core/data_directory.h builds them).
struct AppPaths {
    std::string dataDirectory;     // the folder of the executable, no trailing separator
    std::string shopRegistryPath;  // dataDirectory + "/db/店铺.cfg"
    std::string orderStorePath;    // dataDirectory + "/db/待成团.db"
    std::string settingsPath;      // dataDirectory + "/db/设置.cfg"

    bool ready() const { return !dataDirectory.empty(); }
    bool operator==(const AppPaths&) const = default;
};

struct AppLocks {
    std::mutex orderListReload;
    std::mutex orderStore;
    std::mutex shopListReload;
    std::atomic<bool> updateRunning{false};
    std::atomic<bool> onlineCheckRunning{false};
};

// The outside services a context refers to (not owned).
struct AppServices {
    TimedMessageBox& messages;
    Shell& shell;
    Sound& sound;
    Browser& browser;
    const Clock& clock;
    Notifier& notifier;
};

class AppContext {
  public:
    AppContext(WindowState& window, const AppServices& services)
        : window(window),
          messages(services.messages),
          shell(services.shell),
          sound(services.sound),
          browser(services.browser),
          clock(services.clock),
          notifier(services.notifier) {}
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    WindowState& window;
    TimedMessageBox& messages;
    Shell& shell;
    Sound& sound;
    Browser& browser;
    const Clock& clock;
    Notifier& notifier;

    // Paths: set once by the start-up, read by everyone; copies, safe from any thread.
    void setPaths(AppPaths paths) {
        std::lock_guard lock(pathsMutex_);
        paths_ = std::move(paths);
    }
    AppPaths paths() const {
        std::lock_guard lock(pathsMutex_);
        return paths_;
    }
    std::string dataDirectory() const { return paths().dataDirectory; }
    std::string shopRegistryPath() const { return paths().shopRegistryPath; }
    std::string orderStorePath() const { return paths().orderStorePath; }
    std::string settingsPath() const { return paths().settingsPath; }

    // Seconds to the next automatic update; read and written whole.
    std::atomic<std::int64_t> countdownSeconds{0};
    // Store count just before the last update emptied it (0 at start).
    std::atomic<std::int32_t> previousOrderCount{0};
    // Store count at the last order-list reload.
    std::atomic<std::int32_t> orderTotal{0};
    // Set by 按钮_订单_显示全部: the next order-list reload ignores the receiver feature.
    std::atomic<bool> showAllOnce{false};

    // The certificate trust stores this context's requests share, kept as long as the context,
    // so that a long-lived process (the window, the watcher) loads the system's authorities
    // and the 证书文件 once and not once per run. The first caller's `make` makes them; the
    // context only keeps them (net/context_trust.h is the way to them).
    using TrustStoresMaker = std::shared_ptr<TrustStores> (*)();
    std::shared_ptr<TrustStores> trustStores(TrustStoresMaker make) {
        std::lock_guard lock(trustStoresMutex_);
        if (trustStores_ == nullptr) {
            trustStores_ = make();
        }
        return trustStores_;
    }

    AppLocks locks;

  private:
    mutable std::mutex pathsMutex_;
    AppPaths paths_;
    std::mutex trustStoresMutex_;
    std::shared_ptr<TrustStores> trustStores_;

  public:
    // Worker threads of updates and online checks. Declared last, so it is destroyed
    // (stopped and joined) before anything else of the context.
    WorkerThreads workers;
};

}  // namespace veltrane
