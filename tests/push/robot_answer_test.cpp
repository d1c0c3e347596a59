// The retry table: every kind of answer the three platforms give, and whether it counts as
// delivered, is tried again (and whether as throttling), or refused for good.
#include <gtest/gtest.h>

#include "push/robot_answer.h"
#include "push/robot_post.h"

namespace veltrane {
namespace {

constexpr auto kDelivered = RobotOutcome::kDelivered;
constexpr auto kRetry = RobotOutcome::kRetry;
constexpr auto kPermanent = RobotOutcome::kPermanent;

// Each row gives classifyRobotReply one complete HTTP answer for one platform kind. It checks
// three things together: the outcome, the throttling flag and the exact message. The rows show
// that the decision rests on the platform's own code, read from the field names that platform
// uses: errcode for WeCom and DingTalk, code or StatusCode for Feishu. A body in another
// platform's shape, or a body that is not JSON, is treated as not the platform's answer and is
// retried.
TEST(RobotAnswerTest, EachAnswerIsDeliveredRetriedOrRefusedForGood) {
    const struct {
        RobotKind kind;
        int status;  // 0: no whole answer
        const char* body;
        RobotOutcome outcome;
        // In the rows below this is true only for the rate-limit codes (45009, 130101, 11232) and
        // for HTTP 429. A 503, 500, 408 or 425 is retried without it.
        bool throttled;
        // char8_t literals keep the expected wording in UTF-8. The loop reinterprets them as char
        // to compare them with the std::string message.
        const char8_t* message;
    } cases[] = {
        {RobotKind::kWeCom, 200, R"({"errcode":0,"errmsg":"ok"})", kDelivered, false,
         u8"已送达 (0 ok)"},
        {RobotKind::kWeCom, 200,
         R"({"errcode":93000,"errmsg":"invalid webhook url, hint: [1718-abc], from ip: 1.2.3.4"})",
         kPermanent, false, u8"地址无效: 请检查机器人地址 (93000 invalid webhook url)"},
        {RobotKind::kWeCom, 200, R"({"errcode":45009,"errmsg":"api freq out of limit"})", kRetry,
         true, u8"发送太频繁: 稍后再发 (45009 api freq out of limit)"},
        {RobotKind::kWeCom, 200, R"({"errcode":40058,"errmsg":"content exceed max length"})",
         kPermanent, false, u8"消息太长 (40058 content exceed max length)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":0,"errmsg":"ok"})", kDelivered, false,
         u8"已送达 (0 ok)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"sign not match"})", kPermanent,
         false, u8"签名不对: 请检查密钥 (310000 sign not match)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"keywords not in content"})",
         kPermanent, false, u8"消息不含机器人设置的关键词 (310000 keywords not in content)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"invalid timestamp"})",
         kPermanent, false, u8"时间戳不对: 请检查本机时间 (310000 invalid timestamp)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":130101,"errmsg":"send too fast"})", kRetry, true,
         u8"发送太频繁: 稍后再发 (130101 send too fast)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":300001,"errmsg":"token is not exist"})",
         kPermanent, false, u8"地址无效: 请检查机器人地址 (300001 token is not exist)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":460101,"errmsg":"message too long"})", kPermanent,
         false, u8"消息太长 (460101 message too long)"},
        {RobotKind::kDingTalk, 200, R"({"errcode":777,"errmsg":"new rule"})", kPermanent, false,
         u8"机器人拒绝了消息 (777 new rule)"},
        {RobotKind::kFeishu, 200,
         R"({"StatusCode":0,"StatusMessage":"success","code":0,"msg":"success"})", kDelivered,
         false, u8"已送达 (0 success)"},
        {RobotKind::kFeishu, 200, R"({"StatusCode":0,"StatusMessage":"success"})", kDelivered,
         false, u8"已送达 (0 success)"},
        {RobotKind::kFeishu, 200, R"({"code":19021,"msg":"sign match fail"})", kPermanent, false,
         u8"签名不对: 请检查密钥和本机时间 (19021 sign match fail)"},
        {RobotKind::kFeishu, 200, R"({"code":19022,"msg":"Ip Not Allowed"})", kPermanent, false,
         u8"本机IP不在机器人的IP白名单中 (19022 Ip Not Allowed)"},
        {RobotKind::kFeishu, 200, R"({"code":19024,"msg":"Key Words Not Found"})", kPermanent,
         false, u8"消息不含机器人设置的关键词 (19024 Key Words Not Found)"},
        {RobotKind::kFeishu, 200, R"({"code":11232,"msg":"frequency limited"})", kRetry, true,
         u8"发送太频繁: 稍后再发 (11232 frequency limited)"},
        {RobotKind::kFeishu, 200, R"({"code":9499,"msg":"Bad Request"})", kPermanent, false,
         u8"消息格式不被接受 (9499 Bad Request)"},
        // The platform's own refusal counts whatever status it came with.
        {RobotKind::kFeishu, 400, R"({"code":19021,"msg":"sign match fail"})", kPermanent, false,
         u8"签名不对: 请检查密钥和本机时间 (19021 sign match fail)"},
        // HTTP 200 is never delivery by itself, nor is code 0 under another status.
        {RobotKind::kWeCom, 200, "<html>portal</html>", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 200)"},
        {RobotKind::kWeCom, 200, R"({"errmsg":"ok"})", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 200)"},
        {RobotKind::kFeishu, 200, R"({"errcode":0,"errmsg":"ok"})", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 200)"},
        {RobotKind::kWeCom, 200, R"({"code":0,"msg":"success"})", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 200)"},
        {RobotKind::kWeCom, 302, R"({"errcode":0,"errmsg":"ok"})", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 302)"},
        // A server that is busy or in between: tried again, never a refusal for good.
        {RobotKind::kDingTalk, 429, "", kRetry, true, u8"发送太频繁: 稍后再发 (HTTP 429)"},
        {RobotKind::kWeCom, 503, "<html>busy</html>", kRetry, false,
         u8"机器人平台暂时出错: 稍后再发 (HTTP 503)"},
        {RobotKind::kFeishu, 500, R"({"code":19021})", kRetry, false,
         u8"机器人平台暂时出错: 稍后再发 (HTTP 500)"},
        {RobotKind::kWeCom, 408, R"({"errcode":93000,"errmsg":"x"})", kRetry, false,
         u8"机器人平台暂时无法处理: 稍后再发 (HTTP 408)"},
        {RobotKind::kFeishu, 425, "", kRetry, false,
         u8"机器人平台暂时无法处理: 稍后再发 (HTTP 425)"},
        {RobotKind::kWeCom, 404, "not found", kRetry, false,
         u8"应答不是机器人平台的: 稍后再发 (HTTP 404)"},
    };
    // On failure the status and body are streamed, so a broken row can be told apart. The message
    // check needs no such note, because the expected text names the code or status itself.
    for (const auto& c : cases) {
        // Every reply here is built as a whole answer (first field true), so the fourth field, the
        // failure text, stays empty. The next test fills it instead.
        const RobotAnswer answer =
            classifyRobotReply(c.kind, RobotReply{true, c.status, c.body, ""});
        EXPECT_EQ(answer.outcome, c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(answer.throttled, c.throttled) << c.status << " " << c.body;
        // reinterpret_cast is needed because a char8_t pointer does not convert to const char*.
        // The bytes are the same UTF-8.
        EXPECT_EQ(answer.message, reinterpret_cast<const char*>(c.message));
    }
}

