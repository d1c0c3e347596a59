/*
 * Maps robot kinds to and from their lowercase names and lists the default robots.
 * robotKindFromName tries each of the three kinds in turn against robotKindName, so the two
 * mappings use the same names.
 */
#include "tools/sim/sim_robot_types.h"

namespace veltrane::sim {

// The fallback "?" is reached only for a value outside the three enumerators.
const char* robotKindName(SimRobotKind kind) {
    switch (kind) {
        case SimRobotKind::WeCom:
            return "wecom";
        case SimRobotKind::DingTalk:
            return "dingtalk";
        case SimRobotKind::Feishu:
            return "feishu";
    }
    return "?";
}

// The match is exact and case-sensitive; kind is left untouched when no name matches.
bool robotKindFromName(const std::string& name, SimRobotKind& kind) {
    for (SimRobotKind candidate :
         {SimRobotKind::WeCom, SimRobotKind::DingTalk, SimRobotKind::Feishu}) {
        if (name == robotKindName(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

// The DingTalk and Feishu entries carry a secret, so their requests must be signed. None of the
// three has a keyword or refuses by address.
std::vector<SimRobotSpec> defaultRobots() {
    return {
        {"wecom", SimRobotKind::WeCom, "3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14", "", "", false},
        {"dingtalk", SimRobotKind::DingTalk,
         "a7c3e9f1b5d2408693e1c7a5f3b9d2e4c6a8f0b1d3e5a7c9e1f3b5d7a9c1e3f5",
         "SECb0f2c7e94d1a6358e2f07c9b4a1d3e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2", "", false},
        {"feishu", SimRobotKind::Feishu, "6e2b9d41-3c7a-4f85-a0d6-9b1e4c7f2a53",
         "qZ7mB2xK9pL4vN8cR1tY6w", "", false},
    };
}

}  // namespace veltrane::sim
