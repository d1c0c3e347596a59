// New orders of an update and the text of their notification.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include <filesystem>

#include <unistd.h>

#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "orders/new_orders.h"

namespace veltrane {
namespace {

// Only shop, number and goods are set. The default goods text makes notices name 货.
OrderRecord order(const std::string& shop, const std::string& number,
                  const std::string& goods = "1[货]") {
    OrderRecord record;
    record.shopName = shop;
    record.orderSn = number;
    record.goods = goods;
    return record;
}

// The refs point into `records`, which must stay alive and unresized while they are used.
OrderRefs refsOf(const std::vector<OrderRecord>& records) {
    OrderRefs refs;
    for (const OrderRecord& record : records) {
        refs.push_back(&record);
    }
    return refs;
}

std::vector<std::string> numbers(const OrderRefs& records) {
    std::vector<std::string> out;
    for (const OrderRecord* record : records) {
        out.push_back(record->orderSn);
    }
    return out;
}

// before holds the numbers stored earlier, after is the listing, and carried holds orders kept
// from a failed shop. An order is new when its number is in after but in neither set. For example,
// before {a,b} and after {b,c} give {c}, though the count stays 2. A number listed twice is
// reported once, and an empty number never counts.
TEST(FindNewOrders, ByNumberNotByCountOrPlace) {
    using Numbers = std::vector<std::string>;
    const struct {
        const char* name;
        std::unordered_set<std::string> before;
        Numbers after;
        std::unordered_set<std::string> carried;
        Numbers expected;
    } cases[] = {
        {"first update", {}, {"a", "b"}, {}, {"a", "b"}},
        {"nothing new", {"a", "b"}, {"a", "b"}, {}, {}},
        {"one new", {"a", "b"}, {"a", "b", "c"}, {}, {"c"}},
        {"one filled, one new: same count", {"a", "b"}, {"b", "c"}, {}, {"c"}},
        {"reordered", {"a", "b", "c"}, {"c", "a", "b"}, {}, {}},
        {"all filled", {"a", "b"}, {}, {}, {}},
        {"carried over from a failed shop", {}, {"a", "b", "c"}, {"a", "b"}, {"c"}},
        {"carried over and stored before", {"a"}, {"a", "b"}, {"a"}, {"b"}},
        {"listed twice", {}, {"c", "c"}, {}, {"c"}},
        {"no number", {}, {"", "d"}, {}, {"d"}},
    };
    // `after` lives through the call, so the pointers refsOf takes stay valid.
    for (const auto& c : cases) {
        std::vector<OrderRecord> after;
        for (const std::string& number : c.after) {
            after.push_back(order("店", number));
        }
        EXPECT_EQ(numbers(findNewOrders(c.before, refsOf(after), c.carried)), c.expected) << c.name;
    }
}

// The outermost bracket pair counts, so nested brackets stay in the name. Text without a '['
// before a ']' is returned whole.
TEST(GoodsName, InsideTheBrackets) {
    EXPECT_EQ(goodsName("123[保温杯]"), "保温杯");
    EXPECT_EQ(goodsName("123[杯[大号]]"), "杯[大号]");
    EXPECT_EQ(goodsName("123[]"), "");
    EXPECT_EQ(goodsName("无括号"), "无括号");
    EXPECT_EQ(goodsName("]x["), "]x[");
}

// Shops appear in first-seen order, each with its count and the goods of its first order. Here 甲店
// has two orders and is named with 毛巾.
TEST(NewOrderNoticeText, CountsPerShopWithTheFirstGoods) {
    EXPECT_EQ(newOrderNoticeText({}), "");
    const std::vector<OrderRecord> orders{order("甲店", "1", "11[毛巾]"),
                                          order("乙店", "2", "22[牙刷]"),
                                          order("甲店", "3", "33[拖鞋]")};
    EXPECT_EQ(newOrderNoticeText(refsOf(orders)), "甲店 2单：毛巾\n乙店 1单：牙刷");
}

// Shop n has n orders. The first five shops are listed; shops 6 and 7 are summed as 2 shops with
// 6+7=13 orders.
TEST(NewOrderNoticeText, CountsTheShopsBeyondFive) {
    std::vector<OrderRecord> orders;
    for (int shop = 1; shop <= 7; ++shop) {
        for (int i = 0; i < shop; ++i) {
            orders.push_back(order("店" + std::to_string(shop), std::to_string(shop * 10 + i)));
        }
    }
    EXPECT_EQ(newOrderNoticeText(refsOf(orders)),
              "店1 1单：货\n店2 2单：货\n店3 3单：货\n店4 4单：货\n店5 5单：货\n另有2家店铺共13单");
}

// Each call replaces the window's marks with the given numbers. A notice goes out only when the
// flag is on and there is something new.
TEST(AnnounceNewOrdersTest, MarksTheNewOrdersAndNotifiesUnlessSwitchedOff) {
    MemoryWindowState window;
    RecordingNotifier notifier;
    announceNewOrders(window, notifier, true, {"2"}, "甲店 1单：牙刷");
    EXPECT_EQ(window.newOrderNumbers(), (std::unordered_set<std::string>{"2"}));
    EXPECT_EQ(notifier.notices(),
              (std::vector<RecordingNotifier::Notice>{{"新增待成团订单", "甲店 1单：牙刷"}}));

    // Nothing new: the marks go, no notice.
    announceNewOrders(window, notifier, true, {}, "");
    EXPECT_TRUE(window.newOrderNumbers().empty());
    EXPECT_EQ(notifier.notices().size(), 1u);

    announceNewOrders(window, notifier, false, {"1", "2", "3"}, "甲店 2单：毛巾\n乙店 1单：拖鞋");
    EXPECT_EQ(window.newOrderNumbers().size(), 3u);  // still marked in the list
    EXPECT_EQ(notifier.notices().size(), 1u);
}

}  // namespace
}  // namespace veltrane
