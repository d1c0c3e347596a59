// The 剩余时间 column between reloads: recounted from the rows' time texts at the clock's time
// under the settings' limits, left alone while a reload runs.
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

    std::vector<std::string> shownTimeLeft() const {
        std::vector<std::string> texts;
        for (const OrderRow& row : window.orderRows()) {
            texts.push_back(row.timeLeft + (row.warn ? "!" : ""));
        }
        return texts;
    }

    std::filesystem::path root_;
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context{window, fakes.services()};
};

TEST_F(OrderTimeLeftTest, RecountsTheRowsOnScreenAtTheClocksTime) {
    std::vector<OrderRow> rows(4);
    rows[0].time = "2024年6月9日17时12分";  // 5时12分 left under 24 hours
    rows[1].time = "2024年6月9日13时30分";  // 1时30分
    rows[2].time = "2024年6月9日11时";      // expired
    rows[3].time = "";
    rows[1].checked = true;
    window.setOrderRows(rows);

    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(), (std::vector<std::string>{"5时12分", "1时30分!", "已超时!", ""}));
    EXPECT_EQ(window.orderRows()[0].secondsLeft, 5 * 3600 + 12 * 60);
    EXPECT_FALSE(window.orderRows()[3].secondsLeft.has_value());
    EXPECT_TRUE(window.orderRows()[1].checked);  // the rest of the row stays

    fakes.clock.setUnixTime(kNow + 3 * 3600 + 12 * 60);
    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(), (std::vector<std::string>{"2时0分", "已超时!", "已超时!", ""}));

    writeProfileValue(context.settingsPath(), "综合配置", "成团时限", "48");
    writeProfileValue(context.settingsPath(), "综合配置", "提醒时限", "30");
    ASSERT_TRUE(refreshOrderTimeLeft(context));
    EXPECT_EQ(shownTimeLeft(),
              (std::vector<std::string>{"26时0分!", "22时18分!", "19时48分!", ""}));
}

TEST_F(OrderTimeLeftTest, LeavesTheRowsToARunningReload) {
    std::vector<OrderRow> rows(1);
    rows[0].time = "2024年6月9日17时12分";
    window.setOrderRows(rows);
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
