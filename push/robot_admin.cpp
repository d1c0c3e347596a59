/*
 * Carries out the robot commands over two files: the robot file, opened through a RobotStore keyed
 * from the settings file, and the delivery queue. Each command checks its input with
 * checkRobotAddress and the local problem helpers before writing anything, then maps the store's
 * result to a GBK problem text. A change writes the robot file first and then makes the queue
 * follow; when the queue cannot be written, putBack tries to restore the old settings. checkRobot
 * sends one message and records its result in the robot file.
 */
#include "push/robot_admin.h"

#include <algorithm>

#include "config/login_seal.h"
#include "config/profile_syntax.h"
#include "push/delivery_queue.h"
#include "push/robot_address.h"
#include "push/robot_message.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// A fresh store for each use, keyed by loginCacheKey of the settings path.
RobotStore storeOf(const PushPaths& paths) {
    return RobotStore(paths.robots, loginCacheKey(paths.settings));
}

// An empty secret always passes. Any secret for WeCom is refused; other kinds need printable ASCII
// without blanks, and a DingTalk secret must begin with "SEC". A Feishu secret has no further
// rule.
std::string secretProblem(RobotKind kind, std::string_view secret) {
    if (secret.empty()) {
        return {};
    }
    if (kind == RobotKind::kWeCom) {
        return "企业微信机器人没有签名密钥：地址中的 key 就是它的凭据";
    }
    for (const char c : secret) {
        if (c <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
            return "签名密钥中有空格、中文或控制字符";
        }
    }
    if (kind == RobotKind::kDingTalk && !secret.starts_with("SEC")) {
        return "钉钉机器人的签名密钥以 SEC 开头";
    }
    return {};
}

constexpr std::string_view kNotWritten = "机器人设置无法写入：请检查数据文件夹";
constexpr std::string_view kNameTaken = "已有同名的机器人：先删除它，或换一个名称";

std::string unknownRobot(std::string_view name) {
    return "没有名为 " + std::string(name) + " 的机器人";
}

// Re-reads the robot file for its own problem text; when that read reports none, the general
// could-not-write text is given instead.
std::string fileProblem(const PushPaths& paths) {
    std::string problem = storeOf(paths).read().problem;
    return problem.empty() ? std::string(kNotWritten) : problem;
}

const StoredRobot* findRobot(const std::vector<StoredRobot>& robots, std::string_view name) {
    for (const StoredRobot& robot : robots) {
        if (sameProfileName(robot.settings.name, name)) {
            return &robot;
        }
    }
    return nullptr;
}

// The problem with a robot's name, checked address and secret, or the empty text.
std::string settingsProblem(std::string_view name, const RobotAddressCheck& address,
                            std::string_view secret) {
    // Name first, then address, then secret. Every refusal from checkRobotAddress carries text, so
    // an empty problem at the secret check means an address is present and may be dereferenced.
    std::string problem = robotNameProblem(name);
    if (problem.empty() && !address.address) {
        problem = address.problem;
    }
    if (problem.empty()) {
        problem = secretProblem(address.address->kind, secret);
    }
    return problem;
}

std::string signingWarning(const RobotSettings& robot) {
    if (robot.kind == RobotKind::kDingTalk && robot.secret.empty()) {
        return "钉钉机器人没有给签名密钥：机器人设了“加签”时，每条消息都会被拒绝(310000 sign not "
               "match)。请发送测试消息确认；需要时在修改中填入 SEC 开头的密钥";
    }
    return {};
}

// The new settings of a changed robot, or nothing with `problem` set.
std::optional<RobotSettings> changedSettings(const StoredRobot& old, const RobotEdit& edit,
                                             std::string& problem) {
    const RobotSettings& stored = old.settings;
    std::optional<RobotKind> kind = edit.kind;
    // With no kind given, the stored kind is kept when the address is not changing or the new one
    // is on no platform's host. A new address on a platform's host leaves the kind empty so the
    // host decides. A bare key also leaves it empty, so checkRobotAddress refuses it unless WeCom
    // is named.
    if (!kind && (!edit.pasted || addressNeedsKind(*edit.pasted))) {
        kind = stored.kind;
    }
    // A stored address that could not be read back is empty, so the user must paste a new one.
    if (!edit.pasted && stored.address.empty()) {
        problem = "这个机器人的地址无法解开：请重新填写地址";
        return std::nullopt;
    }
    // An unchanged address is checked again with its stored kind, so it must still pass the
    // current rules.
    const RobotAddressCheck address =
        checkRobotAddress(edit.pasted ? *edit.pasted : stored.address, kind);
    const std::string name = edit.name ? *edit.name : stored.name;
    std::string secret = edit.secret ? *edit.secret : stored.secret;
    if (!edit.secret && address.address && address.address->kind == RobotKind::kWeCom) {
        secret.clear();  // WeCom signs nothing
    }
    problem = settingsProblem(name, address, secret);
    if (!problem.empty()) {
        return std::nullopt;
    }
    return RobotSettings{name, address.address->kind, address.address->url, std::move(secret)};
}

