#include "net/online_check.h"

#include <string>
#include <utility>
#include <vector>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/settings.h"
#include "config/shop_registry.h"
#include "core/exclusive_run.h"
#include "net/mall_info.h"
#include "net/parallel_shops.h"
#include "net/service_addresses.h"
#include "text/date_time.h"
#include "text/pending_input.h"

namespace veltrane {

namespace {

enum class LoginState { kValid, kExpired, kUnknown };

LoginState checkOneShop(const ServiceAddresses& addresses, const std::string& key,
                        const ShopRow& row, HttpSession& session, std::stop_token stop) {
    std::string cookies = unsealLoginCache(row.loginCache, key);
    bool outage = false;
    const MallInfo info =
        queryMallInfo(addresses.backOffice, addresses.caFile, cookies, &outage, &session, stop);
    if (info.name == row.name) {
        return LoginState::kValid;
    }
    return outage ? LoginState::kUnknown : LoginState::kExpired;
}

// Records the outcome of one shop in 店铺.cfg and in its row (when the row still shows it).
bool recordOutcome(AppContext& context, const std::string& registryPath, const std::string& key,
                   int rowIndex, const ShopRow& row, LoginState state) {
    const std::string checkedAt = formatDateTime(context.clock.now(), 2, 0);
    bool written = false;
    if (state == LoginState::kValid) {
        written = writeProfileValue(registryPath, row.name, kShopTimeKey, checkedAt);
    } else {
        const std::string sealedMarker = sealLoginCache(kExpiredMarker, key);
        written = ProfileFile::update(registryPath, [&](ProfileDocument& registry) {
            registry.setValue(row.name, kShopLoginKey, sealedMarker);
            registry.setValue(row.name, kShopTimeKey, checkedAt);
        });
    }
    const std::optional<ShopRow> shown = context.window.shopRow(rowIndex);
    if (!shown || shown->name != row.name) {
        return written;  // the list was rebuilt meanwhile; the reload at the end shows the outcome
    }
    if (state == LoginState::kExpired) {
        context.window.setShopCell(rowIndex, 5, std::string(kExpiredMarker));
    }
    context.window.setShopCell(rowIndex, 6, formatDateTime(context.clock.now(), 2, 0));
    return written;
}

void runClaimedCheck(AppContext& context, std::stop_token stop, CheckReport& report) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    context.window.setEnabled(Button::kCheckOnline, false);
    const ServiceAddresses addresses = loadServiceAddresses(context.settingsPath());
    const std::string key = loginCacheKey(context.settingsPath());
    const std::string registryPath = context.shopRegistryPath();
    const std::vector<ShopRow> rows = context.window.shopRows();
    std::vector<LoginState> states(rows.size(), LoginState::kUnknown);
    forEachShopInParallel(static_cast<int>(rows.size()), parallelShopCount(context.settingsPath()),
                          stop, [&](int i, HttpSession& session, std::stop_token token) {
                              states[static_cast<std::size_t>(i)] =
                                  checkOneShop(addresses, key, rows[static_cast<std::size_t>(i)],
                                               session, token);
                              pumpPendingInput();
                          });
    // The outcomes in shop-list order, each shop's written once, on this thread.
    for (int i = 0; i < static_cast<int>(rows.size()) && !stop.stop_requested(); ++i) {
        const LoginState state = states[static_cast<std::size_t>(i)];
        if (state == LoginState::kUnknown) {
            report.failedShops.push_back(rows[static_cast<std::size_t>(i)].name);
        } else if (!recordOutcome(context, registryPath, key, i, rows[static_cast<std::size_t>(i)],
                                  state)) {
            report.writeFailed = true;
        }
    }
    context.window.setEnabled(Button::kCheckOnline, true);
    reloadShopList(context);
}

}  // namespace

bool checkShopsOnline(AppContext& context, std::stop_token stop, CheckReport* report) {
    CheckReport local;
    CheckReport& out = report != nullptr ? *report : local;
    return runExclusive(
        context.locks.onlineCheckRunning, std::move(stop),
        [&context, &out](std::stop_token token) { runClaimedCheck(context, token, out); });
}

bool startOnlineCheck(AppContext& context) {
    return startExclusive(context.workers, context.locks.onlineCheckRunning,
                          [&context](std::stop_token token) {
                              CheckReport report;
                              runClaimedCheck(context, token, report);
                          });
}

}  // namespace veltrane
