// What a robot's answer means: delivered, worth another attempt, or refused for good, and how
// to say it to a merchant.
//
//   delivered  HTTP 200 and the platform's success code (errcode 0; Feishu code 0, or
//              StatusCode 0 from older servers). Nothing else is ever taken for delivery.
//   retry      no whole answer (no connection, time-out, cut off); HTTP 408, 425, 429 and 5xx;
//              the throttling codes (WeCom 45009, DingTalk 130101, Feishu 11232); and any
//              answer whose body is no JSON object with the platform's code (a proxy's page,
//              a 404 of a server in between), whatever its status. Throttling (429 and the
//              codes) is marked so the sender waits about a minute before the next attempt:
//              another program may share the robot.
//   permanent  the platform's own refusal: any other code of the platform (bad key or token,
//              signature, timestamp, keyword, IP list, content too long, bad request), with
//              whatever HTTP status it came. Another attempt would waste the quota and hide the
//              fault. The robot is marked failed.
//
// The message says it in Chinese first ("签名不对: 请检查密钥"), the platform's own code and
// words after it in brackets ("(19021 sign match fail)"), or the engine's failure ("地址无法连接:
// HOST (711 发送请求失败!)"). Codes are matched by number: WeCom's errmsg ends with a hint that
// changes on every answer, which is left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
    // For the user (UTF-8, one line, at most 300 bytes): see above.
    std::string message;
};

// What the message may name of the exchange: the host the robot's address points at, and the
// masking of the robot's key and secret, applied to the platform's words before the message
// is cut to its length (a key cut in half would no longer be found).
struct AnswerWording {
    std::string host;
    std::function<std::string(std::string_view)> mask;
};

RobotAnswer classifyRobotReply(RobotKind kind, const RobotReply& reply,
                               const AnswerWording& wording = {});

}  // namespace veltrane