// The queued messages of a changed robot: under its new name, and without those made in the
// format of a kind it no longer has. False when the queue cannot be read or written.
bool followInQueue(const PushPaths& paths, const StoredRobot& old, const RobotSettings& next,
                   int& dropped) {
    // Nothing to do when neither name nor kind changed. Otherwise the robot's messages whose kind
    // differs from the new kind are dropped and counted, and on a rename the rest move to the new
    // name; the lambda reports whether it changed anything.
    const bool renamed = old.settings.name != next.name;
    if (!renamed && old.settings.kind == next.kind) {
        return true;
    }
    return DeliveryQueue(paths.queue).edit([&](QueueContent& content) {
        dropped = static_cast<int>(std::erase_if(content.messages, [&](const QueuedMessage& m) {
            return sameProfileName(m.robot, old.settings.name) && m.kind != next.kind;
        }));
        bool changed = dropped > 0;
        for (QueuedMessage& message : content.messages) {
            if (renamed && sameProfileName(message.robot, old.settings.name)) {
                message.robot = next.name;
                changed = true;
            }
        }
        return changed;
    });
}

// The robot as it was before a change whose queue could not follow (best effort: a robot whose
// values could not be read stays changed).
void putBack(const PushPaths& paths, const StoredRobot& old, const std::string& newName) {
    const RobotStore store = storeOf(paths);
    // A robot stored unreadable is not written back. The old settings go back under the new name,
    // and the last result is written again only after that succeeds.
    if (old.readable && store.change(newName, old.settings) == RobotChangeResult::kChanged) {
        store.recordResult(old.settings.name, old.last);
    }
}

std::string changeProblem(const PushPaths& paths, RobotChangeResult result, std::string_view name) {
    switch (result) {
        case RobotChangeResult::kUnknown:
            return unknownRobot(name);
        case RobotChangeResult::kNameTaken:
            return std::string(kNameTaken);
        case RobotChangeResult::kNotStorable:
            return "机器人设置无法保存";
        case RobotChangeResult::kDamaged:
            return fileProblem(paths);
        case RobotChangeResult::kWriteFailed:
        case RobotChangeResult::kChanged:
            break;
    }
    return std::string(kNotWritten);
}

// UTF-8 text for the platform, built from u8 literals around the time of the check.
std::string checkText(std::int64_t unixMs) {
    const std::u8string_view text =
        u8"待成团测试消息：Veltrane 已能向这个机器人推送新订单和即将超时的订单（";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size()) +
           resultTimeText(unixMs) + reinterpret_cast<const char*>(u8"）");
}

}  // namespace

RobotAddition addRobot(const PushPaths& paths, std::string_view name, std::string_view pasted,
                       std::optional<RobotKind> kind, std::string_view secret) {
    RobotAddition addition;
    RobotAddressCheck address = checkRobotAddress(pasted, kind);
    addition.problem = settingsProblem(name, address, secret);
    // When the checks refuse, result keeps its default kNotStorable and nothing is written.
    if (!addition.problem.empty()) {
        return addition;
    }
    RobotSettings robot{std::string(name), address.address->kind, address.address->url,
                        std::string(secret)};
    addition.result = storeOf(paths).add(robot);
    switch (addition.result) {
        case RobotAddResult::kAdded:
            addition.warning = signingWarning(robot);
            addition.robot = std::move(robot);
            break;
        case RobotAddResult::kNameTaken:
            addition.problem = std::string(kNameTaken);
            break;
        case RobotAddResult::kNotStorable:
            addition.problem = "机器人设置无法保存";
            break;
        case RobotAddResult::kWriteFailed:
            addition.problem = std::string(kNotWritten);
            break;
        case RobotAddResult::kDamaged:
            addition.problem = fileProblem(paths);
            break;
    }
    return addition;
}

