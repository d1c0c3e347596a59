/*
 * Simulates the incoming webhooks of three team-chat platforms. RobotDesk holds the registered
 * robots, each with its spec, the times of its counted requests and a block deadline. weCom,
 * dingTalk and feishu each find the robot by credential and run that platform's checks in its own
 * order, covering signature, address, rate, size, body shape and keyword. They answer in that
 * platform's JSON format. A message that passes every check is recorded by take in a bounded log,
 * which robotMessagesJson and robotMessagesPage render.
 */
#include "tools/sim/sim_robots.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdlib>

#include "tools/sim/sim_form.h"
#include "tools/sim/sim_json.h"
#include "tools/sim/sim_json_reader.h"

namespace veltrane::sim {
namespace {

constexpr const char* kJsonType = "application/json;charset=UTF-8";
constexpr std::int64_t kHourMs = 3600000;
constexpr std::int64_t kMinuteMs = 60000;
// How long a DingTalk robot refuses every request after it has exceeded its rate.
constexpr std::int64_t kDingTalkBlockMs = 10 * kMinuteMs;
constexpr std::size_t kWeComTextLimit = 2048;
constexpr std::size_t kWeComMarkdownLimit = 4096;
constexpr std::size_t kDingTalkBodyLimit = 20000;
constexpr std::size_t kFeishuBodyLimit = 20 * 1024;
// The most messages kept in the log; take drops the oldest beyond this.
constexpr std::size_t kMessageLogLimit = 20000;

struct RateLimit {
    std::size_t count;
    std::int64_t windowMs;
};

// Feishu allows 5 requests per second and 100 per minute; the others allow 20 per minute. No
// window may be longer than a minute, because withinRate prunes older times before counting.
std::vector<RateLimit> rateOf(SimRobotKind kind) {
    if (kind == SimRobotKind::Feishu) {
        return {{5, 1000}, {100, kMinuteMs}};
    }
    return {{20, kMinuteMs}};
}

SimAnswer json(std::string body) {
    SimAnswer answer;
    answer.contentType = kJsonType;
    answer.body = std::move(body);
    return answer;
}

// Success answers are fixed. Errors embed the message without escaping, so the messages passed
// here contain no quotes or backslashes.
SimAnswer weComAnswer(int code, const std::string& message, std::int64_t nowMs) {
    if (code == 0) {
        return json(R"({"errcode":0,"errmsg":"ok"})");
    }
    // The real errmsg ends with a hint that differs on every answer.
    const std::string number = std::to_string(code);
    return json(R"({"errcode":)" + number + R"(,"errmsg":")" + message + ", hint: [" +
                std::to_string(nowMs) +
                "-sim], from ip: 127.0.0.1, more info at "
                "https://open.work.weixin.qq.com/devtool/query?e=" +
                number + "\"}");
}

SimAnswer dingTalkAnswer(int code, const std::string& message) {
    return json(R"({"errcode":)" + std::to_string(code) + R"(,"errmsg":")" +
                jsonEscape(code == 0 ? "ok" : message) + "\"}");
}

// The success answer carries both StatusCode/StatusMessage and code/msg members; errors carry only
// code, data and msg.
SimAnswer feishuAnswer(int code, const std::string& message) {
    if (code == 0) {
        return json(
            R"({"StatusCode":0,"StatusMessage":"success","code":0,"data":{},"msg":"success"})");
    }
    return json(R"({"code":)" + std::to_string(code) + R"(,"data":{},"msg":")" +
                jsonEscape(message) + "\"}");
}

// Looks up a name in the query after the first '?'. Values are form-decoded, so a '+' inside a
// value arrives as a space unless sent as %2B. Returns the first match; a missing name gives the
// same empty string as an empty value.
std::string queryValue(const std::string& target, const std::string& name) {
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos) {
        return {};
    }
    for (const auto& [key, value] : formPairs(target.substr(mark + 1))) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Accepts only 1 to 18 decimal digits with no sign, so strtoll cannot overflow: the largest
// accepted value, 999999999999999999, is below the int64 maximum.
bool parseWhole(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// The texts of a Feishu rich-text post: its title, then each line's text and link elements.
std::string postText(const SimJson& post) {
    // Takes the first member of post, whatever its language name, and ignores any others.
    const SimJson* language = post.members.empty() ? nullptr : &post.members.front().second;
    if (language == nullptr) {
        return {};
    }
    std::string text = language->stringAt("title");
    const SimJson* lines = language->at("content");
    if (lines == nullptr) {
        return text;
    }
    // Each line adds a line break, then the text members of its elements; elements without a text
    // string add nothing.
    for (const SimJson& line : lines->items) {
        text += "\n";
        for (const SimJson& element : line.items) {
            text += element.stringAt("text");
        }
    }
    return text;
}

}  // namespace

