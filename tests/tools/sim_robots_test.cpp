// The simulated robots check what the real ones check, so that push tests against them catch
// the faults other projects shipped: signatures encoded twice or not at all, the two signing
// schemes mixed up, HTTP 200 taken for delivery, lengths counted in characters, rates.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/sim/sim_robots.h"
#include "tools/sim/sim_server.h"

namespace veltrane::sim {
namespace {

constexpr const char* kWeComKey = "3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14";
constexpr const char* kToken = "a7c3e9f1b5d2408693e1c7a5f3b9d2e4c6a8f0b1d3e5a7c9e1f3b5d7a9c1e3f5";
constexpr const char* kHook = "6e2b9d41-3c7a-4f85-a0d6-9b1e4c7f2a53";
constexpr const char* kText = R"({"msgtype":"text","text":{"content":"hi"}})";

class SimRobotsTest : public ::testing::Test {
  protected:
    void SetUp() override { start(SimConfig{}); }

    void start(const SimConfig& config) {
        server_.setRobotClock([this] { return now_.load(); });
        const std::string base = server_.start(config);
        ASSERT_FALSE(base.empty()) << server_.lastError();
        client_ = std::make_unique<httplib::Client>(base);
        client_->set_url_encode(false);  // targets go on the wire exactly as written
    }

    std::string post(const std::string& target, const std::string& body) {
        const auto res = client_->Post(target.c_str(), body, "application/json");
        EXPECT_TRUE(res);
        EXPECT_EQ(res ? res->status : 0, 200) << "refusals come with HTTP 200 too";
        return res ? res->body : "";
    }

    std::string dingTalk(const std::string& query, const std::string& body = kText) {
        return post("/robot/send?access_token=" + std::string(kToken) + query, body);
    }