RobotChange changeRobot(const PushPaths& paths, std::string_view name, const RobotEdit& edit) {
    RobotChange change;
    const RobotFileRead file = storeOf(paths).read();
    // A damaged file and an unknown name give different results. The robot found points into this
    // read's list, which stays alive for the whole call.
    const StoredRobot* old = file.robots ? findRobot(*file.robots, name) : nullptr;
    if (old == nullptr) {
        change.result = file.robots ? RobotChangeResult::kUnknown : RobotChangeResult::kDamaged;
        change.problem = file.robots ? unknownRobot(name) : file.problem;
        return change;
    }
    std::optional<RobotSettings> next = changedSettings(*old, edit, change.problem);
    if (!next) {
        return change;
    }
    // Passes the stored name rather than the given one, so the store is asked about exactly the
    // robot that was found.
    change.result = storeOf(paths).change(old->settings.name, *next);
    if (change.result == RobotChangeResult::kChanged) {
        // The robot file is already changed here. If the queue cannot follow, the old settings are
        // put back and the change is reported as kWriteFailed.
        if (!followInQueue(paths, *old, *next, change.droppedMessages)) {
            putBack(paths, *old, next->name);
            change.result = RobotChangeResult::kWriteFailed;
        } else {
            change.warning = signingWarning(*next);
            change.robot = std::move(next);
            return change;
        }
    }
    change.problem = changeProblem(paths, change.result, name);
    return change;
}

RobotRemoval removeRobot(const PushPaths& paths, std::string_view name) {
    RobotRemoval removal;
    // The robot file changes first; a damaged or unwritable file leaves the queue untouched.
    removal.result = storeOf(paths).remove(name);
    if (removal.result == RobotRemoveResult::kDamaged) {
        removal.problem = fileProblem(paths);
    }
    if (removal.result == RobotRemoveResult::kWriteFailed ||
        removal.result == RobotRemoveResult::kDamaged) {
        return removal;
    }
    // Runs for every other result, kUnknown included, so messages left under a name that is no
    // robot are dropped too. The count is taken inside the predicate and reset when the queue is
    // not written.
    const bool dropped = DeliveryQueue(paths.queue).remove([&](const QueuedMessage& message) {
        const bool drop = sameProfileName(message.robot, name);
        removal.droppedMessages += drop ? 1 : 0;
        return drop;
    });
    if (!dropped) {
        removal.result = RobotRemoveResult::kWriteFailed;
        removal.droppedMessages = 0;
    }
    return removal;
}

std::optional<int> waitingMessages(const PushPaths& paths, std::string_view name) {
    const std::optional<QueueContent> queue = DeliveryQueue(paths.queue).load();
    if (!queue) {
        return std::nullopt;
    }
    return static_cast<int>(std::count_if(
        queue->messages.begin(), queue->messages.end(),
        [&](const QueuedMessage& message) { return sameProfileName(message.robot, name); }));
}

std::optional<std::vector<RobotListing>> listRobots(const PushPaths& paths, std::string* problem) {
    const RobotFileRead file = storeOf(paths).read();
    if (!file.robots) {
        if (problem != nullptr) {
            *problem = file.problem;
        }
        return std::nullopt;
    }
    std::vector<RobotListing> listings;
    for (const StoredRobot& robot : *file.robots) {
        const RobotSettings& settings = robot.settings;
        // The address is shown masked only for a readable robot that has one, and "****"
        // otherwise; maskSecret keeps an empty secret empty.
        const bool shown = robot.readable && !settings.address.empty();
        listings.push_back(
            RobotListing{settings.name, settings.kind,
                         shown ? maskedRobotAddress(settings.kind, settings.address) : "****",
                         maskSecret(settings.secret), robot.last, robot.readable, robot.fault});
    }
    return listings;
}

RobotCheck checkRobot(const PushPaths& paths, std::string_view name, PushClock& clock,
                      const RobotPostOptions& options) {
    RobotCheck check;
    const RobotStore store = storeOf(paths);
    const RobotFileRead file = store.read();
    if (!file.robots) {
        check.status = RobotCheckStatus::kUnreadable;
        check.problem = file.problem;
        return check;
    }
    const StoredRobot* found = findRobot(*file.robots, name);
    if (found == nullptr) {
        return check;
    }
    if (!found->readable) {
        check.status = RobotCheckStatus::kUnreadable;
        check.problem = found->fault;
        return check;
    }
    const RobotSettings& robot = found->settings;
    // The same clock reading goes into the message text, the post and the recorded result.
    const std::int64_t now = clock.unixMs();
    check.status = RobotCheckStatus::kSent;
    check.exchange = postToRobot(robot, robotTextBody(robot.kind, checkText(now)), now, options);
    const RobotAnswer& answer = check.exchange.answer;
    // Delivered becomes kOk and permanent becomes kFailed; every other outcome, throttling
    // included, is recorded as kWaiting. An ok result stores an empty message, and any other
    // stores the platform's words converted to GBK.
    const RobotState state = answer.outcome == RobotOutcome::kDelivered   ? RobotState::kOk
                             : answer.outcome == RobotOutcome::kPermanent ? RobotState::kFailed
                                                                          : RobotState::kWaiting;
    const std::string message = state == RobotState::kOk ? "" : utf8ToGbk(answer.message);
    check.recorded =
        store.recordResult(robot.name, RobotResult{state, message, resultTimeText(now)});
    return check;
}

}  // namespace veltrane
