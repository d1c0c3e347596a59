/*
 * Reads and rewrites the robot profile file for RobotStore. A read first runs fileProblem over the
 * raw bytes and refuses the whole file on its first unexpected line. Only a file that passes is
 * parsed, and each section becomes a StoredRobot through readRobot, which unseals with the seal
 * key and records any fault. add, change, remove and recordResult each run one ProfileFile::update
 * through updateGoodFile, which checks the bytes again inside that update and skips the edit when
 * they are damaged.
 */
#include "push/robot_store.h"

#include <algorithm>
#include <functional>
#include <set>

#include "config/atomic_file.h"
#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "push/robot_address.h"
#include "text/charset.h"
#include "text/date_time.h"

namespace veltrane {
namespace {

constexpr std::string_view kKindKey = "类型";
constexpr std::string_view kAddressKey = "地址";
constexpr std::string_view kSecretKey = "密钥";
constexpr std::string_view kResultKey = "结果";
constexpr std::string_view kResultMessageKey = "结果说明";
constexpr std::string_view kResultTimeKey = "结果时间";
constexpr std::size_t kNameLimit = 64;
// Every key a robot line may use; fileProblem rejects a line with any other key.
constexpr std::string_view kKeys[] = {kKindKey,   kAddressKey,       kSecretKey,
                                      kResultKey, kResultMessageKey, kResultTimeKey};
constexpr std::string_view kUnreadableFile = "机器人设置文件(db/机器人.cfg)无法读取";

// Any text matching none of the three known states, empty included, reads as untried.
RobotState stateOfText(std::string_view text) {
    for (RobotState state : {RobotState::kOk, RobotState::kFailed, RobotState::kWaiting}) {
        if (text == robotStateText(state)) {
            return state;
        }
    }
    return RobotState::kUntried;
}

// Why a robot cannot be used, or the empty text.
std::string robotFault(const ProfileDocument& file, const std::string& name,
                       const RobotSettings& settings, bool sealedOk) {
    // Checks run in order (kind, then unsealing, then address) and the first failure is the fault;
    // the address check must also agree with the stored kind.
    if (!robotKindFromName(file.value(name, kKindKey))) {
        return "类型无法识别：请修改这个机器人或重新添加";
    }
    if (!sealedOk) {
        return "地址或密钥无法解开(登录缓存密钥变了，或文件被改过)"
               "：请修改这个机器人，重新填写地址和密钥";
    }
    const RobotAddressCheck check = checkRobotAddress(settings.address, settings.kind);
    if (!check.address || check.address->kind != settings.kind) {
        return "地址不可用：" +
               (check.problem.empty() ? std::string("类型与地址不符") : check.problem);
    }
    return {};
}

StoredRobot readRobot(const ProfileDocument& file, const std::string& name,
                      std::string_view sealKey) {
    StoredRobot robot;
    robot.settings.name = name;
    // An unknown kind falls back to WeCom only so the settings hold a value; robotFault still
    // marks the robot unreadable.
    robot.settings.kind = robotKindFromName(file.value(name, kKindKey)).value_or(RobotKind::kWeCom);
    robot.settings.address = unsealLoginCache(file.wholeValue(name, kAddressKey), sealKey);
    const std::string sealedSecret = file.wholeValue(name, kSecretKey);
    robot.settings.secret = sealedSecret.empty() ? "" : unsealLoginCache(sealedSecret, sealKey);
    // An unseal that yields the empty text counts as failed: the address must come back non-empty,
    // and so must the secret when one was stored.
    const bool sealedOk =
        !robot.settings.address.empty() && (sealedSecret.empty() || !robot.settings.secret.empty());
    robot.fault = robotFault(file, name, robot.settings, sealedOk);
    robot.readable = robot.fault.empty();
    robot.last.state = stateOfText(file.value(name, kResultKey));
    robot.last.message = file.value(name, kResultMessageKey);
    robot.last.time = file.value(name, kResultTimeKey);
    return robot;
}

bool isRobotKey(std::string_view key) {
    for (const std::string_view known : kKeys) {
        // Compared by sameProfileName, as profile names are.
        if (sameProfileName(key, known)) {
            return true;
        }
    }
    return false;
}

std::string lineProblem(std::size_t number) {
    return std::string(kUnreadableFile) + "：第 " + std::to_string(number) +
           " 行不是本程序写下的机器人设置(这个文件是 GBK 编码；另存为其他编码、手工改动都会这样)";
}

// The problem of a robot file's bytes (see the header), or the empty text.
std::string fileProblem(std::string_view bytes) {
    std::set<std::string> names;  // folded
    bool inSection = false;
    std::size_t number = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // A CR, an LF or a CRLF ends a line; for "a\r\nb" the first line is "a", pos moves 3
        // bytes, and the second is "b". The last line without a break ends at the size, and pos
        // then passes it, ending the loop.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
        const std::string_view line = trimProfileBlanks(bytes.substr(pos, end - pos));
        pos = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        // Blank and comment lines are counted too, so the number reported is the line in the file.
        ++number;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::optional<std::string_view> name = parseSectionHeader(line);
            // The header must parse, end at its ']', carry a good name and repeat no earlier name
            // once folded, so two names differing only in case are rejected.
            if (!name || !line.ends_with(']') || !robotNameProblem(*name).empty() ||
                !names.insert(foldProfileName(*name)).second) {
                return lineProblem(number);
            }
            inSection = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        // A key line before any section, without '=', or with an unknown key is rejected; values
        // are not checked here.
        if (!inSection || equals == std::string_view::npos ||
            !isRobotKey(trimProfileBlanks(line.substr(0, equals)))) {
            return lineProblem(number);
        }
    }
    return {};
}

// One line of text that a profile value holds as it is.
std::string storableText(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    // Control breaks become spaces so the value stays on one line; the result is cut to
    // gbkPrefixLength(line, 512) bytes.
    return line.substr(0, gbkPrefixLength(line, 512));
}

struct SealedValues {
    std::string address;
    std::string secret;  // empty: none
};

SealedValues sealValues(const RobotSettings& robot, std::string_view sealKey) {
    // Sealing is done once, before the file update; an empty secret stays empty so writeRobot can
    // tell that there is none.
    return SealedValues{
        sealLoginCache(robot.address, sealKey),
        robot.secret.empty() ? std::string() : sealLoginCache(robot.secret, sealKey)};
}

// Writes every value of the robot into its section (made when missing), its result untried.
bool writeRobot(ProfileDocument& file, const RobotSettings& robot, const SealedValues& sealed) {
    // Read before any write: a stored secret is overwritten, with the empty text when the new
    // settings have none. When neither exists no secret key is written, and the message and time
    // are cleared only when set, so a new section gains no empty keys. The && chain stops at the
    // first setValue that fails.
    const bool hadSecret = !file.value(robot.name, kSecretKey).empty();
    return file.setValue(robot.name, kKindKey, robotKindName(robot.kind)) &&
           file.setValue(robot.name, kAddressKey, sealed.address) &&
           ((sealed.secret.empty() && !hadSecret) ||
            file.setValue(robot.name, kSecretKey, sealed.secret)) &&
           file.setValue(robot.name, kResultKey, robotStateText(RobotState::kUntried)) &&
           (file.value(robot.name, kResultMessageKey).empty() ||
            file.setValue(robot.name, kResultMessageKey, "")) &&
           (file.value(robot.name, kResultTimeKey).empty() ||
            file.setValue(robot.name, kResultTimeKey, ""));
}

// One read-modify-write of a good robot file: `edit` is not called, and `damaged` is set, when
// the file holds anything but robot settings. False when the file cannot be read or written.
bool updateGoodFile(const std::string& path, bool& damaged,
                    const std::function<void(ProfileDocument&)>& edit) {
    return ProfileFile::update(path, [&](ProfileDocument& file) {
        // Checked on the bytes this update read, so a file damaged since an earlier read is caught
        // here too.
        damaged = !fileProblem(file.bytes()).empty();
        if (!damaged) {
            edit(file);
        }
    });
}

}  // namespace

