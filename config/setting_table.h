// Every setting of 设置.cfg that a user may change, in one table: where it lives, what kind of
// value it holds, the value the program uses when the key is absent, the range of a number,
// and where the settings page shows it. `veltrane-tool config`, the settings reader and the
// settings page all take their settings and their refusals from here, so a value one of them
// refuses the others refuse too, with the same words.
//
// Not in the table: the order list's column widths (the window keeps them itself) and the
// login-cache key (changing it would leave every stored login unreadable).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrane {

enum class SettingKind {
    kText,         // any storable text
    kInterval,     // 更新间隔: refused below 5 minutes, exactly as the page always has
    kWholeNumber,  // digits only, lowest..highest
    kSwitch,       // "真" or "假"
    kAddress,      // empty (the default) or an http:// or https:// address with a host
    kFile,         // empty or the path of an existing readable file
};

// The settings page's groups, in the page's order.
enum class SettingGroup { kUpdate, kAlerts, kData, kAdvanced };

struct SettingSpec {
    std::string_view section;  // GBK
    std::string_view key;      // GBK
    SettingKind kind;
    std::string_view defaultValue;  // GBK: what the program uses when the key is absent
    SettingGroup group;
    std::string_view label;  // GBK: the words before the control on the page
    int lowest = 0;          // kWholeNumber only
    int highest = 0;
    std::string_view unit = {};  // GBK: 分钟, 小时, 天, 个 (after a number's control)
};

// The table, in the page's order within each group.
std::span<const SettingSpec> settingTable();

// The entry of section/key (names compared as the profile compares them), or nullptr.
const SettingSpec* findSetting(std::string_view section, std::string_view key);

// Nothing when the program takes `value` (GBK) for the setting as it stands; otherwise the
// words (GBK) that refuse it. A value that cannot be stored so that it reads back as itself
// (line breaks, NUL, longer than a profile value may be) is refused for every kind.
std::optional<std::string> settingRefusal(const SettingSpec& spec, std::string_view value);

}  // namespace veltrane
