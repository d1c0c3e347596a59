// The robot commands of the tool and the window: add a robot from what the user pasted, remove
// one (with whatever waits for it), list them masked, and send one a check message.
//
// Texts are GBK; what these give for display never holds a key or a secret unmasked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_post.h"
#include "push/robot_store.h"

namespace veltrane {

struct RobotAddition {
    RobotAddResult result = RobotAddResult::kNotStorable;
    std::optional<RobotSettings> robot;  // when added
    std::string problem;                 // GBK, when not added
};

// Checks the name, the pasted address (robot_address.h), the kind and the secret (none for
// WeCom; a DingTalk secret starts with "SEC"), then stores the robot. The db folder must exist.
RobotAddition addRobot(const PushPaths& paths, std::string_view name, std::string_view pasted,
                       std::optional<RobotKind> kind, std::string_view secret);

// Removes the robot and drops its queued messages. kWriteFailed when either file could not be
// written (the robot file is changed first).
RobotRemoveResult removeRobot(const PushPaths& paths, std::string_view name);

// One robot as a list shows it: never the address or the secret themselves.
struct RobotListing {
    std::string name;
    RobotKind kind = RobotKind::kWeCom;
    std::string maskedAddress;
    std::string maskedSecret;  // empty: no secret
    RobotResult last;
    bool readable = true;
};

// Nothing when the robot file cannot be read.
std::optional<std::vector<RobotListing>> listRobots(const PushPaths& paths);

enum class RobotCheckStatus { kSent, kUnknownRobot, kUnreadable };

struct RobotCheck {
    RobotCheckStatus status = RobotCheckStatus::kUnknownRobot;
    RobotExchange exchange;  // when sent: the platform's own answer (masked) and its meaning
    bool recorded = false;   // the result reached the robot file
};

// Sends the robot one plain text message now (no pacing, no retry) and records the result.
RobotCheck checkRobot(const PushPaths& paths, std::string_view name, PushClock& clock,
                      const RobotPostOptions& options);

}  // namespace veltrane
