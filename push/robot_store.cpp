#include "push/robot_store.h"

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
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

RobotState stateOfText(std::string_view text) {
    for (RobotState state : {RobotState::kOk, RobotState::kFailed, RobotState::kWaiting}) {
        if (text == robotStateText(state)) {
            return state;
        }
    }
    return RobotState::kUntried;
}

StoredRobot readRobot(const ProfileDocument& file, const std::string& name,
                      std::string_view sealKey) {
    StoredRobot robot;
    robot.settings.name = name;
    const std::optional<RobotKind> kind = robotKindFromName(file.value(name, kKindKey));
    robot.settings.address = unsealLoginCache(file.wholeValue(name, kAddressKey), sealKey);
    const std::string sealedSecret = file.wholeValue(name, kSecretKey);
    robot.settings.secret = sealedSecret.empty() ? "" : unsealLoginCache(sealedSecret, sealKey);
    robot.readable = kind.has_value() && !robot.settings.address.empty() &&
                     (sealedSecret.empty() || !robot.settings.secret.empty());
    robot.settings.kind = kind.value_or(RobotKind::kWeCom);
    robot.last.state = stateOfText(file.value(name, kResultKey));
    robot.last.message = file.value(name, kResultMessageKey);
    robot.last.time = file.value(name, kResultTimeKey);
    return robot;
}

// One line of text that a profile value holds as it is.
std::string storableText(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return line.substr(0, gbkPrefixLength(line, 512));
}

}  // namespace

std::string robotNameProblem(std::string_view name) {
    if (isBlankName(name) || name.find_first_not_of(' ') == std::string_view::npos) {
        return "机器人名称不能为空";
    }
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
    return "未发送";
}

std::string resultTimeText(std::int64_t unixMs) {
    return formatDateTime(unixTimeToDateTime(unixMs / 1000), 1, 0, HourClock::twentyFour);
}

RobotStore::RobotStore(std::string path, std::string sealKey)
    : path_(std::move(path)), sealKey_(std::move(sealKey)) {}

std::optional<std::vector<StoredRobot>> RobotStore::load() const {
    const ProfileDocument file = ProfileDocument::load(path_);
    if (file.loadFailed()) {
        return std::nullopt;
    }
    std::vector<StoredRobot> robots;
    for (const std::string& name : file.sectionNames()) {
        robots.push_back(readRobot(file, name, sealKey_));
    }
    return robots;
}

RobotAddResult RobotStore::add(const RobotSettings& robot) const {
    if (!robotNameProblem(robot.name).empty() || robot.address.empty()) {
        return RobotAddResult::kNotStorable;
    }
    const std::string sealedAddress = sealLoginCache(robot.address, sealKey_);
    const std::string sealedSecret =
        robot.secret.empty() ? std::string() : sealLoginCache(robot.secret, sealKey_);
    bool taken = false;
    bool stored = true;
    const bool saved = ProfileFile::update(path_, [&](ProfileDocument& file) {
        taken = file.hasSection(robot.name);
        if (taken) {
            return;
        }
        stored = file.setValue(robot.name, kKindKey, robotKindName(robot.kind)) &&
                 file.setValue(robot.name, kAddressKey, sealedAddress) &&
                 (sealedSecret.empty() || file.setValue(robot.name, kSecretKey, sealedSecret)) &&
                 file.setValue(robot.name, kResultKey, robotStateText(RobotState::kUntried));
        if (!stored) {
            file.removeSection(robot.name);
        }
    });
    if (taken) {
        return RobotAddResult::kNameTaken;
    }
    if (!stored) {
        return RobotAddResult::kNotStorable;
    }
    return saved ? RobotAddResult::kAdded : RobotAddResult::kWriteFailed;
}

RobotRemoveResult RobotStore::remove(std::string_view name) const {
    bool found = false;
    const bool saved = ProfileFile::update(
        path_, [&](ProfileDocument& file) { found = file.removeSection(name); });
    if (!saved) {
        return RobotRemoveResult::kWriteFailed;
    }
    return found ? RobotRemoveResult::kRemoved : RobotRemoveResult::kUnknown;
}

bool RobotStore::recordResult(std::string_view name, const RobotResult& result) const {
    bool found = false;
    const bool saved = ProfileFile::update(path_, [&](ProfileDocument& file) {
        found = file.hasSection(name);
        if (found) {
            file.setValue(name, kResultKey, robotStateText(result.state));
            file.setValue(name, kResultMessageKey, storableText(result.message));
            file.setValue(name, kResultTimeKey, storableText(result.time));
        }
    });
    return saved && found;
}

}  // namespace veltrane
