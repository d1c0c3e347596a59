// How long the order journal keeps its history: 综合配置/历史保留天数 of 设置.cfg, whole days,
// default 180 (set on the settings page or with `veltrane-tool config`). An update takes it
// from the settings it read at its start (config/settings_snapshot.h) when it writes the
// journal. A value the settings table refuses (not digits only, outside 1..3650) counts as
// the default.
#pragma once

#include <string_view>

#include "config/profile_document.h"

namespace veltrane {

inline constexpr std::string_view kHistoryDaysKey = "历史保留天数";
inline constexpr int kDefaultHistoryDays = 180;
inline constexpr int kMostHistoryDays = 3650;

int historyDays(const ProfileDocument& settings);

// From the settings file at `path` (GBK); a missing or unreadable file gives the default.
int loadHistoryDays(std::string_view path);

}  // namespace veltrane
