/*
 * Turns a robot platform's reply into an outcome, a throttle flag, the platform's code and one
 * bounded UTF-8 line for the user. classifyRobotReply takes one of three paths. No whole answer
 * gives a retry worded from the connection failure. A busy status, a body without the platform's
 * code, or code 0 under a non-2xx status gives a retry worded from the status alone. Otherwise the
 * code and its text are looked up in kCodeWords. Every message passes through oneLine, which
 * applies the caller's mask.
 */
#include "push/robot_answer.h"

#include <optional>

#include "push/json_text.h"

namespace veltrane {
namespace {

constexpr std::size_t kMessageLimit = 300;

std::string utf8Of(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The codes that mean sending too fast: each gives a retry flagged as throttled.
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
    // For WeCom and DingTalk only errcode is tried; Feishu tries code, then StatusCode. The first
    // member present decides, whatever its value gives.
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
    // Unlike answerCode, both names are tried for every kind, and only string members count.
    const char* const names[] = {kind == RobotKind::kFeishu ? "msg" : "errmsg", "StatusMessage"};
    for (const char* name : names) {
        const JsonValue* value = answer.member(name);
        if (value != nullptr && value->type == JsonValue::Type::kString) {
            return value->text;
        }
    }
    return {};
}

struct CodeWords {
    RobotKind kind;
    std::int64_t code;
    std::string_view textHolds;  // empty: any text of the code
    std::u8string_view words;
};

constexpr std::u8string_view kTooFast = u8"发送太频繁: 稍后再发";
constexpr std::u8string_view kBadAddress = u8"地址无效: 请检查机器人地址";
constexpr std::u8string_view kBadSign = u8"签名不对: 请检查密钥";
constexpr std::u8string_view kNotListed = u8"本机IP不在机器人的IP白名单中";
constexpr std::u8string_view kNoKeyword = u8"消息不含机器人设置的关键词";
constexpr std::u8string_view kTooLong = u8"消息太长";
constexpr std::u8string_view kBadMessage = u8"消息格式不被接受";

// The words of the platforms' codes, the first that fits.
constexpr CodeWords kCodeWords[] = {
    {RobotKind::kWeCom, 0, "", u8"已送达"},
    {RobotKind::kWeCom, 45009, "", kTooFast},
    {RobotKind::kWeCom, 93000, "", kBadAddress},
    {RobotKind::kWeCom, 60020, "", kNotListed},
    {RobotKind::kWeCom, 40058, "", kTooLong},
    {RobotKind::kWeCom, 40008, "", kBadMessage},
    {RobotKind::kWeCom, 40035, "", kBadMessage},
    {RobotKind::kWeCom, 44004, "", kBadMessage},
    {RobotKind::kDingTalk, 0, "", u8"已送达"},
    {RobotKind::kDingTalk, 130101, "", kTooFast},
    {RobotKind::kDingTalk, 300001, "token", kBadAddress},
    {RobotKind::kDingTalk, 300001, "", kBadMessage},
    {RobotKind::kDingTalk, 310000, "sign", kBadSign},
    {RobotKind::kDingTalk, 310000, "timestamp", u8"时间戳不对: 请检查本机时间"},
    {RobotKind::kDingTalk, 310000, "keyword", kNoKeyword},
    {RobotKind::kDingTalk, 310000, "whitelist", kNotListed},
    {RobotKind::kDingTalk, 310000, "", u8"安全设置不符: 请检查密钥、关键词和IP白名单"},
    {RobotKind::kDingTalk, 460101, "", kTooLong},
    {RobotKind::kFeishu, 0, "", u8"已送达"},
    {RobotKind::kFeishu, 11232, "", kTooFast},
    {RobotKind::kFeishu, 19001, "", kBadAddress},
    {RobotKind::kFeishu, 19021, "", u8"签名不对: 请检查密钥和本机时间"},
    {RobotKind::kFeishu, 19022, "", kNotListed},
    {RobotKind::kFeishu, 19024, "", kNoKeyword},
    {RobotKind::kFeishu, 9499, "too large", kTooLong},
    {RobotKind::kFeishu, 9499, "", kBadMessage},
};

// Order matters: rows that need a word in the text come before the catch-all row for the same
// code, and text is matched case-sensitively. A text holding both "sign" and "timestamp" gets
// kBadSign, because the sign row comes first. An unlisted code gets generic words.
std::string codeWords(RobotKind kind, std::int64_t code, std::string_view text) {
    for (const CodeWords& entry : kCodeWords) {
        if (entry.kind == kind && entry.code == code &&
            (entry.textHolds.empty() || text.find(entry.textHolds) != std::string_view::npos)) {
            return utf8Of(entry.words);
        }
    }
    return utf8Of(u8"机器人拒绝了消息");
}

// One line, masked, of a bounded length.
std::string oneLine(std::string text, const AnswerWording& wording) {
    // The mask runs first, on the raw text, so a secret is found whole before control bytes become
    // spaces or the cut shortens it.
    if (wording.mask) {
        text = wording.mask(text);
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    // The cut falls at byte 300 at most. When that byte is a UTF-8 continuation byte, end steps
    // back to the character's lead byte, so the whole character is dropped rather than split.
    if (text.size() > kMessageLimit) {
        std::size_t end = kMessageLimit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
    }
    return text;
}

// "words (what the other side said)".
std::string said(std::u8string_view words, const std::string& detail) {
    return utf8Of(words) + " (" + detail + ")";
}

// No whole answer: 711 is the engine's "could not connect or send".
std::string unansweredText(const RobotReply& reply, const AnswerWording& wording) {
    const std::string failure = reply.failureText.empty() ? "no answer" : reply.failureText;
    if (failure.starts_with("711")) {
        return utf8Of(u8"地址无法连接") + (wording.host.empty() ? "" : ": " + wording.host) + " (" +
               failure + ")";
    }
    return said(u8"没有收到机器人的应答: 稍后再发", failure);
}

// A status with no code of the platform in the body.
RobotAnswer statusAnswer(int status, const AnswerWording& wording) {
    const std::string text = "HTTP " + std::to_string(status);
    // Every status answer is a retry with code 0; only 429 is flagged as throttled.
    RobotAnswer answer{RobotOutcome::kRetry, status == 429, 0, {}};
    if (status == 429) {
        answer.message = said(kTooFast, text);
    } else if (status >= 500 && status <= 599) {
        answer.message = said(u8"机器人平台暂时出错: 稍后再发", text);
    } else if (status == 408 || status == 425) {
        answer.message = said(u8"机器人平台暂时无法处理: 稍后再发", text);
    } else {
        answer.message = said(u8"应答不是机器人平台的: 稍后再发", text);
    }
    answer.message = oneLine(std::move(answer.message), wording);
    return answer;
}

}  // namespace

RobotAnswer classifyRobotReply(RobotKind kind, const RobotReply& reply,
                               const AnswerWording& wording) {
    if (!reply.answered) {
        return RobotAnswer{RobotOutcome::kRetry, false, 0,
                           oneLine(unansweredText(reply, wording), wording)};
    }
    const int status = reply.httpStatus;
    // Under a busy status the body's code is not read, so such a reply is always retried on its
    // status.
    const bool busyStatus = status == 408 || status == 425 || status == 429 || status >= 500;
    const std::optional<JsonValue> answer = parseJson(reply.body);
    const bool success = status >= 200 && status <= 299;
    const std::optional<std::int64_t> code =
        answer && !busyStatus ? answerCode(kind, *answer) : std::optional<std::int64_t>();
    // Code 0 counts as delivered only under a 2xx status.
    if (!code || (*code == 0 && !success)) {
        return statusAnswer(status, wording);
    }
    std::string text = answerText(kind, *answer);
    // Everything from ", hint:" on is cut from the platform's text.
    const std::size_t hint = text.find(", hint:");
    if (hint != std::string::npos) {
        text.resize(hint);
    }
    RobotAnswer result{RobotOutcome::kPermanent, false, *code, {}};
    // For example, DingTalk 310000 with "sign not match" gives kBadSign's words followed by
    // "(310000 sign not match)".
    result.message = oneLine(codeWords(kind, *code, text) + " (" + std::to_string(*code) +
                                 (text.empty() ? "" : " " + text) + ")",
                             wording);
    // Any code other than 0 and the throttle code is permanent, whether the status is 2xx or not.
    if (*code == 0) {
        result.outcome = RobotOutcome::kDelivered;
    } else if (isThrottleCode(kind, *code)) {
        result.outcome = RobotOutcome::kRetry;
        result.throttled = true;
    }
    return result;
}

}  // namespace veltrane