// Computes the HMAC-SHA256 of message under key and Base64-encodes it with OpenSSL. The buffer
// holds 4 characters per 3 digest bytes, rounded up, plus the terminator EVP_EncodeBlock writes.
// For the 32-byte SHA-256 digest that is 44 + 1, and the string is then cut to the 44 characters
// written.
std::string hmacBase64(const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest,
                                        static_cast<int>(length));
    encoded.resize(static_cast<std::size_t>(std::max(written, 0)));
    return encoded;
}

// Robots are added through addRobot, so ones with an empty credential or a duplicate kind and
// credential are dropped without notice.
RobotDesk::RobotDesk(std::vector<SimRobotSpec> robots, bool enforceRates)
    : enforceRates_(enforceRates) {
    for (const SimRobotSpec& spec : robots) {
        addRobot(spec);
    }
}

// Rejects an empty credential and a second robot of the same kind with the same credential. A new
// robot starts with no counted times and no block.
bool RobotDesk::addRobot(const SimRobotSpec& spec) {
    if (spec.credential.empty() || find(spec.kind, spec.credential) != nullptr) {
        return false;
    }
    robots_.push_back(Robot{spec, {}, 0});
    return true;
}

std::vector<SimRobotSpec> RobotDesk::robots() const {
    std::vector<SimRobotSpec> specs;
    for (const Robot& robot : robots_) {
        specs.push_back(robot.spec);
    }
    return specs;
}

RobotDesk::Robot* RobotDesk::find(SimRobotKind kind, const std::string& credential) {
    for (Robot& robot : robots_) {
        if (robot.spec.kind == kind && robot.spec.credential == credential) {
            return &robot;
        }
    }
    return nullptr;
}

// A sliding-window check that also records. Times at or before one minute ago are dropped, then
// each window of the kind counts the times newer than nowMs minus its length. A count that has
// already reached the limit refuses without recording; otherwise nowMs is appended. For example, a
// Feishu robot with five times in the last 1000 ms is refused. With enforceRates_ off, nothing is
// recorded.
bool RobotDesk::withinRate(Robot& robot, std::int64_t nowMs) {
    if (!enforceRates_) {
        return true;
    }
    while (!robot.taken.empty() && robot.taken.front() <= nowMs - kMinuteMs) {
        robot.taken.pop_front();
    }
    for (const RateLimit& limit : rateOf(robot.spec.kind)) {
        const auto inWindow =
            std::count_if(robot.taken.begin(), robot.taken.end(),
                          [&](std::int64_t at) { return at > nowMs - limit.windowMs; });
        if (static_cast<std::size_t>(inWindow) >= limit.count) {
            return false;
        }
    }
    robot.taken.push_back(nowMs);
    return true;
}

void RobotDesk::take(const Robot& robot, const std::string& msgType, const std::string& text,
                     const std::string& body, std::int64_t nowMs) {
    messages_.push_back(
        SimRobotMessage{robot.spec.name, robot.spec.kind, msgType, text, body, nowMs});
    // Past kMessageLogLimit the oldest message is dropped, so the log keeps the most recent ones.
    if (messages_.size() > kMessageLogLimit) {
        messages_.pop_front();
    }
}

// Checks the key, the address refusal, then the throttle or rate, then a JSON object, msgtype text
// or markdown, non-empty content and content length. The rate slot is spent before the body is
// checked, so a rejected body still counts toward the rate.
SimAnswer RobotDesk::weCom(const std::string& target, const std::string& body, std::int64_t nowMs,
                           bool throttle) {
    Robot* robot = find(SimRobotKind::WeCom, queryValue(target, "key"));
    if (robot == nullptr) {
        return weComAnswer(93000, "invalid webhook url", nowMs);
    }
    if (robot->spec.ipRefused) {
        return weComAnswer(60020, "not allow to access from your ip", nowMs);
    }
    if (throttle || !withinRate(*robot, nowMs)) {
        return weComAnswer(45009, "api freq out of limit", nowMs);
    }
    SimJson message;
    if (!readSimJson(body, message) || message.type != SimJson::Type::Object) {
        return weComAnswer(40035, "invalid args: the body is no JSON object", nowMs);
    }
    const std::string type = message.stringAt("msgtype");
    if (type != "text" && type != "markdown") {
        return weComAnswer(40008, "invalid message type", nowMs);
    }
    const SimJson* part = message.at(type);
    const SimJson* content = part == nullptr ? nullptr : part->at("content");
    if (content == nullptr || content->type != SimJson::Type::String || content->text.empty()) {
        return weComAnswer(44004, "empty content", nowMs);
    }
    // The limit counts wireBytes, the escaped bytes as sent, not the decoded text: 2048 for text
    // and 4096 for markdown.
    if (content->wireBytes > (type == "text" ? kWeComTextLimit : kWeComMarkdownLimit)) {
        return weComAnswer(40058, "content exceed max length", nowMs);
    }
    take(*robot, type, content->text, body, nowMs);
    return weComAnswer(0, "ok", nowMs);
}

