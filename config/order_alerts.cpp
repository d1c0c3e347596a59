/*
 * Builds the order alert settings from a settings document, taking both hour limits through the
 * settings table, which applies defaults and ranges. The new-order notice stays on for every value
 * except exactly the off text.
 */
#include "config/order_alerts.h"

#include "config/setting_table.h"
#include "config/settings.h"

namespace veltrane {

OrderAlertSettings orderAlertSettings(const ProfileDocument& settings) {
    OrderAlertSettings alerts;
    alerts.groupHours = wholeNumberInUse(kSettingsSection, kGroupLimitKey, settings);
    alerts.warnHours = wholeNumberInUse(kSettingsSection, kWarnLimitKey, settings);
    alerts.notifyNewOrders =
        settingInUse(*findSetting(kSettingsSection, kNewOrderNoticeKey), settings).value != "假";
    return alerts;
}

OrderAlertSettings loadOrderAlertSettings(std::string_view path) {
    return orderAlertSettings(ProfileDocument::load(path));
}

}  // namespace veltrane
