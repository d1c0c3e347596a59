// An update, online checks, list reloads, countdown ticks and interval changes at once (run it
// under ThreadSanitizer as well: scripts/test --tsan). Afterwards every list is whole, every
// counter matches the store and nothing ran twice at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "config/profile_file.h"
#include "config/settings.h"
#include "config/shop_registry.h"
#include "net/online_check.h"
#include "orders/countdown.h"
#include "orders/order_list.h"
#include "orders/order_update.h"
#include "tests/orders/monitor_fixture.h"

namespace veltrane {
namespace {

using MonitorConcurrencyTest = MonitorFixture;

TEST_F(MonitorConcurrencyTest, UpdatesChecksReloadsAndIntervalChangesAtOnce) {
    const std::vector<std::string> shops = {"甲店", "乙店", "丙店", "丁店"};
    std::vector<sim::SimShopSpec> specs;
    for (std::size_t i = 0; i < shops.size(); ++i) {
        specs.push_back(shopSpec(shops[i], 10 + 7 * static_cast<int>(i)));
    }
    startSim(specs);
    for (const std::string& shop : shops) {
        registerShop(shop);
    }
    window().setText(TextControl::kUpdateFeature, "北京");
    std::atomic<int> updatesRun{0};
    std::atomic<int> checksRun{0};

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
            updatesRun += runOrderUpdate(context()) ? 1 : 0;
            startOrderUpdate(context());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
            checksRun += checkShopsOnline(context()) ? 1 : 0;
            startOnlineCheck(context());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 6; ++i) {
            reloadOrderList(context());
            showAllOrdersOnce(context());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            window().setText(TextControl::kUpdateInterval, std::to_string(5 + i % 3));
            checkUpdateInterval(context());
            onCountdownTick(context());
            reloadShopList(context());
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    context().workers.joinAll();
    EXPECT_GT(updatesRun.load(), 0);
    EXPECT_GT(checksRun.load(), 0);

    // Lists whole: rows numbered 1..n, the label agrees with the list and the store.
    const std::vector<OrderRow> rows = window().orderRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].number, std::to_string(i + 1));
    }
    const std::vector<OrderRecord> stored = storedOrders();
    const int total = static_cast<int>(stored.size());
    EXPECT_EQ(context().orderTotal.load(), total);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation),
              "待团订单[" + std::to_string(rows.size()) + "/" + std::to_string(total) + "]");
    const std::vector<ShopRow> shopRows = window().shopRows();
    ASSERT_EQ(shopRows.size(), shops.size());
    for (std::size_t i = 0; i < shopRows.size(); ++i) {
        EXPECT_EQ(shopRows[i].number, std::to_string(i + 1));
        EXPECT_EQ(shopRows[i].name, shops[i]);
    }
    EXPECT_EQ(window().text(TextControl::kShopNavigation), "店铺登录[4/4]");

    // No counter lost: each shop's 等待成团 is its number of stored orders.
    std::map<std::string, int> perShop;
    for (const OrderRecord& record : stored) {
        ++perShop[record.shopName];
    }
    for (const std::string& shop : shops) {
        EXPECT_EQ(registryValue(shop, "等待成团"), std::to_string(perShop[shop])) << shop;
    }
    EXPECT_EQ(total, 10 + 17 + 24 + 31);

    // Everything idle again.
    EXPECT_TRUE(window().isEnabled(Button::kUpdateOrders));
    EXPECT_TRUE(window().isEnabled(Button::kCheckOnline));
    EXPECT_FALSE(context().locks.updateRunning.load());
    EXPECT_FALSE(context().locks.onlineCheckRunning.load());
}

}  // namespace
}  // namespace veltrane

