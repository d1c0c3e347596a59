// The retry table: every kind of answer the three platforms give, and whether it counts as
// delivered, is tried again (and whether as throttling), or refused for good.
#include <gtest/gtest.h>

#include "push/robot_answer.h"

namespace veltrane {
namespace {

constexpr auto kDelivered = RobotOutcome::kDelivered;
constexpr auto kRetry = RobotOutcome::kRetry;
constexpr auto kPermanent = RobotOutcome::kPermanent;

TEST(RobotAnswerTest, EachAnswerIsDeliveredRetriedOrRefusedForGood) {
    const struct {
        RobotKind kind;
        int status;  // 0: no whole answer
        const char* body;
        RobotOutcome outcome;
        bool throttled;
        const char* message;
    } cases[] = {
        {RobotKind::kWeCom, 200, R"({"errcode":0,"errmsg":"ok"})", kDelivered, false, "0 ok"},
        {RobotKind::kWeCom, 200,
         R"({"errcode":93000,"errmsg":"invalid webhook url, hint: [1718-abc], from ip: 1.2.3.4"})",
         kPermanent, false, "93000 invalid webhook url"},
        {RobotKind::kWeCom, 200, R"({"errcode":45009,"errmsg":"api freq out of limit"})", kRetry,
         true, "45009 api freq out of limit"},
        {RobotKind::kWeCom, 200, R"({"errcode":40058,"errmsg":"content exceed max length"})",
         kPermanent, false, "40058 content exceed max length"},
        {RobotKind::kDingTalk, 200, R"({"errcode":0,"errmsg":"ok"})", kDelivered, false, "0 ok"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"sign not match"})", kPermanent,
         false, "310000 sign not match"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"keywords not in content"})",
         kPermanent, false, "310000 keywords not in content"},
        {RobotKind::kDingTalk, 200, R"({"errcode":310000,"errmsg":"invalid timestamp"})",
         kPermanent, false, "310000 invalid timestamp"},
        {RobotKind::kDingTalk, 200, R"({"errcode":130101,"errmsg":"send too fast"})", kRetry, true,
         "130101 send too fast"},
        {RobotKind::kDingTalk, 200, R"({"errcode":300001,"errmsg":"token is not exist"})",
         kPermanent, false, "300001 token is not exist"},
        {RobotKind::kDingTalk, 200, R"({"errcode":460101,"errmsg":"message too long"})", kPermanent,
         false, "460101 message too long"},
        {RobotKind::kFeishu, 200,
         R"({"StatusCode":0,"StatusMessage":"success","code":0,"msg":"success"})", kDelivered,
         false, "0 success"},
        {RobotKind::kFeishu, 200, R"({"StatusCode":0,"StatusMessage":"success"})", kDelivered,
         false, "0 success"},
        {RobotKind::kFeishu, 200, R"({"code":19021,"msg":"sign match fail"})", kPermanent, false,
         "19021 sign match fail"},
        {RobotKind::kFeishu, 200, R"({"code":19022,"msg":"Ip Not Allowed"})", kPermanent, false,
         "19022 Ip Not Allowed"},
        {RobotKind::kFeishu, 200, R"({"code":19024,"msg":"Key Words Not Found"})", kPermanent,
         false, "19024 Key Words Not Found"},
        {RobotKind::kFeishu, 200, R"({"code":11232,"msg":"frequency limited"})", kRetry, true,
         "11232 frequency limited"},
        {RobotKind::kFeishu, 200, R"({"code":9499,"msg":"Bad Request"})", kPermanent, false,
         "9499 Bad Request"},
        // HTTP 200 is never delivery by itself.
        {RobotKind::kWeCom, 200, "<html>portal</html>", kRetry, false,
         "HTTP 200 without the platform's answer"},
        {RobotKind::kWeCom, 200, R"({"errmsg":"ok"})", kRetry, false,
         "HTTP 200 without the platform's answer"},
        {RobotKind::kFeishu, 200, R"({"errcode":0,"errmsg":"ok"})", kRetry, false,
         "HTTP 200 without the platform's answer"},
        {RobotKind::kWeCom, 200, R"({"code":0,"msg":"success"})", kRetry, false,
         "HTTP 200 without the platform's answer"},
        {RobotKind::kDingTalk, 429, "", kRetry, true, "HTTP 429"},
        {RobotKind::kWeCom, 503, "<html>busy</html>", kRetry, false, "HTTP 503"},
        {RobotKind::kFeishu, 500, R"({"code":0})", kRetry, false, "HTTP 500"},
        {RobotKind::kWeCom, 404, "not found", kPermanent, false, "HTTP 404"},
        {RobotKind::kDingTalk, 302, "", kPermanent, false, "HTTP 302"},
    };
    for (const auto& c : cases) {
        const RobotAnswer answer =
            classifyRobotReply(c.kind, RobotReply{true, c.status, c.body, ""});
        EXPECT_EQ(answer.outcome, c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(answer.throttled, c.throttled) << c.status << " " << c.body;
        EXPECT_EQ(answer.message, c.message);
    }
}

TEST(RobotAnswerTest, NoWholeAnswerIsTriedAgainWithTheEnginesReason) {
    const RobotAnswer answer =
        classifyRobotReply(RobotKind::kWeCom, RobotReply{false, 0, "", "711 connection refused"});
    EXPECT_EQ(answer.outcome, kRetry);
    EXPECT_FALSE(answer.throttled);
    EXPECT_EQ(answer.message, "711 connection refused");
}

}  // namespace
}  // namespace veltrane
