// What the robot dialog of the settings page (app/robot_dialog.h) stores: a new robot through
// addRobot, a change through changeRobot (push/robot_admin.h), with their checks and words, so
// that a refused change leaves the robot and what waits for it as they were, and an accepted
// one keeps every message that waits for the robot.
//
// On a change a field left empty keeps what is stored: the address, and the signing secret
// unless the new kind is WeCom (which signs nothing); 自动 keeps the kind unless a new address
// tells its own. The stored address and secret stay in memory here and are never shown.
// Texts are GBK.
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
    std::optional<RobotKind> kind;  // nothing: 自动
    std::string secret;             // empty: none when adding, keep the stored one on a change
};

// What the dialog hears back: the problem that keeps it open, or a warning for a robot stored.
struct RobotDraftOutcome {
    bool stored = false;
    std::string problem;
    std::string warning;
};

// Adds the robot of `draft` (addRobot with the draft's fields).
RobotDraftOutcome addRobotDraft(const PushPaths& paths, const RobotDraft& draft);

// Changes the robot `oldName` to `draft` (changeRobot).
RobotDraftOutcome changeRobotDraft(const PushPaths& paths, std::string_view oldName,
                                   const RobotDraft& draft);

}  // namespace veltrane
