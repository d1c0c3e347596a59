// Both signing schemes against signatures computed outside this program (openssl dgst
// -sha256 -hmac … -binary | base64, and Python's hmac), and where each puts them.
#include <gtest/gtest.h>

#include "push/robot_signing.h"

namespace veltrane {
namespace {

constexpr const char* kDingTalkSecret =
    "SECb0f2c7e94d1a6358e2f07c9b4a1d3e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2";
constexpr const char* kFeishuSecret = "qZ7mB2xK9pL4vN8cR1tY6w";

TEST(RobotSigningTest, DingTalkSignsTheMillisecondStampAndSecretWithTheSecretAsKey) {
    const struct {
        std::int64_t timestampMs;
        const char* signature;
    } cases[] = {
        {1718000000123, "9uhMLRo8bh9wsZ5NB9V+70Hs23Djz7VAzFBNRYcjTxI="},
        {1718000000124, "4Te1VKzw4qxBCrJ/3v6mGTYSu4myHNyesAZg3qXCRYo="},
        {1718000000128, "oClG5wacuhsV5BAuvOeYCsj06jQG2SzeTWuPto1RAIw="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dingTalkSignature(kDingTalkSecret, c.timestampMs), c.signature) << c.timestampMs;
    }
}

TEST(RobotSigningTest, FeishuSignsTheEmptyMessageWithStampAndSecretAsTheKey) {
    const struct {
        std::int64_t timestampSeconds;
        const char* signature;
    } cases[] = {
        {1718000000, "iQ51r6l9ph2JgEkduwzvqxnLFxw7fW5ASTFtRNd8Utg="},
        {1718000001, "4tCUt+nDFTidjyuiJ60wSXm+GgDa+CE47rKF6sTwyu8="},
        {1718000002, "1LxEcF3BW2xncWNleIEVmN+IA6bGa8xXKE2l3g5QDDI="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feishuSignature(kFeishuSecret, c.timestampSeconds), c.signature)
            << c.timestampSeconds;
    }
}

TEST(RobotSigningTest, DingTalkPutsStampAndSignatureInTheQueryEncodedExactlyOnce) {
    const std::string body = R"({"msgtype":"text","text":{"content":"x"}})";
    const SignedRequest request = signRobotRequest(
        RobotKind::kDingTalk, "https://oapi.dingtalk.com/robot/send?access_token=T",
        kDingTalkSecret, body, 1718000000125);
    ASSERT_TRUE(request.ok);
    // "+", "/" and "=" of the base64 text each become one %XX; no raw "+" is left.
    EXPECT_EQ(request.url,
              "https://oapi.dingtalk.com/robot/send?access_token=T&timestamp=1718000000125"
              "&sign=9b%2BMVFQGoLEe%2Fovat81sMXF8OCLr1VITD%2BfKBtodHRg%3D");
    EXPECT_EQ(request.body, body);
}

TEST(RobotSigningTest, FeishuPutsTheSecondsStampAndSignatureFirstInTheBody) {
    const SignedRequest request = signRobotRequest(
        RobotKind::kFeishu, "https://open.feishu.cn/open-apis/bot/v2/hook/ID", kFeishuSecret,
        R"({"msg_type":"text","content":{"text":"x"}})", 1718000001999);
    ASSERT_TRUE(request.ok);
    EXPECT_EQ(request.url, "https://open.feishu.cn/open-apis/bot/v2/hook/ID");
    EXPECT_EQ(request.body,
              R"({"timestamp":"1718000001","sign":"4tCUt+nDFTidjyuiJ60wSXm+GgDa+CE47rKF6sTwyu8=",)"
              R"("msg_type":"text","content":{"text":"x"}})");
}

TEST(RobotSigningTest, RequestsWithoutASecretAndWeComRequestsGoAsTheyAre) {
    const std::string body = R"({"msgtype":"text","text":{"content":"x"}})";
    const struct {
        RobotKind kind;
        const char* url;
        const char* secret;
    } cases[] = {
        {RobotKind::kWeCom, "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K", "SECx"},
        {RobotKind::kDingTalk, "https://oapi.dingtalk.com/robot/send?access_token=T", ""},
        {RobotKind::kFeishu, "https://open.feishu.cn/open-apis/bot/v2/hook/ID", ""},
    };
    for (const auto& c : cases) {
        const SignedRequest request =
            signRobotRequest(c.kind, c.url, c.secret, body, 1718000000000);
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(request.body, body);
    }
}

}  // namespace
}  // namespace veltrane