    // The robots' clock: set here, read on the simulator's threads.
    std::atomic<std::int64_t> now_{1718000000125};
    SimServer server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(SimRobotsTest, DingTalkTakesOnlyASignatureEncodedExactlyOnceAndRecent) {
    const struct {
        const char* query;
        const char* answer;
    } cases[] = {
        {"&timestamp=1718000000125&sign=9b%2BMVFQGoLEe%2Fovat81sMXF8OCLr1VITD%2BfKBtodHRg%3D",
         R"({"errcode":0,"errmsg":"ok"})"},
        {"&timestamp=1718000000125&sign=9b+MVFQGoLEe/ovat81sMXF8OCLr1VITD+fKBtodHRg=",
         R"({"errcode":310000,"errmsg":"sign not match"})"},
        {"&timestamp=1718000000125&sign=9b%252BMVFQGoLEe%252Fovat81sMXF8OCLr1VITD%252BfKBtodHRg%"
         "253D",
         R"({"errcode":310000,"errmsg":"sign not match"})"},
        {"&timestamp=1718003700126&sign=x", R"({"errcode":310000,"errmsg":"invalid timestamp"})"},
        {"", R"({"errcode":310000,"errmsg":"invalid timestamp"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dingTalk(c.query), c.answer) << c.query;
    }
    EXPECT_EQ(post("/robot/send?access_token=nope", kText),
              R"({"errcode":300001,"errmsg":"token is not exist"})");
    EXPECT_EQ(server_.robotMessages().size(), 1u);
}

TEST_F(SimRobotsTest, FeishuTakesItsOwnSchemeInTheBodyAndNotDingTalks) {
    now_ = 1718000001500;
    const std::string target = std::string("/open-apis/bot/v2/hook/") + kHook;
    const std::string rest = R"(,"msg_type":"text","content":{"text":"hi"}})";
    EXPECT_EQ(
        post(target,
             R"({"timestamp":"1718000001","sign":"4tCUt+nDFTidjyuiJ60wSXm+GgDa+CE47rKF6sTwyu8=")" +
                 rest),
        R"({"StatusCode":0,"StatusMessage":"success","code":0,"data":{},"msg":"success"})");
    // DingTalk's key and message over Feishu's secret.
    EXPECT_NE(
        post(target,
             R"({"timestamp":"1718000001","sign":"eFu/BqZVXRjgk8VL7gbRs6XkPRZM/MHiOea3YayzpdY=")" +
                 rest)
            .find(R"("code":19021)"),
        std::string::npos);
    EXPECT_NE(
        post(target, R"({"msg_type":"text","content":{"text":"hi"}})").find(R"("code":19021)"),
        std::string::npos);
    EXPECT_NE(post(std::string("/open-apis/bot/v2/hook/other"), "{}").find(R"("code":19001)"),
              std::string::npos);
}

TEST_F(SimRobotsTest, WeComCountsContentBytesAsSentAndRefusesBadBodies) {
    const std::string target = std::string("/cgi-bin/webhook/send?key=") + kWeComKey;
    const auto markdown = [](const std::string& content) {
        return R"({"msgtype":"markdown","markdown":{"content":")" + content + "\"}}";
    };
    // 1365 Chinese characters are 4095 bytes; with "a" 4096; two escaped characters more.
    std::string chinese;
    for (int i = 0; i < 1365; ++i) {
        chinese += "\xE8\xB4\xA7";  // 货
    }
    EXPECT_NE(post(target, markdown(chinese + "a")).find(R"("errcode":0,)"), std::string::npos);
    EXPECT_NE(post(target, markdown(chinese + "\\n")).find(R"("errcode":40058,)"),
              std::string::npos);
    EXPECT_NE(post(target, "{\"msgtype\":\"text\",\"text\":{\"content\":\"\xC3\x28\"}}")
                  .find(R"("errcode":40035,)"),
              std::string::npos);
    EXPECT_NE(post(target, R"({"msgtype":"image"})").find(R"("errcode":40008,)"),
              std::string::npos);
    const std::string refused = post("/cgi-bin/webhook/send?key=wrong", kText);
    EXPECT_TRUE(refused.starts_with(R"({"errcode":93000,"errmsg":"invalid webhook url, hint: [)"))
        << refused;
}

TEST_F(SimRobotsTest, RatesThrottleAndDingTalkBlocksForTenMinutes) {
    SimConfig config;
    config.robots = {{"w", SimRobotKind::WeCom, "k", "", "", false},
                     {"d", SimRobotKind::DingTalk, "t", "", "", false},
                     {"f", SimRobotKind::Feishu, "h", "", "", false}};
    start(config);
    const std::string feishuText = R"({"msg_type":"text","content":{"text":"hi"}})";
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(post("/open-apis/bot/v2/hook/h", feishuText).find(R"("code":0)"),
                  std::string::npos);
    }
    EXPECT_NE(post("/open-apis/bot/v2/hook/h", feishuText).find(R"("code":11232)"),
              std::string::npos);
    now_ += 1000;
    EXPECT_NE(post("/open-apis/bot/v2/hook/h", feishuText).find(R"("code":0)"), std::string::npos);

    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(post("/robot/send?access_token=t", kText), R"({"errcode":0,"errmsg":"ok"})");
        EXPECT_NE(post("/cgi-bin/webhook/send?key=k", kText).find(R"("errcode":0,)"),
                  std::string::npos);
    }
    EXPECT_NE(post("/cgi-bin/webhook/send?key=k", kText).find(R"("errcode":45009,)"),
              std::string::npos);
    EXPECT_NE(post("/robot/send?access_token=t", kText).find(R"("errcode":130101,)"),
              std::string::npos);
    now_ += 60000;
    EXPECT_NE(post("/cgi-bin/webhook/send?key=k", kText).find(R"("errcode":0,)"),
              std::string::npos);
    EXPECT_NE(post("/robot/send?access_token=t", kText).find(R"("errcode":130101,)"),
              std::string::npos)
        << "still blocked";
    now_ += 600000;
    EXPECT_EQ(post("/robot/send?access_token=t", kText), R"({"errcode":0,"errmsg":"ok"})");
}

TEST_F(SimRobotsTest, FaultsAndKeywordsAnswerAsThePlatformsDoAndTakenMessagesAreListed) {
    SimConfig config;
    config.robots = {{"d", SimRobotKind::DingTalk, "t", "", "待成团", false}};
    config.faults[SimEndpoint::DingTalkRobot] = SimFault{.throttle = true, .times = 1};
    start(config);
    const std::string target = "/robot/send?access_token=t";
    EXPECT_NE(post(target, kText).find(R"("errcode":130101,)"), std::string::npos);
    EXPECT_EQ(post(target, kText), R"({"errcode":310000,"errmsg":"keywords not in content"})");
    const std::string withKeyword =
        R"({"msgtype":"markdown","markdown":{"title":"待成团新订单","text":"- 梨"}})";
    EXPECT_EQ(post(target, withKeyword), R"({"errcode":0,"errmsg":"ok"})");
    const auto listed = client_->Get("/sim/robots/messages");
    ASSERT_TRUE(listed);
    EXPECT_EQ(
        listed->body,
        R"([{"robot":"d","kind":"dingtalk","msgtype":"markdown","text":"待成团新订单\n- 梨","time":1718000000125}])");
    const auto page = client_->Get("/sim/robots");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("- 梨"), std::string::npos);
}

}  // namespace
}  // namespace veltrane::sim
