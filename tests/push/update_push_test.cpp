// Updates pushing what they found to the simulated robots: veltrane-tool update as a user runs
// it (each run a new process's worth of state, so only the order journal carries what went
// where) and the window's updates through their follow-up.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_file.h"
#include "orders/order_update.h"
#include "push/push_after_update.h"
#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "tests/core/eventually.h"
#include "tests/journal/raw_sqlite.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"
#include "tool_run.h"

namespace veltrane {
namespace {

using testing::RawSqlite;
using testing::ToolRun;

constexpr const char* kShop = "甲店";

class UpdatePushTest : public MonitorFixture {
  protected:
    // The simulator with one shop of no orders and its three robots, all in the folder.
    void startWithRobots() {
        startSim({shopSpec(kShop, 0, 123456)});
        registerShop(kShop);
        for (const sim::SimRobotSpec& robot : sim().robots()) {
            addFolderRobot(robot.name, sim().robotAddress(robot.name),
                           std::string(sim::robotKindName(robot.kind)), robot.secret);
        }
    }

    void addFolderRobot(const std::string& utf8Name, const std::string& address,
                        const std::string& kind, const std::string& secret) {
        const RobotAddition added =
            addRobot(pushPathsIn(paths().dataDirectory), utf8ToGbk(utf8Name), address,
                     robotKindFromName(kind), secret);
        ASSERT_TRUE(added.robot) << gbkToUtf8(added.problem);
    }

    // An order of the shop placed `hoursAgo` hours ago, told apart by its goods name (UTF-8).
    void addOrder(const std::string& goods, int hoursAgo) {
        sim::SimOrder order;
        order.orderSn = "240610-" + std::to_string(100000 + ++orders_);
        order.groupOrderId = std::to_string(900000 + orders_);
        order.goodsId = 7000 + orders_;
        order.goodsName = goods;
        order.spec = "standard";
        order.orderTime = static_cast<std::int64_t>(std::time(nullptr)) - hoursAgo * 3600;
        order.receiveName = "buyer";
        ASSERT_TRUE(sim().addOrder(gbkToUtf8(kShop), order));
    }

    ToolRun update() {
        ToolRun run = testing::runToolCommand({"update", paths().dataDirectory});
        printed += run.out + run.err;
        return run;
    }

    // How many messages robot `name` took that hold `text`.
    int messagesWith(const std::string& name, const std::string& text) {
        int count = 0;
        for (const sim::SimRobotMessage& message : sim().robotMessages()) {
            count += message.robot == name && message.text.find(text) != std::string::npos;
        }
        return count;
    }

    // The same at each of the three default robots.
    std::vector<int> atEveryRobot(const std::string& text) {
        return {messagesWith("wecom", text), messagesWith("dingtalk", text),
                messagesWith("feishu", text)};
    }

    std::vector<std::string> secrets() {
        std::vector<std::string> all;
        for (const sim::SimRobotSpec& robot : sim().robots()) {
            all.push_back(robot.credential);
            if (!robot.secret.empty()) {
                all.push_back(robot.secret);
            }
        }
        return all;
    }

    std::string printed;
    int orders_ = 0;
};

using Counts = std::vector<int>;

TEST_F(UpdatePushTest, NewAndRunningOutOrdersReachEachRobotOnceAcrossUpdates) {
    startWithRobots();
    addOrder("goods-old", 30);     // its group ran out: new, never running out
    addOrder("goods-urgent", 23);  // an hour left, under 提醒时限 (2 hours)
    ASSERT_EQ(update().exitCode, 0) << printed;
    EXPECT_EQ(atEveryRobot("goods-old"), (Counts{1, 1, 1}));
    // Once as new, once as running out.
    EXPECT_EQ(atEveryRobot("goods-urgent"), (Counts{2, 2, 2}));

    addOrder("goods-later", 1);
    const ToolRun second = update();
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "orders=3 shown=3 hidden=0 new=1\n");
    EXPECT_EQ(atEveryRobot("goods-later"), (Counts{1, 1, 1}));
    EXPECT_EQ(atEveryRobot("goods-urgent"), (Counts{2, 2, 2}));

