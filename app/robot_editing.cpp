/*
 * Turns a dialog draft into an addRobot or changeRobot call and reduces the result to stored,
 * problem and warning, where stored means the call gave back a robot.
 */
#include "app/robot_editing.h"

namespace veltrane {

RobotDraftOutcome addRobotDraft(const PushPaths& paths, const RobotDraft& draft) {
    const RobotAddition added = addRobot(paths, draft.name, draft.pasted, draft.kind, draft.secret);
    return RobotDraftOutcome{added.robot.has_value(), added.problem, added.warning};
}

RobotDraftOutcome changeRobotDraft(const PushPaths& paths, std::string_view oldName,
                                   const RobotDraft& draft) {
    RobotEdit edit;
    edit.name = draft.name;
    // An empty address or secret is left unset in the edit, which keeps the stored value.
    if (!draft.pasted.empty()) {
        edit.pasted = draft.pasted;
    }
    edit.kind = draft.kind;
    if (!draft.secret.empty()) {
        edit.secret = draft.secret;
    }
    const RobotChange changed = changeRobot(paths, oldName, edit);
    return RobotDraftOutcome{changed.robot.has_value(), changed.problem, changed.warning};
}

}  // namespace veltrane