std::string robotNameProblem(std::string_view name) {
    // Both a name that isBlankName reports and one made only of spaces are refused.
    if (isBlankName(name) || name.find_first_not_of(' ') == std::string_view::npos) {
        return "机器人名称不能为空";
    }
    // Counted in bytes, not characters.
    if (name.size() > kNameLimit) {
        return "机器人名称太长（最多 64 字节）";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "机器人名称中不能有控制字符";
        }
    }
    // GBK trail bytes are 0x40 and above, so a "[" or "]" byte here is the bracket itself
    // only when it starts a character; the profile form cannot hold either in a name safely.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x81 && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (name[i] == '[' || name[i] == ']') {
            return "机器人名称中不能有方括号";
        }
    }
    // Leading or trailing spaces and a name that isStorableSectionName refuses share one message.
    if (name.front() == ' ' || name.back() == ' ' || !isStorableSectionName(name)) {
        return "机器人名称不能以空格开头或结尾";
    }
    return {};
}

std::string_view robotStateText(RobotState state) {
    switch (state) {
        case RobotState::kOk:
            return "成功";
        case RobotState::kFailed:
            return "失败";
        case RobotState::kWaiting:
            return "待重试";
        case RobotState::kUntried:
            break;
    }
    // kUntried and any value outside the switch give this text.
    return "未发送";
}

std::string resultTimeText(std::int64_t unixMs) {
    // Milliseconds are truncated to whole seconds.
    return formatDateTime(unixTimeToDateTime(unixMs / 1000), 1, 0, HourClock::twentyFour);
}

