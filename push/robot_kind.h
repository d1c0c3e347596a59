// The three kinds of team-chat robot the program pushes to, and how an address tells its kind.
//
// The kind decides the address form, the signing, the message format, the byte limits, the
// success and throttling codes and the rate. It comes from the host of the address when that
// is one of the platforms' own hosts; any other host (a proxy, the simulator) needs the kind
// named by the user.
#pragma once

#include <optional>
#include <string_view>

namespace veltrane {

enum class RobotKind {
    kWeCom,     // 企业微信 group robot
    kDingTalk,  // 钉钉 custom robot
    kFeishu,    // 飞书 / Lark custom bot
};

inline constexpr RobotKind kRobotKinds[] = {RobotKind::kWeCom, RobotKind::kDingTalk,
                                            RobotKind::kFeishu};

// "wecom", "dingtalk", "feishu": the names of the command line, the files and the output.
std::string_view robotKindName(RobotKind kind);

// The kind of a name above (ASCII case ignored); nothing for any other text.
std::optional<RobotKind> robotKindFromName(std::string_view name);

// The kind whose platform owns `host` (lower case, no port): qyapi.weixin.qq.com,
// oapi.dingtalk.com, open.feishu.cn or open.larksuite.com; nothing for any other host.
std::optional<RobotKind> robotKindOfHost(std::string_view host);

}  // namespace veltrane
