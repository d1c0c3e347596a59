// The settings page and its file 设置.cfg, section "综合配置": the update interval, the
// receiver feature and the new-order notice, and beside them the order list's column widths
// as the user left them. The window's controls are the working copy; the file is read once at
// start and written at fixed moments. The file's other settings (config/setting_table.h lists
// every one) an update or check reads once at its start into a snapshot
// (config/settings_snapshot.h) and hands down.
//
// Every call does nothing while the context's paths are not set yet (before the start-up has
// laid out the data directory).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/profile_document.h"
#include "config/update_interval.h"
#include "core/app_context.h"

namespace veltrane {

inline constexpr std::string_view kSettingsSection = "综合配置";
inline constexpr std::string_view kIntervalKey = "更新间隔";  // 编辑框_更新间隔, default "5"
inline constexpr int kLongestInterval = 1440;                 // minutes: a day
inline constexpr std::string_view kFeatureKey = "更新特征";  // 编辑框_设置_更新特征, default ""
inline constexpr std::string_view kNoticeKey = "更新提示";  // 选择框_更新提示: "真" / "假"

// The order list's column widths: thirteen decimal pixel counts joined by ",". Written only
// once the user has set widths; a text that is not thirteen widths of 8 to 4000 pixels is
// left unused (the list keeps its own widths).
inline constexpr std::string_view kOrderColumnWidthsKey = "订单列宽";
std::vector<int> orderColumnWidthsOf(std::string_view text);  // empty: unusable
std::string orderColumnWidthsText(const std::vector<int>& widths);

// How many shops an order update or online check works on at once: 1 to kMaxParallelShops,
// default 6 (also for a stored value the settings table refuses: empty, 0, 33, "6个").
// A run takes it from the settings it read at its start (config/settings_snapshot.h).
inline constexpr std::string_view kParallelShopsKey = "同时更新店铺数";
inline constexpr int kDefaultParallelShops = 6;
inline constexpr int kMaxParallelShops = 32;
int parallelShopCount(const ProfileDocument& settings);
int parallelShopCount(std::string_view settingsPath);  // reads the file

// Shown when the settings a user changed could not be written (interval check, closing).
inline constexpr std::string_view kSettingsNotSavedText = "设置无法保存!请检查数据文件夹";

inline constexpr std::string_view kIntervalTooShortText = "短时间内更新不能过于频繁,必须大于5分钟";

// File to controls (start-up): the values in use (config/setting_table.h), so a stored
// interval the table refuses shows as the default. The check box is ticked for every stored
// value but "假".
void loadSettings(AppContext& context);

// Controls to file, the three keys (and the column widths, when the user has set them) in one
// atomic write (other keys and sections of the file stay); an interval the settings table
// refuses is left out (the file keeps its own). Gives false when the file could not be
// written; callers need not look.
bool saveSettings(AppContext& context);

// Said (window, `veltrane-tool update`, the watcher's line) when 设置.cfg exists but cannot be
// read (a folder, a pipe, no permission): an update or check then sends nothing, since the
// back office's address it would use is unknown. Only a missing file means the defaults.
std::string settingsUnreadableText(std::string_view settingsPath);

enum class IntervalCheck {
    kRefused,    // refused by the settings table (below 5, above 1440, not a whole number): its
                 // words were shown; nothing else changed
    kUnchanged,  // same text as stored: settings saved, countdown left running
    kRestarted,  // another text than stored: countdown restarted, settings saved
};

// The lost-focus handler of 编辑框_更新间隔. A value the table takes is put back into the box
// in its stored form ("007" becomes "7"). A save that fails shows kSettingsNotSavedText.
IntervalCheck checkUpdateInterval(AppContext& context);

}  // namespace veltrane
