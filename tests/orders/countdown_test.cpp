// The update countdown: ticks, the start of an update, the restart after it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "config/update_interval.h"
#include "orders/countdown.h"
#include "orders/order_update.h"
#include "orders/update_report.h"
#include "tests/orders/monitor_fixture.h"

namespace veltrane {
namespace {

using CountdownTest = MonitorFixture;

TEST_F(CountdownTest, FiveMinutesTickFrom300DownAndTheTickShowing1StartsTheUpdate) {
    window().setText(TextControl::kUpdateInterval, "5");
    restartCountdown(context());
    ASSERT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);

    for (int shown = 300; shown > 1; --shown) {
        ASSERT_FALSE(onCountdownTick(context()));
        ASSERT_EQ(window().text(TextControl::kCountdown), countdownText(shown));
    }
    EXPECT_EQ(countdownText(300), "距离自动更新订单倒计时: 300 秒");

    EXPECT_TRUE(onCountdownTick(context()));
    EXPECT_EQ(window().text(TextControl::kCountdown), "距离自动更新订单倒计时: 1 秒");
    context().workers.joinAll();
    // The run has restarted the count at the full interval.
    EXPECT_EQ(context().countdownSeconds.load(), 300);
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
}

TEST_F(CountdownTest, AfterAFailedUpdateTheLineSaysHowManyShopsFailedAndWhenItTriesAgain) {
    const struct {
        const char* what;
        UpdateReport report;
        std::string line;
    } cases[] = {
        {"nothing failed", {}, "距离自动更新订单倒计时: 120 秒"},
        {"two shops",
         {{{"甲店", ShopFailureKind::kNetwork, ""}, {"乙店", ShopFailureKind::kLogin, ""}},
          false,
          {},
          {}},
         "上次更新 2 个店铺失败, 120 秒后重试"},
        {"the store", {{}, true, {}, {}}, "上次更新失败, 120 秒后重试"},
        {"the journal",
         {{}, false, "订单历史被占用: database is locked", {}},
         "上次更新订单历史出错, 120 秒后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window().setText(TextControl::kUpdateProblems, updateFailureSummary(c.report));
        context().countdownSeconds.store(120);
        onCountdownTick(context());
        EXPECT_EQ(window().text(TextControl::kCountdown), c.line);
    }
    const UpdateReport both{{{"甲店", ShopFailureKind::kServer, ""}}, true, {}, {}};
    EXPECT_EQ(updateFailureSummary(both), "上次更新 1 个店铺失败: 甲店(服务器), 数据写入失败");
    const UpdateReport shopAndJournal{{{"甲店", ShopFailureKind::kServer, ""}},
                                      false,
                                      "订单历史无法打开或写入: disk I/O error",
                                      {}};
    EXPECT_EQ(updateFailureSummary(shopAndJournal),
              "上次更新 1 个店铺失败: 甲店(服务器), 订单历史无法打开或写入: disk I/O error");
}

TEST_F(CountdownTest, IntervalZeroStartsAnUpdateOnEveryFirstTick) {
    for (const char* interval : {"0", "abc"}) {
        window().setText(TextControl::kUpdateInterval, interval);
        restartCountdown(context());
        EXPECT_EQ(context().countdownSeconds.load(), 0);
        EXPECT_TRUE(onCountdownTick(context()));
        EXPECT_EQ(window().text(TextControl::kCountdown), "距离自动更新订单倒计时: 0 秒");
        context().workers.joinAll();
        EXPECT_EQ(context().countdownSeconds.load(), 0);  // and the next tick starts another
    }
}

TEST_F(CountdownTest, AClickStartsARunWithoutTouchingTheCountWhichRestartsAfterIt) {
    startSim({shopSpec("甲店", 1)});
    registerShop("甲店");
    sim::SimFault slow;
    slow.delayMs = 200;
    sim().setFault(sim::SimEndpoint::OrderList, slow);
    restartCountdown(context());
    context().countdownSeconds.store(120);

    ASSERT_TRUE(startOrderUpdate(context()));
    // While the run is under way: the count stands still and the ticks are stopped.
    while (sim().visits(sim::SimEndpoint::OrderList) == 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(context().countdownSeconds.load(), 120);
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), 0);
    EXPECT_FALSE(window().isEnabled(Button::kUpdateOrders));
    context().workers.joinAll();

    EXPECT_EQ(context().countdownSeconds.load(), 300);
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
}

TEST_F(CountdownTest, TheTickThatStartsARunStopsTheTicksBeforeAnotherCanStartASecond) {
    startSim({shopSpec("甲店", 1)});
    registerShop("甲店");
    sim::SimFault slow;
    slow.delayMs = 300;
    sim().setFault(sim::SimEndpoint::OrderList, slow);
    window().setText(TextControl::kUpdateInterval, "5");
    restartCountdown(context());
    context().countdownSeconds.store(1);

    ASSERT_TRUE(onCountdownTick(context()));
    // Stopped by the tick itself, before the run's thread has done anything.
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), 0);
    // A tick already queued behind it finds the count run out but starts nothing.
    EXPECT_FALSE(onCountdownTick(context()));
    context().workers.joinAll();

    EXPECT_EQ(sim().visits(sim::SimEndpoint::OrderList), 1);
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
    EXPECT_EQ(context().countdownSeconds.load(), 300);
}

}  // namespace
}  // namespace veltrane
