// The robot settings of a data folder: db/机器人.cfg, a profile file private to the user
// (0600), one section per robot named by the robot's name (letter case ignored, as every
// profile name):
//
//   类型=wecom|dingtalk|feishu
//   地址=<the address, sealed as the shops' logins are (config/login_seal, the settings' key)>
//   密钥=<the signing secret, sealed; absent or empty when the robot has none>
//   结果=成功|失败|待重试|未发送   结果说明=<the platform's message>   结果时间=<yyyy-MM-dd
//   hh:mm:ss>
//
// Sealing only masks each byte and tags it with the settings' key: it keeps the address and
// secret from being read at a glance, nothing more. The file's mode is what keeps them from
// other users.
//
// The file is this program's own: every line is blank, a ";" comment, a section header with
// a good robot name (each name once) or one of the keys above. A file with any other line (a
// hand edit, the file saved again in another encoding, random bytes) cannot be read at all:
// reads give its problem instead of robots, and no write touches it, so that a damaged file
// never passes for a file without robots. Within a good file, a robot whose kind or sealed
// values cannot be read, or whose address fails robot_address's check, is listed with its
// fault and never sent to.
//
// Addresses and secrets are plain only in memory; nothing here prints or logs them. Every
// change is one read-modify-write under the file's lock (config/profile_file).
// Texts are GBK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push/robot_kind.h"

namespace veltrane {

struct RobotSettings {
    std::string name;
    RobotKind kind = RobotKind::kWeCom;
    std::string address;  // the checked address (robot_address.h)
    std::string secret;   // empty: none
};

enum class RobotState {
    kUntried,  // nothing sent yet
    kOk,       // the last message was delivered
    kFailed,   // the platform refused the last message for good (the robot needs fixing)
    kWaiting,  // the last attempts failed for now (network, 5xx, throttling); it goes again
};

struct RobotResult {
    RobotState state = RobotState::kUntried;
    std::string message;  // the platform's message or the failure, for the user
    std::string time;     // when, as resultTimeText gives it

    bool operator==(const RobotResult&) const = default;
};

struct StoredRobot {
    RobotSettings settings;
    RobotResult last;
    // False, with `fault` saying why (GBK), when the kind or a sealed value cannot be read (the
    // file was edited, or the settings' login-cache key changed since) or the address fails
    // the address check: the robot is never sent to until it is changed or added again.
    bool readable = true;
    std::string fault;
};

// The robots of the file, or the problem (GBK) that keeps the file from being read.
struct RobotFileRead {
    std::optional<std::vector<StoredRobot>> robots;
    std::string problem;
};

// kDamaged: the file cannot be read (RobotFileRead::problem); nothing was written.
enum class RobotAddResult { kAdded, kNameTaken, kNotStorable, kWriteFailed, kDamaged };
enum class RobotRemoveResult { kRemoved, kUnknown, kWriteFailed, kDamaged };
enum class RobotChangeResult {
    kChanged,
    kUnknown,
    kNameTaken,
    kNotStorable,
    kWriteFailed,
    kDamaged
};

// The problem with a robot name (GBK, for the user), or the empty text for a good name:
// not blank, at most 64 bytes, no control characters, no "[" or "]".
std::string robotNameProblem(std::string_view name);

// "成功", "失败", "待重试" or "未发送".
std::string_view robotStateText(RobotState state);

// "yyyy-MM-dd hh:mm:ss", China time (text/date_time.h) of a Unix time in milliseconds.
std::string resultTimeText(std::int64_t unixMs);

class RobotStore {
  public:
    // `path`: the robot file (GBK); `sealKey`: the login-cache key of the settings.
    RobotStore(std::string path, std::string sealKey);

    // Every robot in file order, or the file's problem; a missing file has no robots.
    RobotFileRead read() const;
    // read()'s robots alone: nothing when the file exists but cannot be read.
    std::optional<std::vector<StoredRobot>> load() const;

    // Adds a robot; an existing name (letter case ignored) is not replaced.
    RobotAddResult add(const RobotSettings& robot) const;
    RobotRemoveResult remove(std::string_view name) const;

    // Gives the robot `name` the settings of `robot` (its name too: a new name moves the robot
    // to the end of the file and may not belong to another robot) and forgets its last result:
    // the new settings are untried. A secret left empty removes the stored one.
    RobotChangeResult change(std::string_view name, const RobotSettings& robot) const;

    // Records the last result of a robot; false when the robot is gone or the file cannot
    // be written.
    bool recordResult(std::string_view name, const RobotResult& result) const;

  private:
    std::string path_;
    std::string sealKey_;
};

}  // namespace veltrane
