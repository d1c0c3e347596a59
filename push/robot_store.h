// The robot settings of a data folder: db/机器人.cfg, a profile file private to the user
// (0600), one section per robot named by the robot's name (letter case ignored, as every
// profile name):
//
//   类型=wecom|dingtalk|feishu
//   地址=<the address, sealed as the shops' logins are (config/login_seal, the settings' key)>
//   密钥=<the signing secret, sealed; absent when the robot has none>
//   结果=成功|失败|待重试   结果说明=<the platform's message>   结果时间=<yyyy-MM-dd hh:mm:ss>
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
    // False when the kind or the sealed address cannot be read (the file was edited, or the
    // settings' login-cache key changed since): the robot must be added again.
    bool readable = true;
};

enum class RobotAddResult { kAdded, kNameTaken, kNotStorable, kWriteFailed };
enum class RobotRemoveResult { kRemoved, kUnknown, kWriteFailed };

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

    // Every robot in file order; nothing when the file exists but cannot be read.
    std::optional<std::vector<StoredRobot>> load() const;

    // Adds a robot; an existing name (letter case ignored) is not replaced.
    RobotAddResult add(const RobotSettings& robot) const;
    RobotRemoveResult remove(std::string_view name) const;

    // Records the last result of a robot; false when the robot is gone or the file cannot
    // be written.
    bool recordResult(std::string_view name, const RobotResult& result) const;

  private:
    std::string path_;
    std::string sealKey_;
};

}  // namespace veltrane
