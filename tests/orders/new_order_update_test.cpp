// What an order update tells about new orders and time left: the notification through the
// notifier, the marks of the new rows until the next update, orders carried over from a shop
// that failed, and the 剩余时间 column against the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "orders/new_orders.h"
#include "orders/order_list.h"
#include "orders/order_update.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using sim::SimEndpoint;

const std::int64_t kSimBaseTime = sim::SimConfig{}.baseTime;

class NewOrderUpdateTest : public MonitorFixture {
  protected:
    void SetUp() override {
        startSim({shopSpec("甲店", 3), shopSpec("乙店", 2)});
        registerShop("甲店");
        registerShop("乙店");
    }

    std::vector<std::string> notices() {
        std::vector<std::string> texts;
        for (const RecordingNotifier::Notice& notice : fakes().notifier.notices()) {
            EXPECT_EQ(notice.title, "新增待成团订单");
            texts.push_back(notice.text);
        }
        return texts;
    }

    // The goods name of the shop's order at a list position, as the notice shows it (GBK).
    std::string goodsOf(const std::string& shop, std::size_t position) {
        return utf8ToGbk(sim().shop(gbkToUtf8(shop))->orders[position].goodsName);
    }

    // The shown rows marked new, by their 团号.
    std::vector<std::string> markedGroups() {
        std::vector<std::string> groups;
        for (const OrderRow& row : window().orderRows()) {
            if (row.isNew) {
                groups.push_back(row.groupId);
            }
        }
        return groups;
    }

    std::size_t newCount() { return window().newOrderNumbers().size(); }

    std::string groupOf(const std::string& shop, std::size_t position) {
        return sim().shop(gbkToUtf8(shop))->orders[position].groupOrderId;
    }
};

TEST_F(NewOrderUpdateTest, NewOrdersAreNamedAndMarkedUntilTheNextUpdate) {
    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(newCount(), 5u);  // the store was empty
    EXPECT_EQ(notices(), (std::vector<std::string>{"甲店 3单：" + goodsOf("甲店", 0) +
                                                   "\n乙店 2单：" + goodsOf("乙店", 0)}));
    EXPECT_EQ(markedGroups().size(), 5u);

    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(newCount(), 0u);
    EXPECT_EQ(notices().size(), 1u);
    EXPECT_TRUE(markedGroups().empty());

    // One order fills its group and another arrives: the count stays, the order is named.
    const std::string filled = sim().shop(gbkToUtf8("乙店"))->orders[0].orderSn;
    ASSERT_TRUE(sim().removeOrder(filled));
    sim().addOrders(gbkToUtf8("乙店"), 1);
    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(newCount(), 1u);
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1], "乙店 1单：" + goodsOf("乙店", 1));
    EXPECT_EQ(markedGroups(), (std::vector<std::string>{groupOf("乙店", 1)}));

    reloadOrderList(context());  // a reload in between keeps the mark
    EXPECT_EQ(markedGroups(), (std::vector<std::string>{groupOf("乙店", 1)}));

    // Switched off: marked, not announced.
    writeProfileValue(paths().settingsPath, "综合配置", "新单通知", "假");
    sim().addOrders(gbkToUtf8("甲店"), 2);
    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(newCount(), 2u);
    EXPECT_EQ(notices().size(), 2u);
    EXPECT_EQ(markedGroups(), (std::vector<std::string>{groupOf("甲店", 3), groupOf("甲店", 4)}));
}

TEST_F(NewOrderUpdateTest, OrdersCarriedOverFromAFailedShopAreNotNew) {
    ASSERT_TRUE(runOrderUpdate(context()));
    sim().addOrders(gbkToUtf8("甲店"), 1);
    sim().setFault(SimEndpoint::OrderList, {.status = 503});
    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    EXPECT_EQ(report.failedShops.size(), 2u);
    EXPECT_EQ(newCount(), 0u);
    EXPECT_EQ(storedOrders().size(), 5u);  // carried over
    EXPECT_TRUE(markedGroups().empty());
    EXPECT_EQ(notices().size(), 1u);  // the first update's

    sim().clearFaults();
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    EXPECT_EQ(newCount(), 1u);
    EXPECT_EQ(markedGroups(), (std::vector<std::string>{groupOf("甲店", 3)}));
}

TEST_F(NewOrderUpdateTest, EveryRowShowsItsTimeLeftAtTheClocksTime) {
    const std::int64_t now = kSimBaseTime + 21 * 3600;
    fakes().clock.setUnixTime(now);
    // Orders placed this long before the clock; a group has 24 hours, under 2 left warns, none
    // left has expired.
    const struct {
        const char* group;
        std::int64_t placedAgo;
        const char* text;
        std::int64_t secondsLeft;
        bool warn;
        bool expired;
    } cases[] = {
        {"9001", 3600, "23时0分", 82800, false, false},
        {"9002", 21 * 3600 + 1830, "2时29分", 8970, false, false},
        {"9003", 22 * 3600, "2时0分", 7200, false, false},
        {"9004", 22 * 3600 + 1, "1时59分", 7199, true, false},
        {"9005", 24 * 3600 - 60, "0时1分", 60, true, false},
        {"9006", 24 * 3600, "已超时", 0, false, true},
        {"9007", 30 * 3600, "已超时", -21600, false, true},
    };
    sim::SimOrder order = sim().shop(gbkToUtf8("甲店"))->orders[0];
    for (const auto& c : cases) {
        order.orderSn = std::string("240610-") + c.group;
        order.groupOrderId = c.group;
        order.orderTime = now - c.placedAgo;
        ASSERT_TRUE(sim().addOrder(gbkToUtf8("甲店"), order));
    }
    ASSERT_TRUE(runOrderUpdate(context()));
    const std::vector<OrderRow> rows = window().orderRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const OrderRow& r) { return r.groupId == c.group; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->timeLeft, c.text);
        EXPECT_EQ(row->secondsLeft, c.secondsLeft);
        EXPECT_EQ(row->warn, c.warn);
        EXPECT_EQ(row->expired, c.expired);
    }
}

}  // namespace
}  // namespace veltrane
