#include "net/online_check.h"

#include <string>
#include <utility>
#include <vector>

#include "config/login_seal.h"
#include "config/settings_snapshot.h"
#include "config/shop_registry.h"
#include "core/exclusive_run.h"
#include "net/context_trust.h"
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
    if (outage) {
        return LoginState::kUnknown;
    }
    // The back office's word that the login is over, or that it is another shop's (renamed):
    // anything else it answered could not be read and says nothing about the login.
    return info.loginInvalid || info.namesAShop() ? LoginState::kExpired : LoginState::kUnknown;
}

// Records the outcome of one shop in 店铺.cfg and in its row (when the row still shows it),
// only while the shop still holds the login that was checked: a login stored or a shop deleted
// while the check waited for its answer stays as it is.
LoginBoundWrite recordOutcome(AppContext& context, const std::string& registryPath,
                              const std::string& key, int rowIndex, const ShopRow& row,
                              LoginState state) {
    const std::string checkedAt = formatDateTime(context.clock.now(), 2, 0);
    std::vector<std::pair<std::string_view, std::string>> values;
    if (state == LoginState::kExpired) {
        values.emplace_back(kShopLoginKey, sealLoginCache(kExpiredMarker, key));
    }
    values.emplace_back(kShopTimeKey, checkedAt);
    const LoginBoundWrite written =
        writeIfLoginUnchanged(registryPath, key, row.name, row.loginCache, values);
    const std::optional<ShopRow> shown = context.window.shopRow(rowIndex);
    if (written != LoginBoundWrite::kWritten || !shown || shown->name != row.name) {
        return written;  // the reload at the end shows what the registry holds
    }
    if (state == LoginState::kExpired) {
        context.window.setShopCell(rowIndex, 5, std::string(kExpiredMarker));
    }
    context.window.setShopCell(rowIndex, 6, checkedAt);
    return written;
}

void runClaimedCheck(AppContext& context, std::stop_token stop, CheckReport& report) {
    if (!context.paths().ready()) {
        return;  // before the start-up has laid out the data folder
    }
    context.window.setEnabled(Button::kCheckOnline, false);
    const SettingsSnapshot settings = loadSettingsSnapshot(context.settingsPath());
    if (settings.unreadable) {
        // The back office's address is unknown: nothing is asked, every shop is not reached.
        context.messages.showTimedMessage(
            TimedMessage{settingsUnreadableText(context.settingsPath())});
        for (const ShopRow& row : context.window.shopRows()) {
            report.failedShops.push_back(row.name);
        }
        context.window.setEnabled(Button::kCheckOnline, true);
        return;
    }
    const ServiceAddresses& addresses = settings.addresses;
    const std::string& key = settings.loginCacheKey;
    const std::string registryPath = context.shopRegistryPath();
    const std::vector<ShopRow> rows = context.window.shopRows();
    std::vector<LoginState> states(rows.size(), LoginState::kUnknown);
    forEachShopInParallel(
        static_cast<int>(rows.size()), settings.parallelShops, stop,
        [&](int i, HttpSession& session, std::stop_token token) {
            states[static_cast<std::size_t>(i)] =
                checkOneShop(addresses, key, rows[static_cast<std::size_t>(i)], session, token);
            pumpPendingInput();
        },
        contextTrustStores(context));
    // The outcomes in shop-list order, each shop's written once, on this thread.
    for (int i = 0; i < static_cast<int>(rows.size()) && !stop.stop_requested(); ++i) {
        const LoginState state = states[static_cast<std::size_t>(i)];
        const ShopRow& row = rows[static_cast<std::size_t>(i)];
        if (state == LoginState::kUnknown) {
            report.failedShops.push_back(row.name);
            continue;
        }
        switch (recordOutcome(context, registryPath, key, i, row, state)) {
            case LoginBoundWrite::kWritten:
                break;
            case LoginBoundWrite::kSuperseded:
                report.supersededShops.push_back(row.name);
                break;
            case LoginBoundWrite::kWriteFailed:
                report.writeFailed = true;
                break;
        }
    }
    context.window.setEnabled(Button::kCheckOnline, true);
    reloadShopList(context, key);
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
