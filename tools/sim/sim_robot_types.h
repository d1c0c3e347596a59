// Plain data of the simulated team-chat robots (WeCom, DingTalk, Feishu group robots).
// Every text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::sim {

enum class SimRobotKind { WeCom, DingTalk, Feishu };

// "wecom", "dingtalk", "feishu".
const char* robotKindName(SimRobotKind kind);
bool robotKindFromName(const std::string& name, SimRobotKind& kind);

struct SimRobotSpec {
    std::string name;  // shown in the message list and at start-up
    SimRobotKind kind = SimRobotKind::WeCom;
    std::string credential;  // WeCom key, DingTalk access token, Feishu hook id
    std::string secret;      // empty: the robot checks no signature
    std::string keyword;     // empty: no keyword check
    bool ipRefused = false;  // every message refused as coming from an address not on its list
};

// A message a robot took (answered with its success code).
struct SimRobotMessage {
    std::string robot;  // SimRobotSpec::name
    SimRobotKind kind = SimRobotKind::WeCom;
    std::string msgType;      // "text", "markdown", "post", "interactive"
    std::string text;         // the readable text: title and contents joined by line breaks
    std::string body;         // the request body as received
    std::int64_t unixMs = 0;  // when it was taken, by the robots' clock
};

// One robot of each kind: "wecom" (no secret), "dingtalk" and "feishu" (signed).
std::vector<SimRobotSpec> defaultRobots();

}  // namespace veltrane::sim
