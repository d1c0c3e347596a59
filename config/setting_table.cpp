#include "config/setting_table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "config/history_settings.h"
#include "config/order_alerts.h"
#include "config/profile_syntax.h"
#include "config/settings.h"
#include "core/decimal_value.h"
#include "text/charset.h"

namespace veltrane {

namespace {

constexpr std::string_view kAddressSection = "服务地址";

// clang-format off
constexpr std::array kTable{
    SettingSpec{kSettingsSection, kIntervalKey, SettingKind::kInterval, "5",
                SettingGroup::kUpdate, "未成团订单更新间隔", 5, kLongestInterval, "分钟"},
    SettingSpec{kSettingsSection, kParallelShopsKey, SettingKind::kWholeNumber, "6",
                SettingGroup::kUpdate, "同时更新店铺数", 1, kMaxParallelShops, "个"},
    SettingSpec{kSettingsSection, kFeatureKey, SettingKind::kText, "",
                SettingGroup::kUpdate, "更新时根据收件特征显示订单"},
    SettingSpec{kSettingsSection, kGroupLimitKey, SettingKind::kWholeNumber, "24",
                SettingGroup::kAlerts, "成团时限", 1, 8760, "小时"},
    SettingSpec{kSettingsSection, kWarnLimitKey, SettingKind::kWholeNumber, "2",
                SettingGroup::kAlerts, "提醒时限", 0, 8760, "小时"},
    SettingSpec{kSettingsSection, kNoticeKey, SettingKind::kSwitch, "假",
                SettingGroup::kAlerts, "待成团订单内有新的订单发出提示"},
    SettingSpec{kSettingsSection, kNewOrderNoticeKey, SettingKind::kSwitch, "真",
                SettingGroup::kAlerts, "新订单弹出桌面通知"},
    SettingSpec{kSettingsSection, kHistoryDaysKey, SettingKind::kWholeNumber, "180",
                SettingGroup::kData, "历史保留天数", 1, kMostHistoryDays, "天"},
    SettingSpec{kAddressSection, "商家后台", SettingKind::kAddress, "https://mms.pinduoduo.com",
                SettingGroup::kAdvanced, "商家后台地址"},
    SettingSpec{kAddressSection, "移动商城", SettingKind::kAddress, "https://mobile.yangkeduo.com",
                SettingGroup::kAdvanced, "移动商城地址"},
    SettingSpec{kAddressSection, "计数页面", SettingKind::kAddress, "",
                SettingGroup::kAdvanced, "计数页面地址"},
    SettingSpec{kAddressSection, "联系作者", SettingKind::kAddress, "",
                SettingGroup::kAdvanced, "联系作者地址"},
    SettingSpec{kAddressSection, "证书文件", SettingKind::kFile, "",
                SettingGroup::kAdvanced, "证书文件"},
};
// clang-format on

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a text of digits only, leading zeros allowed, below a billion; else nothing.
std::optional<int> wholeNumberOf(std::string_view text) {
    if (!allDigits(text)) {
        return std::nullopt;
    }
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (text.size() > 9) {
        return std::nullopt;
    }
    return static_cast<int>(decimalValue(text));
}

bool isNumberKind(SettingKind kind) {
    return kind == SettingKind::kInterval || kind == SettingKind::kWholeNumber;
}

std::string named(const SettingSpec& spec, std::string_view rest) {
    return std::string(spec.key) + std::string(rest);
}

// An address the program can send requests to: http:// or https://, then a host that is not
// empty, and no blank or control character anywhere.
bool isWebAddress(std::string_view value) {
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
        return false;
    }
    std::string_view rest;
    if (value.starts_with("https://")) {
        rest = value.substr(8);
    } else if (value.starts_with("http://")) {
        rest = value.substr(7);
    } else {
        return false;
    }
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::string_view host = authority.substr(authority.rfind('@') + 1);
    return !host.empty() && host.front() != ':';
}

bool isReadableFile(std::string_view gbkPath) {
    std::error_code error;
    const std::filesystem::path path = gbkToPath(gbkPath);
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    return std::ifstream(path, std::ios::binary).good();
}

std::optional<std::string> kindRefusal(const SettingSpec& spec, std::string_view value) {
    switch (spec.kind) {
        case SettingKind::kText:
            return std::nullopt;
        case SettingKind::kInterval:
        case SettingKind::kWholeNumber: {
            const std::optional<int> number = wholeNumberOf(value);
            if (spec.kind == SettingKind::kInterval && number && *number < spec.lowest) {
                return std::string(kIntervalTooShortText);
            }
            if (!number || *number < spec.lowest || *number > spec.highest) {
                return named(spec, "必须是" + std::to_string(spec.lowest) + "到" +
                                       std::to_string(spec.highest) + "之间的整数(" +
                                       std::string(spec.unit) + ")");
            }
            return std::nullopt;
        }
        case SettingKind::kSwitch:
            if (value != "真" && value != "假") {
                return named(spec, "只能是\"真\"或\"假\"");
            }
            return std::nullopt;
        case SettingKind::kAddress:
            if (!value.empty() && !isWebAddress(value)) {
                return named(spec, "必须是以 http:// 或 https:// 开头的网址");
            }
            return std::nullopt;
        case SettingKind::kFile:
            if (!value.empty() && !isReadableFile(value)) {
                return named(spec, "必须是一个存在且可以读取的文件");
            }
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::span<const SettingSpec> settingTable() {
    return kTable;
}

const SettingSpec* findSetting(std::string_view section, std::string_view key) {
    for (const SettingSpec& spec : kTable) {
        if (sameProfileName(spec.section, section) && sameProfileName(spec.key, key)) {
            return &spec;
        }
    }
    return nullptr;
}

std::optional<std::string> settingRefusal(const SettingSpec& spec, std::string_view value) {
    if (!isStorableValue(value) || value.size() > kProfileValueLimit) {
        return named(
            spec, "无法保存:不能含有换行,也不能超过" + std::to_string(kProfileValueLimit) + "字节");
    }
    return kindRefusal(spec, value);
}

std::string normalisedSettingValue(const SettingSpec& spec, std::string_view accepted) {
    if (isNumberKind(spec.kind)) {
        if (const std::optional<int> number = wholeNumberOf(accepted)) {
            return std::to_string(*number);
        }
    }
    return std::string(accepted);
}

SettingInUse settingInUse(const SettingSpec& spec, const ProfileDocument& settings) {
    SettingInUse inUse;
    inUse.value = std::string(spec.defaultValue);
    const std::string missing = "\n";  // no stored value reads back with a line break
    std::string stored = settings.value(spec.section, spec.key, missing);
    if (stored == missing) {
        return inUse;
    }
    inUse.refusal = settingRefusal(spec, stored);
    inUse.storedIgnored =
        inUse.refusal && (isNumberKind(spec.kind) || spec.kind == SettingKind::kSwitch);
    if (spec.kind == SettingKind::kSwitch) {
        inUse.value = stored == "假" ? "假" : "真";  // as the switches were always read
    } else if (!inUse.storedIgnored && !(spec.kind == SettingKind::kAddress && stored.empty())) {
        inUse.value = normalisedSettingValue(spec, stored);
    }
    inUse.stored = std::move(stored);
    return inUse;
}

int wholeNumberInUse(std::string_view section, std::string_view key,
                     const ProfileDocument& settings) {
    const SettingSpec* spec = findSetting(section, key);
    if (spec == nullptr || !isNumberKind(spec->kind)) {
        return 0;
    }
    return wholeNumberOf(settingInUse(*spec, settings).value).value_or(0);
}

}  // namespace veltrane
