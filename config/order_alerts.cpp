#include "config/order_alerts.h"

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "core/decimal_value.h"

namespace veltrane {

namespace {

constexpr int kMostHours = 8760;  // a year

}  // namespace

int wholeNumberSetting(const ProfileDocument& settings, std::string_view key, int lowest,
                       int highest, int fallback) {
    const std::string text = settings.value(kSettingsSection, key);
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fallback;
    }
    const std::int64_t value = decimalValue(text);
    return value < lowest || value > highest ? fallback : static_cast<int>(value);
}

OrderAlertSettings orderAlertSettings(const ProfileDocument& settings) {
    OrderAlertSettings alerts;
    alerts.groupHours =
        wholeNumberSetting(settings, kGroupLimitKey, 1, kMostHours, alerts.groupHours);
    alerts.warnHours = wholeNumberSetting(settings, kWarnLimitKey, 0, kMostHours, alerts.warnHours);
    alerts.notifyNewOrders = settings.value(kSettingsSection, kNewOrderNoticeKey, "真") != "假";
    return alerts;
}

OrderAlertSettings loadOrderAlertSettings(std::string_view path) {
    return orderAlertSettings(ProfileDocument::load(path));
}

}  // namespace veltrane
