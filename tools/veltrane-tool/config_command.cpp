// veltrane-tool config: the program's settings in DATA_DIR/db/设置.cfg (GBK) from a UTF-8
// terminal, through the profile code the program itself uses.
//
//   config [DATA_DIR]                      every setting: SECTION/KEY TAB value in use
//   config [DATA_DIR] SECTION/KEY          its value in use
//   config [DATA_DIR] SECTION/KEY VALUE    stores it (other keys and sections of the file stay)
//
// The known settings are those of the settings table (config/setting_table.h), in its order.
// The value shown is the one the program uses (config/setting_table.h, settingInUse): a stored
// value the table does not accept is marked after it, `6  (stored "0" is not accepted:
// 同时更新店铺数必须是1到32之间的整数(个))` in the listing, the words in the parentheses on
// standard error for a single setting; an address or file the program uses as it stands although
// the table refuses it is marked `(not usable: ...)`. A value is refused, with the table's words,
// when the program would refuse it, and when it is not valid UTF-8; a value that is taken is stored
// in the table's form ("007" as "7"). VALUE may start with "-" ("-1" is refused in the table's
// words, not taken for an option). A value stored while the program runs shows on its settings page
// the next time the page is shown.
#include <optional>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "config/setting_table.h"
#include "core/data_directory.h"
#include "core/data_folder_choice.h"
#include "monitor_folder.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "config [DATA_DIR] [SECTION/KEY [VALUE]]";

std::string nameOf(const SettingSpec& setting) {
    return gbkToUtf8(std::string(setting.section) + "/" + std::string(setting.key));
}

const SettingSpec* settingNamed(const std::string& utf8Name) {
    for (const SettingSpec& setting : settingTable()) {
        if (nameOf(setting) == utf8Name) {
            return &setting;
        }
    }
    return nullptr;
}

// The GBK form of a UTF-8 value from the terminal, or the reason (UTF-8) it is refused.
std::optional<std::string> storableValue(const SettingSpec& setting, const std::string& utf8,
                                         std::string& problem) {
    const std::string gbk = utf8ToGbk(utf8);
    if (gbkToUtf8(gbk) != utf8) {
        problem = "the value is not valid UTF-8";
        return std::nullopt;
    }
    if (const std::optional<std::string> refusal = settingRefusal(setting, gbk)) {
        problem = gbkToUtf8(*refusal);
        return std::nullopt;
    }
    return normalisedSettingValue(setting, gbk);
}

// What to say of a value in use whose stored text the table refuses: "stored \"0\" is not
// accepted: WORDS" when the program uses another value, "not usable: WORDS" for an address or
// file the program uses as it stands; empty otherwise.
std::string storedNote(const SettingInUse& inUse) {
    if (!inUse.refusal || !inUse.stored) {
        return {};
    }
    const std::string words = gbkToUtf8(*inUse.refusal);
    if (!inUse.storedIgnored) {
        return "not usable: " + words;
    }
    return "stored \"" + terminalField(*inUse.stored) + "\" is not accepted: " + words;
}

int list(const std::string& settingsPath, const SettingSpec* only, std::ostream& out,
         std::ostream& err) {
    const ProfileDocument settings = ProfileDocument::load(settingsPath);
    if (settings.loadFailed()) {
        err << "veltrane-tool: cannot read " << gbkToUtf8(settingsPath) << "\n";
        return kExitFailure;
    }
    for (const SettingSpec& setting : settingTable()) {
        if (only != nullptr && only != &setting) {
            continue;
        }
        const SettingInUse inUse = settingInUse(setting, settings);
        const std::string value = terminalField(inUse.value);
        const std::string note = storedNote(inUse);
        if (only != nullptr) {
            out << value << "\n";
            if (!note.empty()) {
                err << "veltrane-tool: " << nameOf(setting) << ": " << note << "\n";
            }
        } else {
            out << nameOf(setting) << "\t" << value << (note.empty() ? "" : "  (" + note + ")")
                << "\n";
        }
    }
    return kExitOk;
}

int store(const std::optional<std::string>& folderArg, const SettingSpec& setting,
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
    // The first argument is DATA_DIR unless it names a setting; the argument after a setting's
    // name is its value, whatever it starts with.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i].starts_with("-") && (i == 0 || settingNamed(rest[i - 1]) == nullptr)) {
            return usageError(err, kUsage);
        }
    }
    std::size_t next = 0;
    if (!folder && !rest.empty() && settingNamed(rest[0]) == nullptr) {
        folder = rest[next++];
    }
    if (rest.size() - next > 2) {
        return usageError(err, kUsage);
    }
    const SettingSpec* setting = nullptr;
    if (next < rest.size()) {
        setting = settingNamed(rest[next]);
        if (setting == nullptr) {
            err << "veltrane-tool: unknown setting '" << rest[next] << "'; known settings:\n";
            for (const SettingSpec& known : settingTable()) {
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
