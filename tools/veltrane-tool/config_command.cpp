// veltrane-tool config: the program's settings in DATA_DIR/db/设置.cfg (GBK) from a UTF-8
// terminal, through the profile code the program itself uses.
//
//   config [DATA_DIR]                      every setting: SECTION/KEY TAB value (stored or default)
//   config [DATA_DIR] SECTION/KEY          its value
//   config [DATA_DIR] SECTION/KEY VALUE    stores it (other keys and sections of the file stay)
//
// Only the settings the program reads are known; a value is refused when the program would
// refuse it (an update interval below 5 minutes, a notice switch other than 真/假, a shop count
// outside 1..32, hours or days outside their range) or when it
// cannot be stored so that it reads back as itself (line breaks, NUL, invalid UTF-8, longer
// than a profile value may be). The program keeps 综合配置 in its window and writes it back
// when it closes: change that section while the program is not running.
#include <optional>
#include <string>
#include <vector>

#include "config/history_settings.h"
#include "config/order_alerts.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/settings.h"
#include "core/data_directory.h"
#include "core/data_folder_choice.h"
#include "core/decimal_value.h"
#include "monitor_folder.h"
#include "net/service_addresses.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "config [DATA_DIR] [SECTION/KEY [VALUE]]";

enum class ValueRule { kAny, kInterval, kSwitch, kShopCount, kGroupHours, kWarnHours, kDays };

struct KnownSetting {
    std::string_view section;  // GBK
    std::string_view key;      // GBK
    std::string defaultValue;  // GBK
    ValueRule rule = ValueRule::kAny;
};

const std::vector<KnownSetting>& knownSettings() {
    static const std::vector<KnownSetting> settings{
        {kSettingsSection, kIntervalKey, "5", ValueRule::kInterval},
        {kSettingsSection, kFeatureKey, "", ValueRule::kAny},
        {kSettingsSection, kNoticeKey, "假", ValueRule::kSwitch},
        {kSettingsSection, kParallelShopsKey, std::to_string(kDefaultParallelShops),
         ValueRule::kShopCount},
        {kSettingsSection, kGroupLimitKey, std::to_string(OrderAlertSettings{}.groupHours),
         ValueRule::kGroupHours},
        {kSettingsSection, kWarnLimitKey, std::to_string(OrderAlertSettings{}.warnHours),
         ValueRule::kWarnHours},
        {kSettingsSection, kNewOrderNoticeKey, "真", ValueRule::kSwitch},
        {kSettingsSection, kHistoryDaysKey, std::to_string(kDefaultHistoryDays), ValueRule::kDays},
        {"服务地址", "商家后台", defaultBackOfficeAddress(), ValueRule::kAny},
        {"服务地址", "移动商城", defaultStorefrontAddress(), ValueRule::kAny},
        {"服务地址", "计数页面", "", ValueRule::kAny},
        {"服务地址", "证书文件", "", ValueRule::kAny},
        {"服务地址", "联系作者", "", ValueRule::kAny},
    };
    return settings;
}

std::string nameOf(const KnownSetting& setting) {
    return gbkToUtf8(std::string(setting.section) + "/" + std::string(setting.key));
}

const KnownSetting* findSetting(const std::string& utf8Name) {
    for (const KnownSetting& setting : knownSettings()) {
        if (nameOf(setting) == utf8Name) {
            return &setting;
        }
    }
    return nullptr;
}

