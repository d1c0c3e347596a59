// The settings of the order alerts, section "综合配置" of 设置.cfg (set on the settings page or
// with `veltrane-tool config`, config/setting_table.h). An update takes them from the settings
// it read at its start (config/settings_snapshot.h); the order list's once-a-minute recount
// and the commands read the file when they need them:
//
//   key       text                      default  meaning
//   成团时限  whole hours                24       a group that has not filled this long after
//                                                the order is cancelled by the marketplace
//   提醒时限  whole hours                2        orders with less time left are drawn in a
//                                                warning colour (0: expired ones only)
//   新单通知  "真" / "假"                 "真"     a desktop notification names new orders
//
// A value the settings table (config/setting_table.h) refuses counts as its default: an hour
// value that is not digits only ("36小时"), or outside 1..8760 (成团时限) or 0..8760
// (提醒时限). 新单通知 is off only for exactly "假", as 更新提示 is.
#pragma once

#include <string_view>

#include "config/profile_document.h"

namespace veltrane {

inline constexpr std::string_view kGroupLimitKey = "成团时限";
inline constexpr std::string_view kWarnLimitKey = "提醒时限";
inline constexpr std::string_view kNewOrderNoticeKey = "新单通知";

struct OrderAlertSettings {
    int groupHours = 24;
    int warnHours = 2;
    bool notifyNewOrders = true;

    bool operator==(const OrderAlertSettings&) const = default;
};

OrderAlertSettings orderAlertSettings(const ProfileDocument& settings);

// From the settings file at `path` (GBK); a missing or unreadable file gives the defaults.
OrderAlertSettings loadOrderAlertSettings(std::string_view path);

}  // namespace veltrane
