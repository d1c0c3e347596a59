// One attempt at one robot: the body signed at that moment, one HTTPS POST through the
// program's HTTP engine (net/http_request.h), the answer classified (robot_answer.h).
//
// The request follows no redirect, sends no cookie and no browser header lines, and verifies
// the server's certificate (with the 证书文件 authorities when given). Nothing of the address
// or the secret is written anywhere; texts that reach the user pass withoutRobotSecrets (every
// occurrence, overlapping ones too, masked before a text is cut to its length). A failure to
// connect names the address's host, never its path or query.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "push/robot_answer.h"
#include "push/robot_store.h"

namespace veltrane {

class HttpSession;

struct RobotPostOptions {
    std::string caFile;              // further certificate authorities (GBK path); may be empty
    HttpSession* session = nullptr;  // a sending thread's session; null: a fresh connection
    std::stop_token stop;            // ends the exchange within about a second
};

struct RobotExchange {
    RobotReply reply;    // the platform's answer as received
    RobotAnswer answer;  // what it means
};

// Sends `body` (UTF-8 JSON, unsigned) to `robot`, signed at `unixMs` when it has a secret.
RobotExchange postToRobot(const RobotSettings& robot, std::string_view body, std::int64_t unixMs,
                          const RobotPostOptions& options);

// `text` with the robot's key, token or hook id and its secret masked wherever they appear,
// also where occurrences overlap (the whole stretch they cover becomes one mask).
std::string withoutRobotSecrets(const RobotSettings& robot, std::string_view text);

}  // namespace veltrane