// The GBK form of a UTF-8 value from the terminal, or the reason it cannot be stored.
std::optional<std::string> storableValue(const KnownSetting& setting, const std::string& utf8,
                                         std::string& problem) {
    const std::string gbk = utf8ToGbk(utf8);
    if (gbkToUtf8(gbk) != utf8) {
        problem = "the value is not valid UTF-8";
        return std::nullopt;
    }
    if (!isStorableValue(gbk) || gbk.size() > kProfileValueLimit) {
        problem = "the value cannot be stored (line breaks, NUL, or longer than " +
                  std::to_string(kProfileValueLimit) + " bytes)";
        return std::nullopt;
    }
    if (setting.rule == ValueRule::kInterval && decimalValue(gbk) < 5) {
        problem = gbkToUtf8(std::string(kIntervalTooShortText));
        return std::nullopt;
    }
    if (setting.rule == ValueRule::kShopCount &&
        (decimalValue(gbk) < 1 || decimalValue(gbk) > kMaxParallelShops)) {
        problem = "the value must be a number from 1 to " + std::to_string(kMaxParallelShops);
        return std::nullopt;
    }
    if (setting.rule == ValueRule::kGroupHours || setting.rule == ValueRule::kWarnHours ||
        setting.rule == ValueRule::kDays) {
        // Whole hours or days as the program reads them; anything else would count as the
        // default.
        const bool days = setting.rule == ValueRule::kDays;
        const int lowest = setting.rule == ValueRule::kWarnHours ? 0 : 1;
        const int highest = days ? kMostHistoryDays : 8760;
        const bool digits =
            !gbk.empty() && gbk.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || gbk.size() > 4 || decimalValue(gbk) < lowest ||
            decimalValue(gbk) > highest) {
            problem = std::string("the value must be whole ") + (days ? "days" : "hours") +
                      " from " + std::to_string(lowest) + " to " + std::to_string(highest);
            return std::nullopt;
        }
    }
    if (setting.rule == ValueRule::kSwitch && gbk != "真" && gbk != "假") {
        problem = gbkToUtf8("the value must be 真 or 假");
        return std::nullopt;
    }
    return gbk;
}

int list(const std::string& settingsPath, const KnownSetting* only, std::ostream& out,
         std::ostream& err) {
    const ProfileDocument settings = ProfileDocument::load(settingsPath);
    if (settings.loadFailed()) {
        err << "veltrane-tool: cannot read " << gbkToUtf8(settingsPath) << "\n";
        return kExitFailure;
    }
    for (const KnownSetting& setting : knownSettings()) {
        if (only != nullptr && only != &setting) {
            continue;
        }
        const std::string value =
            gbkToUtf8(settings.value(setting.section, setting.key, setting.defaultValue));
        if (only != nullptr) {
            out << value << "\n";
        } else {
            out << nameOf(setting) << "\t" << value << "\n";
        }
    }
    return kExitOk;
}

int store(const std::optional<std::string>& folderArg, const KnownSetting& setting,
          const std::string& utf8Value, std::ostream& err) {
    std::string problem;
    const std::optional<std::string> value = storableValue(setting, utf8Value, problem);
    if (!value) {
        err << "veltrane-tool: " << nameOf(setting) << ": " << problem << "; nothing stored\n";
        return kExitFailure;
    }
    const auto folder = resolveToolDataFolder(folderArg, true, err);
    if (!folder) {
        return kExitFailure;
    }
    const DataDirectoryOutcome prepared = prepareDataDirectory(pathToGbk(*folder));
    if (prepared.status != DataDirectoryStatus::kReady) {
        err << "veltrane-tool: " << gbkToUtf8(dataFolderFailedMessage().text) << "\n";
        return kExitFailure;
    }
    bool stored = false;
    const bool saved =
        ProfileFile::update(prepared.paths.settingsPath, [&](ProfileDocument& settings) {
            stored = settings.setValue(setting.section, setting.key, *value);
        });
    if (!saved || !stored) {
        err << "veltrane-tool: cannot write " << gbkToUtf8(prepared.paths.settingsPath) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

int runConfigCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> rest(args.begin(), args.end());
    std::optional<std::string> folder;
    if (!takeDataDirOption(rest, folder)) {
        return usageError(err, kUsage);
    }
    for (const std::string& arg : rest) {
        if (arg.starts_with("-")) {
            return usageError(err, kUsage);
        }
    }
    // The first argument is DATA_DIR unless it names a setting.
    std::size_t next = 0;
    if (!folder && !rest.empty() && findSetting(rest[0]) == nullptr) {
        folder = rest[next++];
    }
    if (rest.size() - next > 2) {
        return usageError(err, kUsage);
    }
    const KnownSetting* setting = nullptr;
    if (next < rest.size()) {
        setting = findSetting(rest[next]);
        if (setting == nullptr) {
            err << "veltrane-tool: unknown setting '" << rest[next] << "'; known settings:\n";
            for (const KnownSetting& known : knownSettings()) {
                err << "  " << nameOf(known) << "\n";
            }
            return kExitUsage;
        }
        ++next;
    }
    if (next < rest.size()) {
        return store(folder, *setting, rest[next], err);
    }
    const auto resolved = resolveToolDataFolder(folder, false, err);
    if (!resolved) {
        return kExitFailure;
    }
    return list(makeAppPaths(pathToGbk(*resolved)).settingsPath, setting, out, err);
}

}  // namespace veltrane::tool
