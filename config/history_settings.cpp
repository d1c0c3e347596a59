/*
 * Gives the history days from a parsed settings document through the settings table's rules and
 * default, or from a settings file read afresh on each call.
 */
#include "config/history_settings.h"

#include "config/setting_table.h"
#include "config/settings.h"

namespace veltrane {

int historyDays(const ProfileDocument& settings) {
    return wholeNumberInUse(kSettingsSection, kHistoryDaysKey, settings);
}

int loadHistoryDays(std::string_view path) {
    return historyDays(ProfileDocument::load(path));
}

}  // namespace veltrane
