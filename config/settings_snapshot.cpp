/*
 * Builds the settings a run uses from one parsed settings document, each field through the same
 * reader the rest of the program uses, so a run sees the same defaults and ranges.
 * loadSettingsSnapshot reads the file once and marks a load failure as unreadable.
 */
#include "config/settings_snapshot.h"

#include "config/profile_syntax.h"
#include "config/setting_table.h"

namespace veltrane {

SettingsSnapshot settingsSnapshot(const ProfileDocument& settings) {
    SettingsSnapshot snapshot;
    // Every key passed here must be in the settings table, since findSetting's result is
    // dereferenced unchecked.
    const auto inUse = [&settings](std::string_view key) {
        return settingInUse(*findSetting(kSettingsSection, key), settings).value;
    };
    snapshot.interval = inUse(kIntervalKey);
    snapshot.feature = inUse(kFeatureKey);
    // Any value but "假" switches on, and a refused switch already reads as "真".
    snapshot.updateNotice = inUse(kNoticeKey) != "假";
    snapshot.parallelShops = parallelShopCount(settings);
    snapshot.alerts = orderAlertSettings(settings);
    snapshot.historyDays = historyDays(settings);
    snapshot.addresses = serviceAddresses(settings);
    snapshot.loginCacheKey = loginCacheKey(settings);
    return snapshot;
}

SettingsSnapshot loadSettingsSnapshot(std::string_view path) {
    // A blank path parses nothing and gives an empty document, so every field takes its default.
    const ProfileDocument settings =
        isBlankName(path) ? ProfileDocument() : ProfileDocument::load(path);
    SettingsSnapshot snapshot = settingsSnapshot(settings);
    snapshot.unreadable = settings.loadFailed();
    return snapshot;
}

}  // namespace veltrane