namespace veltrane {
namespace {

using ParallelShopsTest = MonitorFixture;
using sim::SimEndpoint;
using namespace std::chrono_literals;

// Shops fetched on six workers leave the same store file as one shop after the other, and the
// online check gives the same registry; the answers arrive in another order each time.
TEST_F(ParallelShopsTest, SixWorkersLeaveTheFilesOneWorkerLeaves) {
    const std::vector<std::string> shops = {"甲店", "乙店", "丙店", "丁店", "戊店", "己店", "庚店"};
    std::vector<sim::SimShopSpec> specs;
    for (std::size_t i = 0; i < shops.size(); ++i) {
        specs.push_back(shopSpec(shops[i], 3 + 11 * static_cast<int>(i % 4)));
    }
    startSim(specs);
    for (const std::string& shop : shops) {
        registerShop(shop);
    }
    // Uneven answer times, so that shops finish out of list order.
    sim().setFault(SimEndpoint::OrderList, {.delayMs = 15, .times = 3});
    std::string files[2];
    for (const char* workers : {"1", "6"}) {
        writeProfileValue(paths().settingsPath, "综合配置", "同时更新店铺数", workers);
        UpdateReport report;
        ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
        EXPECT_TRUE(report.ok());
        // The last progress text stays until the next countdown tick.
        EXPECT_EQ(window().text(TextControl::kCountdown), "正在更新: 7/7 店铺, 120 单");
        CheckReport check;
        ASSERT_TRUE(checkShopsOnline(context(), {}, &check));
        EXPECT_TRUE(check.ok());
        files[workers[0] == '6'] = fileBytes(paths().orderStorePath);
        sim().setFault(SimEndpoint::OrderList, {.delayMs = 15, .times = 5});
    }
    EXPECT_EQ(storedOrders().size(), 120u);  // 3, 14, 25, 36, 3, 14, 25
    EXPECT_TRUE(files[0] == files[1]);
}

// Polls until done() holds or the deadline passes; gives done()'s last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST_F(ParallelShopsTest, StopEndsEveryWorkerSoonAndKeepsTheStore) {
    std::vector<sim::SimShopSpec> specs;
    for (int i = 0; i < 8; ++i) {
        specs.push_back(shopSpec("店" + std::to_string(i), 2));
    }
    startSim(specs);
    for (int i = 0; i < 8; ++i) {
        registerShop("店" + std::to_string(i));
    }
    writeProfileValue(paths().settingsPath, "综合配置", "同时更新店铺数", "4");
    const std::string store = fileBytes(paths().orderStorePath);
    // No answer comes while the test runs: only the stop can end the requests.
    sim().setFault(SimEndpoint::OrderList, {.delayMs = 600000});
    std::stop_source stop;
    std::atomic<bool> returned{false};
    std::thread update([&] {
        runOrderUpdate(context(), stop.get_token());
        returned = true;
    });
    // Every worker has its first request in flight.
    const bool allWaiting =
        waitUntil([&] { return sim().visits(SimEndpoint::OrderList) >= 4; }, 30s);
    stop.request_stop();
    // The update returns only once its workers are joined. The bound guards against a hang, it
    // measures nothing: on a miss the back office is stopped so that the test can end.
    const bool ended = waitUntil([&] { return returned.load(); }, 20s);
    if (!ended) {
        sim().stop();
    }
    update.join();
    EXPECT_TRUE(allWaiting);
    EXPECT_TRUE(ended) << "a worker did not end within 20 s of the stop";
    // No shop was started after the stop, and nothing was written.
    EXPECT_EQ(sim().visits(SimEndpoint::OrderList), 4);
    EXPECT_TRUE(fileBytes(paths().orderStorePath) == store);
    sim().clearFaults();
}

// A shop whose work throws (here: the progress observer, on the worker of the second shop)
// fails alone: it is named, keeps its stored orders, and the other shops are updated.
TEST_F(ParallelShopsTest, AShopWhoseWorkThrowsFailsAloneAndKeepsItsOrders) {
    startSim({shopSpec("甲店", 3), shopSpec("乙店", 4)});
    registerShop("甲店");
    registerShop("乙店");
    writeProfileValue(paths().settingsPath, "综合配置", "同时更新店铺数", "2");
    writeStore({makeRecord("乙店", "旧商品", "北京")});
    const std::string kept = storedOrders().at(0).orderSn;
    // The shop that finishes second throws, on whichever worker that is.
    std::atomic<int> calls{0};
    std::atomic<bool> thrown{false};
    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report, [&](const UpdateProgress&) {
        if (++calls == 2) {
            thrown = true;
            throw std::runtime_error("observer failed");
        }
    }));
    ASSERT_TRUE(thrown.load());
    ASSERT_EQ(report.failedShops.size(), 1u);
    const ShopFailure& failure = report.failedShops[0];
    EXPECT_EQ(failure.detail, "处理店铺时出错: observer failed");
    // The failed shop's orders are what the store held for it before.
    std::map<std::string, int> perShop;
    for (const OrderRecord& record : storedOrders()) {
        ++perShop[record.shopName];
        if (record.shopName == failure.shopName) {
            EXPECT_EQ(record.orderSn, kept);
        }
    }
    const bool firstFailed = failure.shopName == "甲店";
    EXPECT_EQ(perShop["甲店"], firstFailed ? 0 : 3);
    EXPECT_EQ(perShop["乙店"], firstFailed ? 4 : 1);
}

}  // namespace
}  // namespace veltrane
