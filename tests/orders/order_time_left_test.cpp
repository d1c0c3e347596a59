// The 剩余时间 column between reloads: recounted from the orders' times at the clock's time
// under the settings' limits, in place, left alone while a reload runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/profile_file.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "orders/order_time_left.h"

namespace veltrane {
namespace {

constexpr std::int64_t kNow = 1717992000;  // 2024-06-10 12:00:00 China time

class OrderTimeLeftTest : public ::testing::Test {
  protected:
    OrderTimeLeftTest() {
        root_ = std::filesystem::temp_directory_path() /
                ("veltrane-time-left-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        context.setPaths(prepareDataDirectory(root_.string()).paths);
        fakes.clock.setUnixTime(kNow);
    }
    ~OrderTimeLeftTest() override { std::filesystem::remove_all(root_); }

    // Each row's text, " red" for a warning, " grey" for an expired order.
    std::vector<std::string> shownTimeLeft() const {
        std::vector<std::string> texts;
        for (const OrderRow& row : window.orderRows()) {
            texts.push_back(row.timeLeft + (row.warn ? " red" : "") + (row.expired ? " grey" : ""));
        }
        return texts;
    }

    std::filesystem::path root_;
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context{window, fakes.services()};
};

// Four orders: 2024-06-09 17:12 (5时12分 left at kNow under 24 hours), 13:30 (1时30分), 11:00
// (expired) and one whose time could not be read.
std::vector<OrderRow> placedOrders() {
    std::vector<OrderRow> rows(4);
    rows[0].placedAt = 1717924320;
    rows[1].placedAt = 1717911000;
    rows[2].placedAt = 1717902000;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].number = std::to_string(i + 1);
    }
    return rows;
}

TEST_F(OrderTimeLeftTest, RecountsTheRowsOnScreenAtTheClocksTime) {
    std::vector<OrderRow> rows = placedOrders();
    rows[1].checked = true;
    rows[3].time = "2024年6月10日11时";  // the shown text is never read back
    window.setOrderRows(rows);

    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(),
              (std::vector<std::string>{"5时12分", "1时30分 red", "已超时 grey", ""}));
    EXPECT_EQ(window.orderRows()[0].secondsLeft, 5 * 3600 + 12 * 60);
    EXPECT_FALSE(window.orderRows()[3].secondsLeft.has_value());
    EXPECT_TRUE(window.orderRows()[1].checked);  // the rest of the row stays

    fakes.clock.setUnixTime(kNow + 3 * 3600 + 12 * 60);
    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(),
              (std::vector<std::string>{"2时0分", "已超时 grey", "已超时 grey", ""}));

    writeProfileValue(context.settingsPath(), "综合配置", "成团时限", "48");
    writeProfileValue(context.settingsPath(), "综合配置", "提醒时限", "30");
    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(),
              (std::vector<std::string>{"26时0分 red", "22时18分 red", "19时48分 red", ""}));
}

TEST_F(OrderTimeLeftTest, TheCountKeepsTheCurrentRowAndTheCheckMarks) {
    window.setOrderRows(placedOrders());
    window.setCurrentOrderRow(2);
    window.setOrderChecked(1, true);
    window.setOrderChecked(3, true);
    fakes.clock.setUnixTime(kNow + 60);
    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(window.orderRows()[0].timeLeft, "5时11分");
    EXPECT_EQ(window.currentOrderRow(), 2);
    ASSERT_EQ(window.checkedOrderRows().size(), 2u);
    EXPECT_EQ(window.checkedOrderRows()[0].number, "2");
    EXPECT_EQ(window.checkedOrderRows()[1].number, "4");
}

TEST_F(OrderTimeLeftTest, LeavesTheRowsToARunningReload) {
    window.setOrderRows(placedOrders());
    {
        std::lock_guard reload(context.locks.orderListReload);
        EXPECT_FALSE(refreshOrderTimeLeft(context));
    }
    EXPECT_EQ(window.orderRows()[0].timeLeft, "");
    EXPECT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(window.orderRows()[0].timeLeft, "5时12分");
}

}  // namespace
}  // namespace veltrane
