#include "config/history_settings.h"

#include "config/order_alerts.h"

namespace veltrane {

int historyDays(const ProfileDocument& settings) {
    return wholeNumberSetting(settings, kHistoryDaysKey, 1, kMostHistoryDays, kDefaultHistoryDays);
}

int loadHistoryDays(std::string_view path) {
    return historyDays(ProfileDocument::load(path));
}

}  // namespace veltrane
