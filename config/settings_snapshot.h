// Every setting a run uses, read from 设置.cfg in one go: an order update (and the reload,
// journal, notice and robots' push that follow it) and an online check read the file once at
// their start and hand this value down, so that one run never mixes two versions of the file
// and never reads it again for each piece.
//
// Each field follows the reading rules of its own reader (config/settings.h, order_alerts.h,
// history_settings.h, address_settings.h, login_seal.h), which read through the settings
// table (config/setting_table.h): the same defaults, the same ranges, the same fallbacks. A
// missing file and an empty path give the defaults. A file that exists but cannot be read
// gives the defaults marked `unreadable`: a run that sees the mark does nothing with them
// (an update or check sends nothing, since the back office's address is unknown).
#pragma once

#include <string>
#include <string_view>

#include "config/address_settings.h"
#include "config/history_settings.h"
#include "config/login_seal.h"
#include "config/order_alerts.h"
#include "config/profile_document.h"
#include "config/settings.h"

namespace veltrane {

struct SettingsSnapshot {
    std::string interval = "5";  // 更新间隔 as the program uses it (5 to 1440, no leading zeros)
    std::string feature;         // 更新特征
    bool updateNotice = false;   // 更新提示: on for every stored value but "假"
    int parallelShops = kDefaultParallelShops;
    OrderAlertSettings alerts;
    int historyDays = kDefaultHistoryDays;
    ServiceAddresses addresses;
    std::string loginCacheKey{kDefaultLoginCacheKey};  // 登录缓存密钥: never shown or logged
    bool unreadable = false;  // 设置.cfg exists but could not be read: the fields are defaults

    bool operator==(const SettingsSnapshot&) const = default;
};

SettingsSnapshot settingsSnapshot(const ProfileDocument& settings);

// Reads the settings file at `path` (GBK) once.
SettingsSnapshot loadSettingsSnapshot(std::string_view path);

}  // namespace veltrane
