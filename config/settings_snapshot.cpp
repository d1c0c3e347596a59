#include "config/settings_snapshot.h"

#include "config/profile_syntax.h"

namespace veltrane {

SettingsSnapshot settingsSnapshot(const ProfileDocument& settings) {
    SettingsSnapshot snapshot;
    snapshot.interval = settings.value(kSettingsSection, kIntervalKey, snapshot.interval);
    snapshot.feature = settings.value(kSettingsSection, kFeatureKey);
    snapshot.updateNotice = settings.value(kSettingsSection, kNoticeKey, "假") != "假";
    snapshot.parallelShops = parallelShopCount(settings);
    snapshot.alerts = orderAlertSettings(settings);
    snapshot.historyDays = historyDays(settings);
    snapshot.addresses = serviceAddresses(settings);
    snapshot.loginCacheKey = loginCacheKey(settings);
    return snapshot;
}

SettingsSnapshot loadSettingsSnapshot(std::string_view path) {
    return settingsSnapshot(isBlankName(path) ? ProfileDocument() : ProfileDocument::load(path));
}

}  // namespace veltrane
