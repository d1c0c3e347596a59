// What a robot's answer means: delivered, worth another attempt, or refused for good.
//
//   delivered  HTTP 200 and the platform's success code (errcode 0; Feishu code 0, or
//              StatusCode 0 from older servers). Nothing else is ever taken for delivery.
//   retry      no whole answer (no connection, time-out, cut off), HTTP 429 and 5xx, the
//              throttling codes (WeCom 45009, DingTalk 130101, Feishu 11232), and an HTTP 200
//              whose body is no JSON object with a code (a proxy's page). Throttling is marked
//              so the sender waits about a minute before the next attempt: another program may
//              share the robot.
//   permanent  every other code (bad key or token, signature, timestamp, keyword, IP list,
//              content too long, bad request) and every other HTTP status: another attempt
//              would waste the quota and hide the fault. The robot is marked failed.
//
// Codes are matched by number: WeCom's errmsg ends with a hint that changes on every answer.
#pragma once

#include <cstdint>
#include <string>

#include "push/robot_kind.h"

namespace veltrane {

// One exchange as the HTTP engine reported it.
struct RobotReply {
    bool answered = false;    // a whole answer arrived
    int httpStatus = 0;       // its status code
    std::string body;         // its body, as received
    std::string failureText;  // when not answered: the engine's failure message (UTF-8)
};

enum class RobotOutcome { kDelivered, kRetry, kPermanent };

struct RobotAnswer {
    RobotOutcome outcome = RobotOutcome::kRetry;
    bool throttled = false;
    std::int64_t code = 0;  // the platform's code, when the body had one
    // For the user (UTF-8, one line): the platform's code and message ("93000 invalid webhook
    // url"), "HTTP 503", or the engine's failure text.
    std::string message;
};

RobotAnswer classifyRobotReply(RobotKind kind, const RobotReply& reply);

}  // namespace veltrane
