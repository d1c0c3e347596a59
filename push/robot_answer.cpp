#include "push/robot_answer.h"

#include <optional>

#include "push/json_text.h"

namespace veltrane {
namespace {

constexpr std::size_t kMessageLimit = 300;

bool isThrottleCode(RobotKind kind, std::int64_t code) {
    switch (kind) {
        case RobotKind::kWeCom:
            return code == 45009;
        case RobotKind::kDingTalk:
            return code == 130101;
        case RobotKind::kFeishu:
            return code == 11232;
    }
    return false;
}

// The platform's code: errcode (WeCom, DingTalk); code, else StatusCode (Feishu).
std::optional<std::int64_t> answerCode(RobotKind kind, const JsonValue& answer) {
    const char* const names[] = {kind == RobotKind::kFeishu ? "code" : "errcode", "StatusCode"};
    for (const char* name : names) {
        if (const JsonValue* value = answer.member(name)) {
            return value->integer();
        }
        if (kind != RobotKind::kFeishu) {
            break;
        }
    }
    return std::nullopt;
}

std::string answerText(RobotKind kind, const JsonValue& answer) {
    const char* const names[] = {kind == RobotKind::kFeishu ? "msg" : "errmsg", "StatusMessage"};
    for (const char* name : names) {
        const JsonValue* value = answer.member(name);
        if (value != nullptr && value->type == JsonValue::Type::kString) {
            return value->text;
        }
    }
    return {};
}

// One line, without WeCom's changing hint, of a bounded length.
std::string oneLine(std::string text) {
    const std::size_t hint = text.find(", hint:");
    if (hint != std::string::npos) {
        text.resize(hint);
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    if (text.size() > kMessageLimit) {
        std::size_t end = kMessageLimit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
    }
    return text;
}

RobotAnswer retry(std::string message, bool throttled = false) {
    return RobotAnswer{RobotOutcome::kRetry, throttled, 0, oneLine(std::move(message))};
}

}  // namespace

RobotAnswer classifyRobotReply(RobotKind kind, const RobotReply& reply) {
    if (!reply.answered) {
        return retry(reply.failureText.empty() ? "no answer" : reply.failureText);
    }
    const std::string status = "HTTP " + std::to_string(reply.httpStatus);
    if (reply.httpStatus == 429) {
        return retry(status, true);
    }
    if (reply.httpStatus >= 500 && reply.httpStatus <= 599) {
        return retry(status);
    }
    if (reply.httpStatus != 200) {
        return RobotAnswer{RobotOutcome::kPermanent, false, 0, status};
    }
    const std::optional<JsonValue> answer = parseJson(reply.body);
    const std::optional<std::int64_t> code =
        answer ? answerCode(kind, *answer) : std::optional<std::int64_t>();
    if (!code) {
        return retry(status + " without the platform's answer");
    }
    const std::string text = answerText(kind, *answer);
    RobotAnswer result{RobotOutcome::kPermanent, false, *code,
                       oneLine(std::to_string(*code) + (text.empty() ? "" : " " + text))};
    if (*code == 0) {
        result.outcome = RobotOutcome::kDelivered;
    } else if (isThrottleCode(kind, *code)) {
        result.outcome = RobotOutcome::kRetry;
        result.throttled = true;
    }
    return result;
}

}  // namespace veltrane
