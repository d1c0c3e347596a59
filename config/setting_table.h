// Every setting of 设置.cfg that a user may change, in one table: where it lives, what kind of
// value it holds, the value the program uses when the key is absent, the range of a number,
// and where the settings page shows it. `veltrane-tool config`, the settings reader and the
// settings page all take their settings and their refusals from here, so a value one of them
// refuses the others refuse too, with the same words. Every number has a range; a number is
// written in digits only (leading zeros allowed) and stored without its leading zeros.
//
// The settings readers (settings.h, order_alerts.h, history_settings.h, address_settings.h and
// the snapshot) read through settingInUse: a stored number or switch the table refuses counts
// as the default (a switch as "真"), so what `veltrane-tool config` shows is what the program
// uses.
//
// Not in the table: the order list's column widths (the window keeps them itself) and the
// login-cache key (changing it would leave every stored login unreadable).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/profile_document.h"

namespace veltrane {

enum class SettingKind {
    kText,         // any storable text
    kInterval,     // 更新间隔: a whole number lowest..highest whose refusal below the range
                   // keeps the page's own words (kIntervalTooShortText)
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
    int lowest = 0;          // kInterval and kWholeNumber only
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

// The form a value the table takes is stored in: a number without its leading zeros ("007" is
// "7"); any other value as it is.
std::string normalisedSettingValue(const SettingSpec& spec, std::string_view accepted);

// What the program does with a setting of a settings file.
struct SettingInUse {
    std::string value;                   // GBK: what the program uses
    std::optional<std::string> stored;   // GBK: the stored text, when the key is there
    std::optional<std::string> refusal;  // GBK: the table's words, when it refuses `stored`
    // A refused stored number counts as the default, a refused switch as "真" (every value
    // but "假" has always switched on): either way not as it stands. Texts, addresses and
    // the certificate file are used as they stand (a request names what is wrong with them);
    // an empty address means the default.
    bool storedIgnored = false;
};
SettingInUse settingInUse(const SettingSpec& spec, const ProfileDocument& settings);

// The value in use of a kInterval or kWholeNumber setting of the table, as a number.
int wholeNumberInUse(std::string_view section, std::string_view key,
                     const ProfileDocument& settings);

}  // namespace veltrane