    // Nothing new, the urgent order still running out: nothing goes again.
    const std::size_t taken = sim().robotMessages().size();
    EXPECT_EQ(update().exitCode, 0) << printed;
    EXPECT_EQ(sim().robotMessages().size(), taken);
}

TEST_F(UpdatePushTest, OrdersCarriedOverFromAFailedShopAreNeverPushedAsNew) {
    startWithRobots();
    addOrder("goods-kept", 30);
    // The store already holds the shop's order; the shop's listing then fails.
    const sim::SimOrder order = sim().shop(gbkToUtf8(kShop))->orders[0];
    OrderRecord record;
    record.shopName = kShop;
    record.orderSn = order.orderSn;
    record.goods = std::to_string(order.goodsId) + "[goods-kept]";
    record.groupId = order.groupOrderId;
    record.time = std::to_string(order.orderTime);
    writeStore({record});
    sim().setFault(sim::SimEndpoint::OrderList, {.substitute = sim::SimSubstitute::Busy});
    EXPECT_EQ(update().exitCode, 1);
    sim().clearFaults();
    ASSERT_EQ(update().exitCode, 0) << printed;
    EXPECT_EQ(atEveryRobot("goods-kept"), (Counts{0, 0, 0}));
}

TEST_F(UpdatePushTest, AnExpiredLoginGoesOnceUntilTheShopIsValidAgain) {
    startWithRobots();
    const std::string expired = gbkToUtf8(kShop) + gbkToUtf8("：登录已失效");
    sim().expireSessions(gbkToUtf8(kShop));
    EXPECT_EQ(update().exitCode, 1);
    EXPECT_EQ(update().exitCode, 1);
    EXPECT_EQ(atEveryRobot(expired), (Counts{1, 1, 1}));

    registerShop(kShop);  // logged in again: valid at the next update
    ASSERT_EQ(update().exitCode, 0) << printed;
    sim().expireSessions(gbkToUtf8(kShop));
    EXPECT_EQ(update().exitCode, 1);
    EXPECT_EQ(atEveryRobot(expired), (Counts{2, 2, 2}));
}

TEST_F(UpdatePushTest, ARefusedRobotFailsTheToolWhileTheStoreIsWrittenAndNoSecretShows) {
    startWithRobots();
    const sim::SimRobotSpec dingtalk = sim().robots()[1];
    ASSERT_EQ(dingtalk.name, "dingtalk");
    addFolderRobot("wrong-secret", sim().robotAddress("dingtalk"), "dingtalk",
                   "SECwrongwrongwrongwrongwrong1234");
    addOrder("goods-one", 30);

    const ToolRun run = update();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "orders=1 shown=1 hidden=0 new=1\n");
    EXPECT_EQ(run.err,
              gbkToUtf8("failed: wrong-secret (签名不对: 请检查密钥 (310000 sign not match))\n"));
    EXPECT_EQ(storedOrders().size(), 1u);
    EXPECT_EQ(atEveryRobot("goods-one"), (Counts{1, 1, 1}));
    for (const std::string& secret : secrets()) {
        EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(printed.find("SECwrongwrongwrongwrongwrong1234"), std::string::npos);
    EXPECT_EQ(printed.find('<'), std::string::npos);
}

TEST_F(UpdatePushTest, AStopAfterTheStoreIsWrittenStillOwesAndQueuesTheUpdatesPushes) {
    startWithRobots();
    ASSERT_EQ(update().exitCode, 0) << printed;  // the journal is there
    addOrder("goods-stopped", 30);
    RobotPushFollowUp push(context(), {true, std::nullopt, {}});
    std::stop_source stop;
    std::optional<UpdateResult> result;
    {
        // The journal held by another writer: the update waits for it with its store written.
        RawSqlite other(orderJournalPath(paths()));
        other.exec("BEGIN IMMEDIATE;");
        std::thread updating([&] {
            result = runOrderUpdate(context(), UpdateRun{stop.get_token(), {}, &push});
        });
        EXPECT_TRUE(testing::eventually([&] { return storedOrders().size() == 1; }));
        stop.request_stop();  // a SIGTERM to the watcher
        other.exec("ROLLBACK;");
        updating.join();
    }
    ASSERT_TRUE(result && result->decided);
    EXPECT_FALSE(result->report.journalProblem);
    EXPECT_EQ(result->newNumbers.size(), 1u);
    // The stop ended the sending, not the queueing: the next run sends what waits, once.
    EXPECT_EQ(testing::runToolCommand({"push", paths().dataDirectory}).exitCode, 0);
    EXPECT_EQ(atEveryRobot("goods-stopped"), (Counts{1, 1, 1}));
}

// Names the robots, so that the journal owes them the update's pushes, then queues nothing:
// a process killed right after its journal's commit.
class KilledBeforeQueueing final : public UpdateFollowUp {
  public:
    explicit KilledBeforeQueueing(AppContext& context) : push_(context, {}) {}
    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override {
        return push_.pushRecipients(settings);
    }
    void followUpdate(const UpdateResult&, std::stop_token) override {}

  private:
    RobotPushFollowUp push_;
};

TEST_F(UpdatePushTest, WhatTheJournalOwesAndNoQueueHoldsGoesWithTheNextRun) {
    startWithRobots();
    addOrder("goods-owed", 30);
    KilledBeforeQueueing killed(context());
    ASSERT_TRUE(runOrderUpdate(context(), UpdateRun{{}, {}, &killed}));
    EXPECT_EQ(atEveryRobot("goods-owed"), (Counts{0, 0, 0}));

    EXPECT_EQ(testing::runToolCommand({"push", paths().dataDirectory}).exitCode, 0);
    EXPECT_EQ(atEveryRobot("goods-owed"), (Counts{1, 1, 1}));
    ASSERT_EQ(update().exitCode, 0) << printed;
    EXPECT_EQ(atEveryRobot("goods-owed"), (Counts{1, 1, 1}));
}

TEST_F(UpdatePushTest, TheWindowsUpdatePushesAndShowsARefusedRobotWithTheUpdatesProblems) {
    startWithRobots();
    addFolderRobot("wrong-secret", sim().robotAddress("dingtalk"), "dingtalk",
                   "SECwrongwrongwrongwrongwrong1234");
    addOrder("goods-window", 30);
    RobotPushFollowUp push(context(), {false, std::nullopt, [this](const PushRunReport& run) {
                                           showPushProblem(window(), run);
                                       }});
    ASSERT_TRUE(startOrderUpdate(context(), &push));
    context().workers.joinAll();  // the update's worker, then the delivery's it started
    EXPECT_EQ(gbkToUtf8(window().text(TextControl::kUpdateProblems)),
              gbkToUtf8("推送失败: wrong-secret(签名不对: 请检查密钥 (310000 sign not match))"));
    EXPECT_EQ(atEveryRobot("goods-window"), (Counts{1, 1, 1}));
}

}  // namespace
}  // namespace veltrane