SimAnswer RobotDesk::dingTalk(const std::string& target, const std::string& body,
                              std::int64_t nowMs, bool throttle) {
    Robot* robot = find(SimRobotKind::DingTalk, queryValue(target, "access_token"));
    if (robot == nullptr) {
        return dingTalkAnswer(300001, "token is not exist");
    }
    // A robot blocked by an earlier overflow is refused before any other check, including the
    // signature.
    if (robot->blockedUntil > nowMs) {
        return dingTalkAnswer(130101, "send too fast, exceed 20 times per minute");
    }
    // A signed robot needs a timestamp in milliseconds within an hour of nowMs. It also needs a
    // sign equal to the Base64 HMAC-SHA256 of "timestamp\nsecret" keyed by the secret. The sign
    // comes through queryValue, so any '+' in it must be sent as %2B.
    if (!robot->spec.secret.empty()) {
        std::int64_t stamp = 0;
        if (!parseWhole(queryValue(target, "timestamp"), stamp) ||
            std::llabs(nowMs - stamp) > kHourMs) {
            return dingTalkAnswer(310000, "invalid timestamp");
        }
        const std::string& secret = robot->spec.secret;
        if (queryValue(target, "sign") !=
            hmacBase64(secret, std::to_string(stamp) + "\n" + secret)) {
            return dingTalkAnswer(310000, "sign not match");
        }
    }
    if (robot->spec.ipRefused) {
        return dingTalkAnswer(310000, "ip 127.0.0.1 not in whitelist");
    }
    if (throttle) {
        return dingTalkAnswer(130101, "send too fast, exceed 20 times per minute");
    }
    // Only a real rate overflow starts the ten-minute block; the throttle flag refuses without
    // setting it.
    if (!withinRate(*robot, nowMs)) {
        robot->blockedUntil = nowMs + kDingTalkBlockMs;
        return dingTalkAnswer(130101, "send too fast, exceed 20 times per minute");
    }
    // The limit applies to the raw body size in bytes, before parsing.
    if (body.size() > kDingTalkBodyLimit) {
        return dingTalkAnswer(460101, "message too long, exceed 20000 bytes");
    }
    SimJson message;
    if (!readSimJson(body, message) || message.type != SimJson::Type::Object) {
        return dingTalkAnswer(300001, "param error: the body is no JSON object");
    }
    const std::string type = message.stringAt("msgtype");
    std::string text;
    if (type == "text" && message.at("text") != nullptr) {
        text = message.at("text")->stringAt("content");
    } else if (type == "markdown" && message.at("markdown") != nullptr) {
        const SimJson& markdown = *message.at("markdown");
        // Markdown needs both a title and a text; the logged text joins them with a line break.
        if (!markdown.stringAt("title").empty() && !markdown.stringAt("text").empty()) {
            text = markdown.stringAt("title") + "\n" + markdown.stringAt("text");
        }
    } else {
        return dingTalkAnswer(300001, "param error: msgtype");
    }
    if (text.empty()) {
        return dingTalkAnswer(300001, "param error: empty content");
    }
    // The keyword is a case-sensitive substring test on the logged text.
    if (!robot->spec.keyword.empty() && text.find(robot->spec.keyword) == std::string::npos) {
        return dingTalkAnswer(310000, "keywords not in content");
    }
    take(*robot, type, text, body, nowMs);
    return dingTalkAnswer(0, "ok");
}