RobotStore::RobotStore(std::string path, std::string sealKey)
    : path_(std::move(path)), sealKey_(std::move(sealKey)) {}

RobotFileRead RobotStore::read() const {
    RobotFileRead read;
    const FileContent content = readWholeFile(gbkToPath(path_));
    // Only a failed read is a problem; other contents go to fileProblem, and empty bytes pass it
    // and give no robots.
    if (content.status == FileReadStatus::Failed) {
        read.problem = std::string(kUnreadableFile);
        return read;
    }
    read.problem = fileProblem(content.bytes);
    if (!read.problem.empty()) {
        return read;
    }
    const ProfileDocument file = ProfileDocument::parse(content.bytes);
    // Engaged even with no sections, so a readable empty file gives an empty list, while load()
    // gives nothing only for a problem.
    read.robots.emplace();
    for (const std::string& name : file.sectionNames()) {
        read.robots->push_back(readRobot(file, name, sealKey_));
    }
    return read;
}

std::optional<std::vector<StoredRobot>> RobotStore::load() const {
    return read().robots;
}

RobotAddResult RobotStore::add(const RobotSettings& robot) const {
    // Refused before the file is touched.
    if (!robotNameProblem(robot.name).empty() || robot.address.empty()) {
        return RobotAddResult::kNotStorable;
    }
    const SealedValues sealed = sealValues(robot, sealKey_);
    RobotAddResult result = RobotAddResult::kAdded;
    bool damaged = false;
    const bool saved = updateGoodFile(path_, damaged, [&](ProfileDocument& file) {
        if (file.hasSection(robot.name)) {
            result = RobotAddResult::kNameTaken;
        } else if (!writeRobot(file, robot, sealed)) {
            result = RobotAddResult::kNotStorable;
        }
    });
    if (damaged) {
        return RobotAddResult::kDamaged;
    }
    // Damage comes first; a failed save keeps a result the edit already chose (name taken, not
    // storable) and turns only kAdded into kWriteFailed.
    return saved || result != RobotAddResult::kAdded ? result : RobotAddResult::kWriteFailed;
}

RobotRemoveResult RobotStore::remove(std::string_view name) const {
    bool found = false;
    bool damaged = false;
    const bool saved = updateGoodFile(
        path_, damaged, [&](ProfileDocument& file) { found = file.removeSection(name); });
    if (damaged) {
        return RobotRemoveResult::kDamaged;
    }
    if (!saved) {
        return RobotRemoveResult::kWriteFailed;
    }
    return found ? RobotRemoveResult::kRemoved : RobotRemoveResult::kUnknown;
}

RobotChangeResult RobotStore::change(std::string_view name, const RobotSettings& robot) const {
    if (!robotNameProblem(robot.name).empty() || robot.address.empty()) {
        return RobotChangeResult::kNotStorable;
    }
    const SealedValues sealed = sealValues(robot, sealKey_);
    RobotChangeResult result = RobotChangeResult::kChanged;
    bool damaged = false;
    const bool saved = updateGoodFile(path_, damaged, [&](ProfileDocument& file) {
        if (!file.hasSection(name)) {
            result = RobotChangeResult::kUnknown;
            return;
        }
        // A new name that sameProfileName takes as the old one is the same robot, so the
        // name-taken check is skipped.
        if (!sameProfileName(robot.name, name) && file.hasSection(robot.name)) {
            result = RobotChangeResult::kNameTaken;
            return;
        }
        // The snapshot restores the whole document when writeRobot fails partway, leaving the old
        // section and name as they were.
        const ProfileDocument before = file;
        // Exact byte comparison: even a case-only rename removes the section and writes it anew at
        // the end, while an identical name overwrites in place.
        if (robot.name != name) {
            file.removeSection(name);
        }
        if (!writeRobot(file, robot, sealed)) {
            file = before;
            result = RobotChangeResult::kNotStorable;
        }
    });
    if (damaged) {
        return RobotChangeResult::kDamaged;
    }
    // Same order as add: a chosen failure is kept, and only kChanged becomes kWriteFailed when the
    // save failed.
    return saved || result != RobotChangeResult::kChanged ? result
                                                          : RobotChangeResult::kWriteFailed;
}

bool RobotStore::recordResult(std::string_view name, const RobotResult& result) const {
    bool found = false;
    bool damaged = false;
    const bool saved = updateGoodFile(path_, damaged, [&](ProfileDocument& file) {
        found = file.hasSection(name);
        // setValue's answers are not checked; the result stands on the save, the section and the
        // file check.
        if (found) {
            file.setValue(name, kResultKey, robotStateText(result.state));
            file.setValue(name, kResultMessageKey, storableText(result.message));
            file.setValue(name, kResultTimeKey, storableText(result.time));
        }
    });
    return saved && found && !damaged;
}

}  // namespace veltrane
