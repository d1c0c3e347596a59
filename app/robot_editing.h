// Changing a stored robot from the settings page: new values replace the robot only once they
// have passed every check addRobot makes (push/robot_admin.h), with its words, so a refused
// change leaves the robot as it was.
//
// A field left empty keeps what is stored: the address, and the signing secret unless the new
// kind is WeCom (which signs nothing). The stored address and secret stay in memory here and are
// never shown. Texts are GBK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "push/robot_kind.h"

namespace veltrane {

struct RobotDraft {
    std::string name;
    std::string pasted;  // the address as pasted; empty: keep the stored one (a change only)
    std::optional<RobotKind> kind;  // nothing: from the address
    std::string secret;             // empty: none when adding, keep the stored one on a change
};

// Adds the robot of `draft` (addRobot with the draft's fields).
RobotAddition addRobotDraft(const PushPaths& paths, const RobotDraft& draft);

// Replaces the robot `oldName` with `draft`. The robot, its last result and its place in the
// queue stay when the change is refused; when accepted, messages queued for the old robot go
// (they were made for its kind and address). Gives addRobot's outcome and words; a robot that
// is no longer there gives "没有名为 NAME 的机器人".
RobotAddition replaceRobot(const PushPaths& paths, std::string_view oldName,
                           const RobotDraft& draft);

}  // namespace veltrane
