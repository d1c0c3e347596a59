#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/fake_services.h"
#include "core/memory_window_state.h"

namespace veltrane {
namespace {

TEST(MemoryWindowState, StartsAsTheForm) {
    MemoryWindowState window;
    EXPECT_EQ(window.text(TextControl::kShopNavigation), "店铺登录");
    EXPECT_EQ(window.text(TextControl::kOrderNavigation), "待团订单");
    EXPECT_EQ(window.text(TextControl::kCountdown), "距离自动更新订单倒计时:");
    EXPECT_EQ(window.text(TextControl::kUsageCounter), "当前软件已为全网用户提供: 获取数据失败!");
    EXPECT_EQ(window.text(TextControl::kUpdateInterval), "");
    EXPECT_EQ(window.timerPeriod(Timer::kOrderUpdate), 0);
    EXPECT_EQ(window.timerPeriod(Timer::kOnlineCheck), 300000);
    for (Button button : {Button::kUpdateOrders, Button::kCheckOnline, Button::kShowAllOrders,
                          Button::kCaptureShop}) {
        EXPECT_TRUE(window.isEnabled(button));
    }
    EXPECT_FALSE(window.updateNoticeChecked());
    EXPECT_EQ(window.currentPage(), Page::kShops);
    EXPECT_EQ(window.selectedShopRow(), -1);
    EXPECT_EQ(window.currentOrderRow(), -1);
}

TEST(WindowRows, ColumnIndexReachesTheNamedCell) {
    ShopRow shop;
    for (int i = 0; i < ShopRow::kColumnCount; ++i) {
        *shop.mutableColumn(i) = std::to_string(i);
    }
    EXPECT_EQ(shop, (ShopRow{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(shop.mutableColumn(7), nullptr);
    EXPECT_EQ(shop.column(-1), "");

    OrderRow order;
    for (int i = 0; i < OrderRow::kColumnCount; ++i) {
        *order.mutableColumn(i) = std::to_string(i);
    }
    EXPECT_EQ(order.shopName, "1");
    EXPECT_EQ(order.groupId, "4");
    EXPECT_EQ(order.time, "5");
    EXPECT_EQ(order.address, "11");
    EXPECT_EQ(order.timeLeft, "12");
    EXPECT_EQ(order.mutableColumn(13), nullptr);
    EXPECT_STREQ(kOrderColumns[4].title, "团号");
    EXPECT_STREQ(kOrderColumns[12].title, "剩余时间");
    EXPECT_STREQ(kShopColumns[5].title, "登录缓存");
}

std::vector<OrderRow> orderRows(int count) {
    std::vector<OrderRow> rows(count);
    for (int i = 0; i < count; ++i) {
        rows[i].number = std::to_string(i + 1);
    }
    return rows;
}

TEST(MemoryWindowState, ReplacingAListDropsSelectionAndOutOfRangeChangesNothing) {
    MemoryWindowState window;
    window.setShopRows({ShopRow{"1", "A"}, ShopRow{"2", "B"}});
    window.setSelectedShopRow(1);
    EXPECT_EQ(window.selectedShopRow(), 1);
    EXPECT_TRUE(window.setShopCell(1, 5, "登录已失效"));
    EXPECT_FALSE(window.setShopCell(2, 5, "x"));
    EXPECT_FALSE(window.setShopCell(0, 7, "x"));
    EXPECT_EQ(window.shopRow(1)->loginCache, "登录已失效");
    EXPECT_FALSE(window.shopRow(2).has_value());
    window.setShopRows({ShopRow{"1", "C"}});
    EXPECT_EQ(window.selectedShopRow(), -1);
    window.setSelectedShopRow(5);
    EXPECT_EQ(window.selectedShopRow(), -1);

    window.setOrderRows(orderRows(5));
    window.setCurrentOrderRow(3);
    EXPECT_FALSE(window.setOrderChecked(5, true));
    for (int row : {4, 0, 2}) {
        EXPECT_TRUE(window.setOrderChecked(row, true));
    }
    std::vector<std::string> checked;
    for (const OrderRow& row : window.checkedOrderRows()) {
        checked.push_back(row.number);
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"1", "3", "5"}));
    window.setAllOrdersChecked(false);
    EXPECT_TRUE(window.checkedOrderRows().empty());
    EXPECT_EQ(window.currentOrderRow(), 3);
    window.setOrderRows(orderRows(2));
    EXPECT_EQ(window.currentOrderRow(), -1);

    window.setGoodsItems({"B", "A"});
    window.setCurrentGoodsIndex(1);
    EXPECT_EQ(window.currentGoodsIndex(), 1);
    window.setGoodsItems({});
    EXPECT_EQ(window.currentGoodsIndex(), -1);
}

TEST(MemoryWindowState, RowsChangedInPlaceKeepTheCurrentRowAndTheMarks) {
    MemoryWindowState window;
    window.setOrderRows(orderRows(3));
    window.setCurrentOrderRow(2);
    window.setOrderChecked(1, true);
    EXPECT_FALSE(window.updateOrderRows([](OrderRow&) { return false; }));
    EXPECT_TRUE(window.updateOrderRows([](OrderRow& row) {
        row.timeLeft = "1时0分";
        return row.number == "2";
    }));
    EXPECT_EQ(window.orderRow(0)->timeLeft, "1时0分");
    EXPECT_EQ(window.currentOrderRow(), 2);
    EXPECT_TRUE(window.orderRow(1)->checked);

    // Column widths: one per column of the order list, or none.
    window.setOrderColumnWidths(std::vector<int>(13, 60));
    EXPECT_EQ(window.orderColumnWidths().size(), 13u);
    window.setOrderColumnWidths(std::vector<int>(12, 60));
    EXPECT_TRUE(window.orderColumnWidths().empty());
}

// Readers running beside whole-list replacements see one list or the other, never a mix.
TEST(MemoryWindowState, ReadersSeeWholeLists) {
    MemoryWindowState window;
    std::vector<OrderRow> small = orderRows(10);
    std::vector<OrderRow> large = orderRows(1000);
    for (OrderRow& row : large) {
        row.shopName = "L";
    }
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            window.setOrderRows(i % 2 == 0 ? small : large);
        }
    });
    for (int i = 0; i < 200; ++i) {
        std::vector<OrderRow> rows = window.orderRows();
        ASSERT_TRUE(rows.empty() || rows.size() == 10 || rows.size() == 1000);
        if (rows.size() == 1000) {
            ASSERT_EQ(rows.front().shopName, "L");
            ASSERT_EQ(rows.back().shopName, "L");
        }
    }
    writer.join();
}

TEST(RecordingMessageBox, AnswersFromTheQueueThenTimesOut) {
    RecordingMessageBox box;
    box.queueAnswer(kResultYes);
    EXPECT_EQ(box.showTimedMessage({"是否删除选中店铺？", "警告", kStyleYesNoWarning}), 5);
    EXPECT_EQ(box.showTimedMessage({"是否删除所有店铺？", "警告", kStyleYesNoWarning}),
              kResultTimedOut);
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(box.shown()[0].title, "警告");
    EXPECT_EQ(TimedMessage{"x"}.title, "友情提醒");
    EXPECT_EQ(TimedMessage{"x"}.timeoutMs, 5000);
}

}  // namespace
}  // namespace veltrane
