/*
 * Translates robot kinds to and from their names and tells a kind from a platform host. Name
 * lookup walks kRobotKinds through robotKindName, so a new kind needs both; host lookup compares
 * exactly, with no case folding or port handling.
 */
#include "push/robot_kind.h"

#include <algorithm>
#include <cctype>

namespace veltrane {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first so std::equal never reads past b; each byte goes through unsigned
    // char, as std::tolower of a negative char is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string_view robotKindName(RobotKind kind) {
    switch (kind) {
        case RobotKind::kWeCom:
            return "wecom";
        case RobotKind::kDingTalk:
            return "dingtalk";
        case RobotKind::kFeishu:
            return "feishu";
    }
    return "";
}

std::optional<RobotKind> robotKindFromName(std::string_view name) {
    for (RobotKind kind : kRobotKinds) {
        if (equalsIgnoringCase(name, robotKindName(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<RobotKind> robotKindOfHost(std::string_view host) {
    if (host == "qyapi.weixin.qq.com") {
        return RobotKind::kWeCom;
    }
    if (host == "oapi.dingtalk.com") {
        return RobotKind::kDingTalk;
    }
    if (host == "open.feishu.cn" || host == "open.larksuite.com") {
        return RobotKind::kFeishu;
    }
    return std::nullopt;
}

}  // namespace veltrane
