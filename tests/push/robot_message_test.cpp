// Messages in each platform's format: escaping, byte limits in UTF-8 bytes after escaping
// (Chinese 3 bytes, emoji 4), splitting with continuation marks, and cutting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "push/message_plan.h"
#include "push/robot_message.h"
#include "push/robot_signing.h"
#include "tests/text/utf8_literal.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using test::utf8;

// Every WeCom markdown body starts and ends with these bytes. What lies between is the escaped
// content that the 4096-byte limit applies to.
constexpr std::string_view kWeComHead = R"({"msgtype":"markdown","markdown":{"content":")";
constexpr std::string_view kWeComTail = R"("}})";

// The content of a WeCom markdown body as sent: escaped, between its quotes.
std::string weComContent(const std::string& body) {
    EXPECT_TRUE(body.starts_with(kWeComHead)) << body.substr(0, 80);
    EXPECT_TRUE(body.ends_with(kWeComTail));
    return body.substr(kWeComHead.size(), body.size() - kWeComHead.size() - kWeComTail.size());
}

std::string repeated(std::u8string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += utf8(piece);
    }
    return text;
}

std::vector<RobotMessage> newOrderMessages(RobotKind kind, const std::vector<PushOrder>& orders) {
    PushBatch batch;
    batch.newOrders = orders;
    // The helper expects exactly one plan. If there is none, it returns no messages, so the
    // caller's size check fails instead of indexing an empty vector.
    const std::vector<MessagePlan> plans = planMessages(batch);
    EXPECT_EQ(plans.size(), 1u);
    return plans.empty() ? std::vector<RobotMessage>{} : renderRobotMessages(kind, plans[0]);
}

// On WeCom and DingTalk, markup characters and the backslash become full-width forms. Feishu keeps
// them and only JSON-escapes the backslash and quotes. Every platform turns the tab into a space
// and percent-encodes the parentheses of the link.
TEST(RobotMessageTest, NamesAreShownAsTheyAreWithoutMarkupOrBackslashesOnEveryPlatform) {
    const PushOrder order{"小*\t店_A",
                          "240610-1",
                          "苹果[大]<红>\\",
                          "5斤\"装\"",
                          "5时12分",
                          "https://m.example.com/group310.html?refer_share_uid=1&group_order_id=2"
                          "&x=(a)"};
    const struct {
        RobotKind kind;
        std::u8string_view body;
    } cases[] = {
        {RobotKind::kWeCom,
         u8R"x({"msgtype":"markdown","markdown":{"content":"**待成团新订单**\n**小＊ 店＿A 1单**\n苹果［大］＜红＞＼｜5斤\"装\"｜剩余 5时12分 [分享链接](https://m.example.com/group310.html?refer_share_uid=1&group_order_id=2&x=%28a%29)"}})x"},
        {RobotKind::kDingTalk,
         u8R"x({"msgtype":"markdown","markdown":{"title":"待成团新订单","text":"#### 待成团新订单\n\n**小＊ 店＿A 1单**\n\n- 苹果［大］＜红＞＼｜5斤\"装\"｜剩余 5时12分 [分享链接](https://m.example.com/group310.html?refer_share_uid=1&group_order_id=2&x=%28a%29)"}})x"},
        {RobotKind::kFeishu,
         u8R"x({"msg_type":"post","content":{"post":{"zh_cn":{"title":"待成团新订单","content":[[{"tag":"text","text":"小* 店_A 1单"}],[{"tag":"text","text":"苹果[大]<红>\\｜5斤\"装\"｜剩余 5时12分 "},{"tag":"a","text":"分享链接","href":"https://m.example.com/group310.html?refer_share_uid=1&group_order_id=2&x=%28a%29"}]]}}}})x"},
    };
    for (const auto& c : cases) {
        const std::vector<RobotMessage> messages = newOrderMessages(c.kind, {order});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].body, utf8(c.body)) << robotKindName(c.kind);
        // Each message lists the orders it carries, here the one order number with the new-order
        // reason.
        EXPECT_EQ(messages[0].items,
                  (std::vector<DeliveryItem>{{"240610-1", PushReason::kNewOrder}}));
    }
}

