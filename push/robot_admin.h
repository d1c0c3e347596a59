// The robot commands of the tool and the window: add a robot from what the user pasted, change
// one (keeping what waits for it), remove one (with whatever waits for it), list them masked,
// and send one a check message.
//
// Queued messages hold no address and no secret (delivery_queue.h): the sender signs each
// attempt with the robot's settings as they are then, so a changed address or secret reaches
// every message that waits. Only a message's format belongs to its robot's kind.
//
// A robot file that cannot be read (robot_store.h) is refused by every command with its problem;
// nothing is written to it and the queue is not touched. Texts are GBK; what these give for
// display never holds a key or a secret unmasked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_post.h"
#include "push/robot_store.h"

namespace veltrane {

struct RobotAddition {
    RobotAddResult result = RobotAddResult::kNotStorable;
    std::optional<RobotSettings> robot;  // when added
    std::string problem;                 // GBK, when not added
    std::string warning;                 // GBK: added, but the user should know this
};

// Checks the name, the pasted address (robot_address.h), the kind and the secret (none for
// WeCom; a DingTalk secret starts with "SEC"), then stores the robot. The db folder must exist.
// A DingTalk robot without a secret is added with a warning: robots without signing exist,
// but most are set to sign and refuse every unsigned message.
RobotAddition addRobot(const PushPaths& paths, std::string_view name, std::string_view pasted,
                       std::optional<RobotKind> kind, std::string_view secret);

// What a change gives; every field left out keeps what is stored.
struct RobotEdit {
    std::optional<std::string> name;    // a new name
    std::optional<std::string> pasted;  // a new address, as pasted
    // The kind. Left out, it comes from a new address's host when that is a platform's own,
    // else it stays; a bare WeCom key needs it named, as for addRobot.
    std::optional<RobotKind> kind;
    // A new secret; empty: none. Left out, the stored one stays unless the kind becomes WeCom.
    std::optional<std::string> secret;
};

struct RobotChange {
    RobotChangeResult result = RobotChangeResult::kNotStorable;
    std::optional<RobotSettings> robot;  // when changed
    std::string problem;                 // GBK, when not changed
    std::string warning;                 // GBK, as for addRobot
    // Messages that waited in the old kind's format, dropped: the order journal still owes
    // their orders to the robot, and the next push or update queues them again in the new one.
    int droppedMessages = 0;
};

// Changes the robot `name` in place after every check addRobot makes. Its messages stay
// queued (under its new name when it has one) and go with the new settings; its last result
// is forgotten, so that a robot refused for its old settings is sent to again. A refused change
// leaves the robot and the queue as they were.
RobotChange changeRobot(const PushPaths& paths, std::string_view name, const RobotEdit& edit);

struct RobotRemoval {
    RobotRemoveResult result = RobotRemoveResult::kUnknown;
    int droppedMessages = 0;  // the queued messages that went with it
    std::string problem;      // kDamaged: the robot file's problem (GBK)
};

// Removes the robot and drops its queued messages. kWriteFailed when either file could not be
// written (the robot file is changed first; messages of a robot no longer in the file stay
// queued, and a second removal of the name drops them). Messages left for a name that is no
// robot are dropped too, the result then kUnknown.
RobotRemoval removeRobot(const PushPaths& paths, std::string_view name);

// How many messages wait for the robot; nothing when the queue cannot be read.
std::optional<int> waitingMessages(const PushPaths& paths, std::string_view name);

// One robot as a list shows it: never the address or the secret themselves.
struct RobotListing {
    std::string name;
    RobotKind kind = RobotKind::kWeCom;
    std::string maskedAddress;  // "****" when it cannot be read
    std::string maskedSecret;   // empty: no secret
    RobotResult last;
    bool readable = true;
    std::string fault;  // when not readable: why (StoredRobot::fault)
};

// Nothing when the robot file cannot be read, with `problem` (when given) set to its words.
std::optional<std::vector<RobotListing>> listRobots(const PushPaths& paths,
                                                    std::string* problem = nullptr);

enum class RobotCheckStatus { kSent, kUnknownRobot, kUnreadable };

struct RobotCheck {
    RobotCheckStatus status = RobotCheckStatus::kUnknownRobot;
    std::string problem;     // kUnreadable: the file's problem or the robot's fault (GBK)
    RobotExchange exchange;  // when sent: the platform's own answer (masked) and its meaning
    bool recorded = false;   // the result reached the robot file
};

// Sends the robot one plain text message now (no pacing, no retry) and records the result.
RobotCheck checkRobot(const PushPaths& paths, std::string_view name, PushClock& clock,
                      const RobotPostOptions& options);

}  // namespace veltrane
