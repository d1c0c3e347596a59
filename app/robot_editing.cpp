#include "app/robot_editing.h"

#include <vector>

#include "config/login_seal.h"
#include "config/profile_syntax.h"
#include "push/robot_address.h"
#include "push/robot_store.h"

namespace veltrane {
namespace {

RobotStore storeOf(const PushPaths& paths) {
    return RobotStore(paths.robots, loginCacheKey(paths.settings));
}

std::optional<StoredRobot> storedRobot(const PushPaths& paths, std::string_view name) {
    const std::optional<std::vector<StoredRobot>> robots = storeOf(paths).load();
    if (robots) {
        for (const StoredRobot& robot : *robots) {
            if (sameProfileName(robot.settings.name, name)) {
                return robot;
            }
        }
    }
    return std::nullopt;
}

// The draft with its empty fields taken from the stored robot.
RobotDraft completed(RobotDraft draft, const StoredRobot& old) {
    if (!old.readable) {
        return draft;
    }
    if (draft.pasted.empty()) {
        draft.pasted = old.settings.address;
        if (!draft.kind) {
            draft.kind = old.settings.kind;
        }
    }
    const RobotAddressCheck address = checkRobotAddress(draft.pasted, draft.kind);
    const bool signs = address.address && address.address->kind != RobotKind::kWeCom;
    if (draft.secret.empty() && signs) {
        draft.secret = old.settings.secret;
    }
    return draft;
}

RobotAddition refused(std::string problem) {
    RobotAddition addition;
    addition.problem = std::move(problem);
    return addition;
}

// Puts the robot back as it was after its removal (its last result included); a robot still
// there stays as it is.
void restore(const PushPaths& paths, const StoredRobot& old) {
    const RobotStore store = storeOf(paths);
    if (old.readable && store.add(old.settings) == RobotAddResult::kAdded) {
        store.recordResult(old.settings.name, old.last);
    }
}

}  // namespace

RobotAddition addRobotDraft(const PushPaths& paths, const RobotDraft& draft) {
    return addRobot(paths, draft.name, draft.pasted, draft.kind, draft.secret);
}

RobotAddition replaceRobot(const PushPaths& paths, std::string_view oldName,
                           const RobotDraft& draft) {
    const std::optional<StoredRobot> old = storedRobot(paths, oldName);
    if (!old) {
        return refused("没有名为 " + std::string(oldName) + " 的机器人");
    }
    const RobotDraft change = completed(draft, *old);
    if (!sameProfileName(change.name, oldName)) {
        // Under a new name: the new robot first, then the old one goes.
        RobotAddition added = addRobotDraft(paths, change);
        if (added.robot && removeRobot(paths, oldName) == RobotRemoveResult::kWriteFailed) {
            added.problem = "机器人设置无法写入：请检查数据文件夹";
        }
        return added;
    }
    // Under the same name addRobot makes every check and then finds the name taken, writing
    // nothing: that answer means the new values are good.
    RobotAddition checked = addRobotDraft(paths, change);
    if (checked.result != RobotAddResult::kNameTaken) {
        return checked;  // refused, or added because the old robot went meanwhile
    }
    if (removeRobot(paths, oldName) == RobotRemoveResult::kWriteFailed) {
        restore(paths, *old);  // the robot file may have changed before the queue failed
        return refused("机器人设置无法写入：请检查数据文件夹");
    }
    RobotAddition added = addRobotDraft(paths, change);
    if (!added.robot) {
        restore(paths, *old);
    }
    return added;
}

}  // namespace veltrane