// WeCom's 4096 bytes, counted escaped: "**待成团新订单**" is 22 bytes, "\n**店 2单**" 14 (its
// line break escaped takes two), and each order line 2 + its goods name. Two names of 2028
// bytes, one of Chinese (3 bytes each), one of emoji (4 bytes each), make exactly 4096.
TEST(RobotMessageTest, WeComTakesExactly4096BytesInOneMessageAndSplitsOneByteMore) {
    // 676 three-byte characters and 507 four-byte emoji are each 2028 bytes.
    const std::string chinese = repeated(u8"货", 676);
    const std::string emoji = repeated(u8"😀", 507);
    const auto orders = [&](const std::string& second) {
        return std::vector<PushOrder>{{"店", "1", utf8ToGbk(chinese), "", "", ""},
                                      {"店", "2", utf8ToGbk(second), "", "", ""}};
    };
    const std::vector<RobotMessage> whole = newOrderMessages(RobotKind::kWeCom, orders(emoji));
    ASSERT_EQ(whole.size(), 1u);
    // 22 + 14 + 2030 + 2030 = 4096.
    EXPECT_EQ(weComContent(whole[0].body).size(), 4096u);

    const std::vector<RobotMessage> split =
        newOrderMessages(RobotKind::kWeCom, orders(emoji + "x"));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(weComContent(split[0].body), utf8(u8"**待成团新订单**\\n**店 2单**\\n") + chinese);
    EXPECT_EQ(weComContent(split[1].body),
              utf8(u8"**待成团新订单（续）**\\n**店 2单（续）**\\n") + emoji + "x");
    EXPECT_EQ(split[1].items, (std::vector<DeliveryItem>{{"2", PushReason::kNewOrder}}));
}

// 400 orders fall in 20 shops. For every kind, the messages must stay within the platform's limit
// and number fewer than 80. All but the first must be marked as continued, and together they must
// list each order exactly once, in input order.
TEST(RobotMessageTest, ManyOrdersSplitWithinEveryLimitAndEachOrderLandsOnce) {
    std::vector<PushOrder> orders;
    for (int i = 0; i < 400; ++i) {
        const std::string shop = "店铺" + std::to_string(i / 20);
        const std::string goods = utf8ToGbk(utf8(u8"新鲜水果礼盒🍎🍊 净重五斤 ") + std::to_string(i));
        orders.push_back(PushOrder{shop, "240610-" + std::to_string(i), goods, "大果*2_家庭装",
                                   "23时59分",
                                   "https://mobile.yangkeduo.com/group310.html?refer_share_uid="
                                   "445566778&refer_share_channel=&uid=445566778&group_order_id=" +
                                       std::to_string(1000000 + i)});
    }
    for (RobotKind kind : kRobotKinds) {
        const std::vector<RobotMessage> messages = newOrderMessages(kind, orders);
        ASSERT_GT(messages.size(), 1u);
        EXPECT_LT(messages.size(), orders.size() / 5) << "messages are filled, not one per order";
        std::vector<std::string> delivered;
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const std::string& body = messages[m].body;
            switch (kind) {
                case RobotKind::kWeCom:
                    EXPECT_LE(weComContent(body).size(), 4096u);
                    break;
                case RobotKind::kDingTalk:
                    EXPECT_LE(body.size(), 20000u);
                    break;
                case RobotKind::kFeishu:
                    // Feishu's size is measured after signRobotRequest, on the body as sent. The
                    // address, secret and time are fixed test values.
                    EXPECT_LE(
                        signRobotRequest(kind, "https://open.feishu.cn/open-apis/bot/v2/hook/x",
                                         "qZ7mB2xK9pL4vN8cR1tY6w", body, 1718000000000)
                            .body.size(),
                        20000u);
                    break;
            }
            // The continuation mark must be in every message after the first and never in the
            // first.
            EXPECT_EQ(body.find(utf8(u8"（续）")) != std::string::npos, m > 0) << m;
            for (const DeliveryItem& item : messages[m].items) {
                delivered.push_back(item.subject);
            }
        }
        std::vector<std::string> expected;
        for (const PushOrder& order : orders) {
            expected.push_back(order.orderSn);
        }
        // The collected order numbers must equal the input in order, so none is lost, duplicated
        // or reordered.
        EXPECT_EQ(delivered, expected) << robotKindName(kind);
    }
}

// 8000 three-byte characters (24000 bytes) exceed every limit. The single message is cut to fit
// yet stays near the limit, ends the cut name with an ellipsis and keeps the link.
TEST(RobotMessageTest, AnOrderTooLongForAnyMessageIsCutToFitKeepingItsLink) {
    const PushOrder order{"店", "1", utf8ToGbk(repeated(u8"长", 8000)),
                          "",   "",  "https://m.example.com/g?group_order_id=9"};
    for (RobotKind kind : kRobotKinds) {
        const std::vector<RobotMessage> messages = newOrderMessages(kind, {order});
        ASSERT_EQ(messages.size(), 1u);
        const std::string& body = messages[0].body;
        const std::size_t measured =
            kind == RobotKind::kWeCom ? weComContent(body).size() : body.size();
        EXPECT_LE(measured, kind == RobotKind::kWeCom ? 4096u : 20000u);
        // The lower bounds show that the cut keeps most of the room rather than dropping the name.
        EXPECT_GT(measured, kind == RobotKind::kWeCom ? 3900u : 19000u) << "cut, not emptied";
        EXPECT_NE(body.find(utf8(u8"长…")), std::string::npos);
        EXPECT_NE(body.find("group_order_id=9"), std::string::npos);
    }
}

