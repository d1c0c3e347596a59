// The simulated team-chat robots: what WeCom's, DingTalk's and Feishu's robot servers check and
// answer, apart from the transport (sim_server routes the requests here).
//
//   WeCom     POST /cgi-bin/webhook/send?key=KEY
//   DingTalk  POST /robot/send?access_token=TOKEN[&timestamp=MS&sign=SIGN]
//   Feishu    POST /open-apis/bot/v2/hook/ID      (signed robots: "timestamp", "sign" in the body)
//
// Like the real servers they answer HTTP 200 with the platform's code for every refusal:
// unknown key or token, missing or wrong signature, a timestamp more than an hour from the
// robots' clock, a keyword missing, an address not on the robot's list, a body that is no JSON
// or no known message type, content over the byte limits (counted in UTF-8 bytes as sent, JSON
// escapes included), and more messages than the robot's rate allows (WeCom and DingTalk 20 in
// any minute, DingTalk then blocking the robot for 10 minutes; Feishu 5 in any second and 100
// in any minute). The query is decoded once, with "+" read as a space, as the platforms do.
//
// Not thread-safe by itself: the server holds its lock around every call.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/sim/sim_back_office.h"
#include "tools/sim/sim_robot_types.h"

namespace veltrane::sim {

class RobotDesk {
  public:
    // `enforceRates` false: no rate limit (tests that push many messages on a fast clock).
    RobotDesk(std::vector<SimRobotSpec> robots, bool enforceRates);

    // `target`: the request's path and query as sent; `nowMs`: the robots' clock (Unix ms);
    // `throttle`: answer with the platform's throttling code whatever the rate.
    SimAnswer weCom(const std::string& target, const std::string& body, std::int64_t nowMs,
                    bool throttle);
    SimAnswer dingTalk(const std::string& target, const std::string& body, std::int64_t nowMs,
                       bool throttle);
    SimAnswer feishu(const std::string& hookId, const std::string& body, std::int64_t nowMs,
                     bool throttle);

    // False when a robot of that kind already has the credential.
    bool addRobot(const SimRobotSpec& spec);
    std::vector<SimRobotSpec> robots() const;

    const std::deque<SimRobotMessage>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }

  private:
    struct Robot {
        SimRobotSpec spec;
        std::deque<std::int64_t> taken;  // moments of the messages counted against the rate
        std::int64_t blockedUntil = 0;   // DingTalk: blocked after going over its rate
    };

    Robot* find(SimRobotKind kind, const std::string& credential);
    // True when one more message now stays within the robot's rate (and counts it).
    bool withinRate(Robot& robot, std::int64_t nowMs);
    void take(const Robot& robot, const std::string& msgType, const std::string& text,
              const std::string& body, std::int64_t nowMs);

    std::vector<Robot> robots_;
    bool enforceRates_;
    std::deque<SimRobotMessage> messages_;
};

// base64(HMAC-SHA256(key, message)).
std::string hmacBase64(const std::string& key, const std::string& message);

// The received messages as JSON: [{"robot":…,"kind":…,"msgtype":…,"text":…,"time":ms},…],
// oldest first; and as a small HTML page that reloads itself every two seconds, newest first.
std::string robotMessagesJson(const std::deque<SimRobotMessage>& messages);
std::string robotMessagesPage(const std::deque<SimRobotMessage>& messages);

}  // namespace veltrane::sim
