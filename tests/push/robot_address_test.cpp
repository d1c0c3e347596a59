// Pasted robot addresses: what is accepted and in which form it is kept, what is refused, and
// what a user sees of a key.
#include <gtest/gtest.h>

#include "push/robot_address.h"

namespace veltrane {
namespace {

// Each case gives the pasted text, the kind the user named if any, and the expected kind, request
// URL and credential. Surrounding spaces and a CR LF are trimmed, and a bare key becomes a full
// WeCom URL. DingTalk's timestamp and sign parameters and a fragment are dropped. A custom host, a
// port or a bracketed IPv6 literal is accepted when the kind is named, and host case and an
// explicit port 443 are kept as pasted.
TEST(RobotAddressTest, PastedAddressesAndBareKeysAreKeptInTheFormRequestsGoTo) {
    const struct {
        const char* pasted;
        std::optional<RobotKind> named;
        RobotKind kind;
        const char* url;
        const char* credential;
    } cases[] = {
        {"  https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7aaa-4bbb-8ccc-1234\r\n",
         std::nullopt, RobotKind::kWeCom,
         "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7aaa-4bbb-8ccc-1234",
         "693a91f6-7aaa-4bbb-8ccc-1234"},
        {"693a91f6-7aaa-4bbb-8ccc-1234", RobotKind::kWeCom, RobotKind::kWeCom,
         "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7aaa-4bbb-8ccc-1234",
         "693a91f6-7aaa-4bbb-8ccc-1234"},
        {"https://oapi.dingtalk.com/robot/send?access_token=ab12&timestamp=1&sign=x%2B",
         std::nullopt, RobotKind::kDingTalk,
         "https://oapi.dingtalk.com/robot/send?access_token=ab12", "ab12"},
        {"https://open.feishu.cn/open-apis/bot/v2/hook/6e2b9d41-3c7a", std::nullopt,
         RobotKind::kFeishu, "https://open.feishu.cn/open-apis/bot/v2/hook/6e2b9d41-3c7a",
         "6e2b9d41-3c7a"},
        {"https://open.larksuite.com/open-apis/bot/v2/hook/abc#top", RobotKind::kFeishu,
         RobotKind::kFeishu, "https://open.larksuite.com/open-apis/bot/v2/hook/abc", "abc"},
        {"http://127.0.0.1:8080/robot/send?access_token=t1", RobotKind::kDingTalk,
         RobotKind::kDingTalk, "http://127.0.0.1:8080/robot/send?access_token=t1", "t1"},
        {"https://relay.example.com/wecom?key=k9", RobotKind::kWeCom, RobotKind::kWeCom,
         "https://relay.example.com/wecom?key=k9", "k9"},
        {"http://[::1]:8080/robot/send?access_token=t1", RobotKind::kDingTalk, RobotKind::kDingTalk,
         "http://[::1]:8080/robot/send?access_token=t1", "t1"},
        {"https://QYAPI.weixin.qq.com:443/cgi-bin/webhook/send?key=k9", std::nullopt,
         RobotKind::kWeCom, "https://QYAPI.weixin.qq.com:443/cgi-bin/webhook/send?key=k9", "k9"},
    };
    for (const auto& c : cases) {
        // ASSERT stops at the first case that yields no address and prints the reason
        // checkRobotAddress gave.
        const RobotAddressCheck check = checkRobotAddress(c.pasted, c.named);
        ASSERT_TRUE(check.address) << c.pasted << ": " << check.problem;
        EXPECT_EQ(check.address->kind, c.kind) << c.pasted;
        EXPECT_EQ(check.address->url, c.url);
        EXPECT_EQ(check.address->credential, c.credential);
    }
}

TEST(RobotAddressTest, AddressesThatCannotWorkOrWouldLeakTheKeyAreRefusedWithAReason) {
    const struct {
        const char* pasted;
        std::optional<RobotKind> named;
    } cases[] = {
        {"", std::nullopt},
        {"http://127.0.0.1:1/cgi-bin/webhook/send?key=k", std::nullopt},  // kind unknown
        {"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k", RobotKind::kDingTalk},
        {"http://relay.example.com/cgi-bin/webhook/send?key=k", RobotKind::kWeCom},  // clear text
        {"https://oapi.dingtalk.com/robot/send", std::nullopt},
        {"https://oapi.dingtalk.com/robot/send?access_token=", std::nullopt},
        {"https://open.feishu.cn/open-apis/bot/v2/hook/", std::nullopt},
        {"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=a b", std::nullopt},
        {"ftp://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k", std::nullopt},
        {"https://me@qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k", std::nullopt},
        {"693a91f6-7aaa", RobotKind::kFeishu},  // a bare key is WeCom's only
        {"key=693a91f6", std::nullopt},
        // A bare word is a key only when the kind WeCom is named.
        {"693a91f6-7aaa-4bbb-8ccc-1234", std::nullopt},
        {"not-a-url", std::nullopt},
        // Text after the host: read one way here and another way when sending.
        {"http://[::1]k?key=k", RobotKind::kWeCom},
        {"http://127.0.0.1:80\\evil.example/cgi-bin/webhook/send?key=k", RobotKind::kWeCom},
        {"http://localhost:8080x/robot/send?access_token=t", RobotKind::kDingTalk},
        {"https://qyapi.weixin.qq.com:/cgi-bin/webhook/send?key=k", std::nullopt},
        {"https://qyapi.weixin.qq.com:99999/cgi-bin/webhook/send?key=k", std::nullopt},
        {"https://qyapi.weixin.qq.com/cgi-bin\\webhook/send?key=k", std::nullopt},
    };
    // An empty port, a port above 65535 and a backslash in the path are refused the same way as
    // the ambiguous text after a host.
    for (const auto& c : cases) {
        const RobotAddressCheck check = checkRobotAddress(c.pasted, c.named);
        EXPECT_FALSE(check.address) << c.pasted;
        EXPECT_FALSE(check.problem.empty()) << c.pasted;
    }
}

// maskSecret keeps the first and last four characters around **** for 16 characters and more. With
// 15 characters or fewer only **** shows, so a short key reveals nothing, and an empty one stays
// empty. For example, 0123456789abcdef has 16 characters and becomes 0123****cdef, while dropping
// its last character leaves ****.
TEST(RobotAddressTest, KeysAndSecretsAreShownMasked) {
    EXPECT_EQ(maskSecret("3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14"), "3f9c****0a14");
    EXPECT_EQ(maskSecret("0123456789abcdef"), "0123****cdef");
    EXPECT_EQ(maskSecret("0123456789abcde"), "****");
    EXPECT_EQ(maskSecret("k"), "****");
    EXPECT_EQ(maskSecret(""), "");
    // maskedRobotAddress keeps the rest of the address and masks the credential part with
    // maskSecret: WeCom's key, DingTalk's access token or Feishu's last path segment.
    EXPECT_EQ(maskedRobotAddress(
                  RobotKind::kWeCom,
                  "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=3f9c1a52-8d47-4e0b-b6a1"),
              "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=3f9c****b6a1");
    EXPECT_EQ(maskedRobotAddress(RobotKind::kDingTalk,
                                 "https://oapi.dingtalk.com/robot/send?access_token="
                                 "a7c3e9f1b5d2408693e1c7a5f3b9d2e4"),
              "https://oapi.dingtalk.com/robot/send?access_token=a7c3****d2e4");
    EXPECT_EQ(maskedRobotAddress(RobotKind::kFeishu,
                                 "https://open.feishu.cn/open-apis/bot/v2/hook/"
                                 "6e2b9d41-3c7a-4f85-a0d6-9b1e4c7f2a53"),
              "https://open.feishu.cn/open-apis/bot/v2/hook/6e2b****2a53");
    // A key that shows up twice is hidden both times; an address without one shows no path.
    EXPECT_EQ(
        maskedRobotAddress(RobotKind::kWeCom,
                           "https://r.example.com/0123456789abcdefXY/send?key=0123456789abcdefXY"),
        "https://r.example.com/0123****efXY/send?key=0123****efXY");
    // The host stays visible even here, where nothing marks a credential.
    EXPECT_EQ(maskedRobotAddress(RobotKind::kFeishu, "https://r.example.com/secret-path"),
              "https://r.example.com/****");
}

}  // namespace
}  // namespace veltrane