// 1000 three-byte characters (3000 bytes) must be cut to between 2040 and 2048 bytes of content in
// a WeCom text message.
TEST(RobotMessageTest, TextMessagesFitWeComsTextLimit) {
    const std::string body = robotTextBody(RobotKind::kWeCom, repeated(u8"测", 1000));
    const std::string head = R"({"msgtype":"text","text":{"content":")";
    ASSERT_TRUE(body.starts_with(head));
    // The 3 bytes subtracted are the closing quote and two braces.
    const std::size_t content = body.size() - head.size() - 3;
    EXPECT_LE(content, 2048u);
    EXPECT_GE(content, 2040u);
    EXPECT_EQ(robotTextBody(RobotKind::kFeishu, "hi"),
              R"({"msg_type":"text","content":{"text":"hi"}})");
}

TEST(RobotMessageTest, ABatchMakesNewOrdersThenRunningOutThenExpiredLogins) {
    PushBatch batch;
    batch.newOrders = {{"甲店", "1", "梨", "", "", ""}};
    batch.runningOut = {{"乙店", "2", "桃", "", "1时5分", ""}};
    batch.expiredShops = {"甜心零食铺"};
    const std::vector<MessagePlan> plans = planMessages(batch);
    // One plan per non-empty part, in the order new orders, running out, expired logins. Each is
    // rendered on its own.
    ASSERT_EQ(plans.size(), 3u);
    const std::vector<RobotMessage> expired = renderRobotMessages(RobotKind::kWeCom, plans[2]);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(
        expired[0].body,
        utf8(
            u8R"({"msgtype":"markdown","markdown":{"content":"**待成团店铺登录失效**\n甜心零食铺：登录已失效，请重新登录"}})"));
    EXPECT_EQ(expired[0].items,
              (std::vector<DeliveryItem>{{"甜心零食铺", PushReason::kLoginExpired}}));
    const std::vector<RobotMessage> runningOut = renderRobotMessages(RobotKind::kWeCom, plans[1]);
    ASSERT_EQ(runningOut.size(), 1u);
    EXPECT_EQ(
        runningOut[0].body,
        utf8(
            u8R"({"msgtype":"markdown","markdown":{"content":"**待成团订单即将超时**\n**乙店 1单**\n桃｜剩余 1时5分"}})"));
    EXPECT_EQ(runningOut[0].items, (std::vector<DeliveryItem>{{"2", PushReason::kRunningOut}}));
}

TEST(RobotMessageTest, TheTimeLeftIsWrittenIntoTheBodyWhenItGoes) {
    constexpr std::int64_t kNow = 1718000000;
    // An order whose group runs out in 5 hours 12 minutes, and names that look like its mark.
    PushBatch batch;
    // The goods name holds a mark's escaped text. JSON escaping doubles its backslashes, so it is
    // never read as a mark.
    batch.newOrders.push_back(PushOrder{"店", "1",
                                        "\\u0001"
                                        "1718000000\\u0002",
                                        "x", "9时9分", "", kNow + 5 * 3600 + 12 * 60});
    for (const RobotKind kind : {RobotKind::kWeCom, RobotKind::kDingTalk, RobotKind::kFeishu}) {
        const std::vector<RobotMessage> messages =
            renderRobotMessages(kind, planMessages(batch).front());
        ASSERT_EQ(messages.size(), 1u);
        // The deadline is kNow + 18720 seconds, so 5 hours 12 minutes remain. The text given at
        // queuing must be gone.
        const std::string body = bodyAtSending(messages[0].body, kNow);
        EXPECT_NE(body.find(utf8(u8"剩余 5时12分")), std::string::npos) << body;
        EXPECT_NE(body.find("1718000000"), std::string::npos) << "a name is never a mark";
        EXPECT_EQ(body.find(utf8(u8"9时9分")), std::string::npos) << "the text of the queuing";
        // Six hours later the deadline has passed, and the time left shows as expired.
        EXPECT_NE(bodyAtSending(messages[0].body, kNow + 6 * 3600).find(utf8(u8"剩余 已超时")),
                  std::string::npos);
    }
    const struct {
        std::string body;
        std::string sent;
    } cases[] = {
        {"\"a\\u0001" + std::to_string(kNow + 60) + "\\u0002b\"", "\"a" + utf8(u8"0时1分") + "b\""},
        {"\"cut \\u0001171800\"", "\"cut \""},
        {"\"none \\\\u0001\"", "\"none \\\\u0001\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bodyAtSending(c.body, kNow), c.sent) << c.body;
    }
}

}  // namespace
}  // namespace veltrane