// When no whole answer came (first field false), the outcome is retried without throttling, and
// the message quotes the transport's failure text. Only the failure to send names the address
// passed in the wording. The row where the server did not respond does not name it.
TEST(RobotAnswerTest, NoWholeAnswerIsTriedAgainAndSaysWhatCouldNotBeReached) {
    const struct {
        const char8_t* failure;
        const char8_t* message;
    } cases[] = {
        {u8"711 发送请求失败!", u8"地址无法连接: 127.0.0.1:9 (711 发送请求失败!)"},
        {u8"712 服务器未响应!", u8"没有收到机器人的应答: 稍后再发 (712 服务器未响应!)"},
    };
    for (const auto& c : cases) {
        const std::string failure = reinterpret_cast<const char*>(c.failure);
        const RobotAnswer answer = classifyRobotReply(
            RobotKind::kWeCom, RobotReply{false, 0, "", failure}, {"127.0.0.1:9", {}});
        EXPECT_EQ(answer.outcome, kRetry);
        EXPECT_FALSE(answer.throttled);
        EXPECT_EQ(answer.message, reinterpret_cast<const char*>(c.message));
    }
}

// The wording's mask must see the platform's full errmsg before the message is cut to its limit.
// If the cut came first, a key split by the cut would leave its head in the text unmasked.
TEST(RobotAnswerTest, ThePlatformsWordsAreMaskedBeforeTheMessageIsCut) {
    const std::string key = "3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14";
    // The key sits where the 300-byte message would cut it.
    const std::string words(300 - key.size() + 1 - 40, 'w');
    // With the 36-byte key, words is 300 - 36 + 1 - 40 = 225 bytes. The key therefore covers bytes
    // 225 to 261 of the errmsg, and the wording and code put before it carry it across the cut.
    const std::string body = R"({"errcode":93000,"errmsg":")" + words + key + R"("})";
    // The mask replaces each whole occurrence of the key with KEY and searches again from the
    // start. "KEY" cannot contain the key, so the loop ends.
    const AnswerWording wording{"", [&key](std::string_view text) {
                                    std::string masked(text);
                                    for (std::size_t at = masked.find(key); at != std::string::npos;
                                         at = masked.find(key)) {
                                        masked.replace(at, key.size(), "KEY");
                                    }
                                    return masked;
                                }};
    const RobotAnswer answer =
        classifyRobotReply(RobotKind::kWeCom, RobotReply{true, 200, body, ""}, wording);
    // Searching for the first eight characters catches a cut-off head of the key as well as the
    // whole key.
    EXPECT_EQ(answer.message.find(key.substr(0, 8)), std::string::npos) << answer.message;
    // KEY must be present, which shows that the masking ran on the full text rather than the cut
    // simply dropping the key.
    EXPECT_NE(answer.message.find("KEY"), std::string::npos) << answer.message;
}

// withoutRobotSecrets masks the key taken from the robot's address, keeping the first and last
// four characters around ****. A run longer than the key, made of overlapping occurrences, is
// masked as one span. Two separate keys are each masked. A text shorter than the key stays as it
// is.
TEST(RobotAnswerTest, EveryOccurrenceOfAKeyIsMaskedOverlappingOnesToo) {
    RobotSettings robot;
    robot.kind = RobotKind::kWeCom;
    // The key is the 16 characters after key=, a repeating 4-character piece. It therefore
    // overlaps itself at offsets 4, 8 and 12, as in the 20-character row.
    robot.address = "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=ab12ab12ab12ab12";
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"ab12ab12ab12ab12", "ab12****ab12"},
        {"x ab12ab12ab12ab12ab12 y", "x ab12****ab12 y"},
        {"ab12ab12ab12ab12-ab12ab12ab12ab12", "ab12****ab12-ab12****ab12"},
        {"ab12ab12ab12", "ab12ab12ab12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutRobotSecrets(robot, c.text), c.masked) << c.text;
    }
}

}  // namespace
}  // namespace veltrane