// The body is size-checked and parsed before the signature check, because timestamp and sign are
// read from the JSON body. The hook id is matched exactly as given.
SimAnswer RobotDesk::feishu(const std::string& hookId, const std::string& body, std::int64_t nowMs,
                            bool throttle) {
    Robot* robot = find(SimRobotKind::Feishu, hookId);
    if (robot == nullptr) {
        return feishuAnswer(19001, "param invalid: incoming webhook access token invalid");
    }
    SimJson message;
    if (body.size() > kFeishuBodyLimit) {
        return feishuAnswer(9499, "Bad Request: request body too large");
    }
    if (!readSimJson(body, message) || message.type != SimJson::Type::Object) {
        return feishuAnswer(9499, "Bad Request");
    }
    if (!robot->spec.secret.empty()) {
        std::int64_t stamp = 0;
        const std::string signature = message.stringAt("sign");
        // The timestamp must be a JSON string of seconds within 3600 of nowMs / 1000. The expected
        // sign is the HMAC of an empty message keyed by "timestamp\nsecret", the reverse of
        // DingTalk's layout.
        if (!parseWhole(message.stringAt("timestamp"), stamp) ||
            std::llabs(nowMs / 1000 - stamp) > kHourMs / 1000 ||
            signature != hmacBase64(std::to_string(stamp) + "\n" + robot->spec.secret, "")) {
            return feishuAnswer(
                19021, "sign match fail or timestamp is not within one hour from current time");
        }
    }
    if (robot->spec.ipRefused) {
        return feishuAnswer(19022, "Ip Not Allowed");
    }
    if (throttle || !withinRate(*robot, nowMs)) {
        return feishuAnswer(11232, "frequency limited psm[lark.oapi.app_platform_runtime]appID[1]");
    }
    const std::string type = message.stringAt("msg_type");
    // Interactive messages read their card member and the others read content. For interactive,
    // the whole body becomes the logged text, so the keyword may appear anywhere in it.
    const SimJson* content = message.at(type == "interactive" ? "card" : "content");
    std::string text;
    if (type == "text" && content != nullptr) {
        text = content->stringAt("text");
    } else if (type == "post" && content != nullptr && content->at("post") != nullptr) {
        text = postText(*content->at("post"));
    } else if (type == "interactive" && content != nullptr) {
        text = body;
    } else {
        return feishuAnswer(9499, "Bad Request: unknown msg_type");
    }
    if (text.empty()) {
        return feishuAnswer(9499, "Bad Request: empty content");
    }
    if (!robot->spec.keyword.empty() && text.find(robot->spec.keyword) == std::string::npos) {
        return feishuAnswer(19024, "Key Words Not Found");
    }
    take(*robot, type, text, body, nowMs);
    return feishuAnswer(0, "success");
}

// Writes the log in order as a JSON array, without the request bodies. A comma goes before every
// object after the first, detected by the string having grown past its opening bracket.
std::string robotMessagesJson(const std::deque<SimRobotMessage>& messages) {
    std::string json = "[";
    for (const SimRobotMessage& message : messages) {
        json += (json.size() > 1 ? ",{" : "{");
        json += "\"robot\":\"" + jsonEscape(message.robot) + "\",\"kind\":\"" +
                robotKindName(message.kind) + "\",\"msgtype\":\"" + jsonEscape(message.msgType) +
                "\",\"text\":\"" + jsonEscape(message.text) +
                "\",\"time\":" + std::to_string(message.unixMs) + "}";
    }
    return json + "]";
}

// Shows the log as a page that refreshes every 2 seconds. Its local escaper handles &, <, > and
// the double quote, since every value lands in element text.
std::string robotMessagesPage(const std::deque<SimRobotMessage>& messages) {
    const auto html = [](const std::string& text) {
        std::string escaped;
        for (const char c : text) {
            switch (c) {
                case '&':
                    escaped += "&amp;";
                    break;
                case '<':
                    escaped += "&lt;";
                    break;
                case '>':
                    escaped += "&gt;";
                    break;
                case '"':
                    escaped += "&quot;";
                    break;
                default:
                    escaped += c;
            }
        }
        return escaped;
    };
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
        "content=\"2\"><title>robots</title></head><body><h3>" +
        std::to_string(messages.size()) + " messages</h3>";
    // Reverse iteration puts the latest message at the top.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        page += "<div><b>" + html(it->robot) + "</b> (" + robotKindName(it->kind) + ", " +
                html(it->msgType) + ")<pre style=\"white-space:pre-wrap\">" + html(it->text) +
                "</pre></div><hr>";
    }
    return page + "</body></html>";
}

}  // namespace veltrane::sim
