#include "push/robot_admin.h"

#include "config/login_seal.h"
#include "config/profile_syntax.h"
#include "push/delivery_queue.h"
#include "push/robot_address.h"
#include "push/robot_message.h"
#include "text/charset.h"

namespace veltrane {
namespace {

RobotStore storeOf(const PushPaths& paths) {
    return RobotStore(paths.robots, loginCacheKey(paths.settings));
}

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
    addition.problem = robotNameProblem(name);
    if (!addition.problem.empty()) {
        return addition;
    }
    RobotAddressCheck address = checkRobotAddress(pasted, kind);
    if (!address.address) {
        addition.problem = std::move(address.problem);
        return addition;
    }
    addition.problem = secretProblem(address.address->kind, secret);
    if (!addition.problem.empty()) {
        return addition;
    }
    RobotSettings robot{std::string(name), address.address->kind, address.address->url,
                        std::string(secret)};
    addition.result = storeOf(paths).add(robot);
    switch (addition.result) {
        case RobotAddResult::kAdded:
            addition.robot = std::move(robot);
            break;
        case RobotAddResult::kNameTaken:
            addition.problem = "已有同名的机器人：先删除它，或换一个名称";
            break;
        case RobotAddResult::kNotStorable:
            addition.problem = "机器人设置无法保存";
            break;
        case RobotAddResult::kWriteFailed:
            addition.problem = "机器人设置无法写入：请检查数据文件夹";
            break;
    }
    return addition;
}

RobotRemoveResult removeRobot(const PushPaths& paths, std::string_view name) {
    const RobotRemoveResult removed = storeOf(paths).remove(name);
    if (removed == RobotRemoveResult::kWriteFailed) {
        return removed;
    }
    const bool dropped = DeliveryQueue(paths.queue).remove([&](const QueuedMessage& message) {
        return sameProfileName(message.robot, name);
    });
    return dropped ? removed : RobotRemoveResult::kWriteFailed;
}

std::optional<std::vector<RobotListing>> listRobots(const PushPaths& paths) {
    const std::optional<std::vector<StoredRobot>> robots = storeOf(paths).load();
    if (!robots) {
        return std::nullopt;
    }
    std::vector<RobotListing> listings;
    for (const StoredRobot& robot : *robots) {
        const RobotSettings& settings = robot.settings;
        listings.push_back(RobotListing{
            settings.name, settings.kind,
            robot.readable ? maskedRobotAddress(settings.kind, settings.address) : "****",
            maskSecret(settings.secret), robot.last, robot.readable});
    }
    return listings;
}

RobotCheck checkRobot(const PushPaths& paths, std::string_view name, PushClock& clock,
                      const RobotPostOptions& options) {
    RobotCheck check;
    const RobotStore store = storeOf(paths);
    const std::optional<std::vector<StoredRobot>> robots = store.load();
    if (!robots) {
        check.status = RobotCheckStatus::kUnreadable;
        return check;
    }
    const StoredRobot* found = nullptr;
    for (const StoredRobot& robot : *robots) {
        if (sameProfileName(robot.settings.name, name)) {
            found = &robot;
        }
    }
    if (found == nullptr) {
        return check;
    }
    if (!found->readable) {
        check.status = RobotCheckStatus::kUnreadable;
        return check;
    }
    const RobotSettings& robot = found->settings;
    const std::int64_t now = clock.unixMs();
    check.status = RobotCheckStatus::kSent;
    check.exchange = postToRobot(robot, robotTextBody(robot.kind, checkText(now)), now, options);
    const RobotAnswer& answer = check.exchange.answer;
    const RobotState state = answer.outcome == RobotOutcome::kDelivered   ? RobotState::kOk
                             : answer.outcome == RobotOutcome::kPermanent ? RobotState::kFailed
                                                                          : RobotState::kWaiting;
    const std::string message = state == RobotState::kOk ? "" : utf8ToGbk(answer.message);
    check.recorded =
        store.recordResult(robot.name, RobotResult{state, message, resultTimeText(now)});
    return check;
}

}  // namespace veltrane
