// veltrane-tool watch as a service manager runs it: a child process on a data folder, the
// simulated back office in this test, the notification socket bound here.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/file_lock.h"
#include "journal/journal_file.h"
#include "orders/order_update.h"
#include "push/delivery_queue.h"
#include "push/journal_ledger.h"
#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "tests/core/notify_listener.h"
#include "tests/orders/monitor_fixture.h"
#include "tests/orders/request_gate.h"
#include "text/charset.h"
#include "watch_process.h"

namespace veltrane {
namespace {

using testing::ListeningSocket;
using testing::RequestGate;
using testing::WatchProcess;

bool isUpdateLine(const std::string& line) {
    return line.find("update: ") == 3;
}

class WatchCommandTest : public MonitorFixture {
  protected:
    std::string folder() const { return gbkToPath(paths().dataDirectory).string(); }

    std::unique_ptr<WatchProcess> startWatch(const std::vector<std::string>& environment = {}) {
        auto watch = std::make_unique<WatchProcess>(VELTRANE_TOOL_PROGRAM, folder(), environment);
        EXPECT_TRUE(watch->started());
        return watch;
    }

    // The names in the data folder's db/ folder.
    std::set<std::string> dbFiles() const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(gbkToPath(paths().dataDirectory) / "db")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Holds the sim's listing requests from now on (released at the end of the test).
    RequestGate& holdListings() {
        gate_ = RequestGate::install(sim(), sim::SimEndpoint::OrderList);
        return *gate_;
    }

    // Adds the simulator's robot `simName` to the folder as `name`, with `secret`.
    void addFolderRobot(const std::string& name, const std::string& simName,
                        const std::string& secret) {
        std::optional<RobotKind> kind;
        for (const sim::SimRobotSpec& robot : sim().robots()) {
            if (robot.name == simName) {
                kind = robotKindFromName(sim::robotKindName(robot.kind));
            }
        }
        ASSERT_TRUE(kind);
        const RobotAddition added = addRobot(pushPathsIn(paths().dataDirectory), name,
                                             sim().robotAddress(simName), kind, secret);
        ASSERT_TRUE(added.robot) << gbkToUtf8(added.problem);
    }

    // How many messages robot `simName` of the simulator took.
    std::size_t takenBy(const std::string& simName) {
        std::size_t count = 0;
        for (const sim::SimRobotMessage& message : sim().robotMessages()) {
            count += message.robot == simName;
        }
        return count;
    }

    void TearDown() override {
        if (gate_) {
            gate_->release();
        }
    }

  private:
    std::shared_ptr<RequestGate> gate_;
};

TEST_F(WatchCommandTest, TheServiceManagerHearsReadyTheWatchdogEachCycleAndTheStop) {
    const std::string socketFile = folder() + "/notify.sock";
    const std::string abstractName = "@veltrane-watch-test-" + std::to_string(::getpid());
    const struct {
        const char* what;
        std::string address;
        std::vector<std::string> watchdog;
        bool pings;
    } cases[] = {
        {"a socket file, watchdog on", socketFile, {"WATCHDOG_USEC=200000"}, true},
        {"an abstract socket, watchdog on", abstractName, {"WATCHDOG_USEC=200000"}, true},
        {"no watchdog asked", socketFile, {}, false},
        {"a watchdog for another process",
         abstractName,
         {"WATCHDOG_USEC=1000", "WATCHDOG_PID=1"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListeningSocket manager(c.address);
        ASSERT_TRUE(manager.bound());
        std::vector<std::string> environment = c.watchdog;
        environment.push_back("NOTIFY_SOCKET=" + c.address);
        const std::unique_ptr<WatchProcess> watch = startWatch(environment);

        std::multiset<std::string> heard;
        const auto hear = [&](const std::string& wanted) {
            while (heard.count(wanted) == 0) {
                const std::optional<std::string> message = manager.receive();
                if (!message) {
                    return false;
                }
                heard.insert(*message);
            }
            return true;
        };
        ASSERT_TRUE(hear("READY=1"));
        ASSERT_TRUE(hear("STATUS=update: shops=0 orders=0 new=0"));
        if (c.pings) {
            ASSERT_TRUE(hear("WATCHDOG=1"));
        }
        EXPECT_EQ(watch->stop(SIGTERM), 0);
        ASSERT_TRUE(hear("STOPPING=1"));
        EXPECT_EQ(heard.count("READY=1"), 1u);
        if (!c.pings) {
            EXPECT_EQ(heard.count("WATCHDOG=1"), 0u);
        }
    }
}

TEST_F(WatchCommandTest, AStopSignalDuringAnUpdateEndsItWithExitZeroAndTheStoreAsItWas) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    ASSERT_TRUE(runOrderUpdate(context()));
    sim().addOrders(gbkToUtf8("甲店"), 2);  // a finished update would store five
    const std::string storeBefore = fileBytes(paths().orderStorePath);
    const std::set<std::string> filesBefore = dbFiles();
    RequestGate& gate = holdListings();

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int arrived = gate.arrivals();
        const std::unique_ptr<WatchProcess> watch = startWatch();
        ASSERT_TRUE(gate.waitForArrivals(arrived + 1));  // its listing request is in flight

        EXPECT_EQ(watch->stop(signal), 0);
        EXPECT_EQ(fileBytes(paths().orderStorePath), storeBefore);
        EXPECT_EQ(dbFiles(), filesBefore);  // no temporary file left behind
        ASSERT_FALSE(watch->lines().empty());
        EXPECT_EQ(watch->lines().back(), "<6>watch: stopped");
        for (const std::string& line : watch->lines()) {
            EXPECT_FALSE(isUpdateLine(line)) << line;
        }
    }
}

TEST_F(WatchCommandTest, AWatcherWaitingForAnotherProgramsUpdateStopsWithoutAsking) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    RequestGate& gate = holdListings();
    std::jthread windowUpdate([this] { runOrderUpdate(context()); });
    ASSERT_TRUE(gate.waitForArrivals(1));  // the other program holds the folder's update lock

    const std::unique_ptr<WatchProcess> watch = startWatch();
    ASSERT_TRUE(watch->waitForLine(
        [](const std::string& line) { return line.starts_with("<6>watch: started"); }));
    EXPECT_EQ(watch->stop(SIGTERM), 0);
    EXPECT_EQ(gate.arrivals(), 1);  // the watcher never reached the back office

    gate.release();
    windowUpdate.join();
    EXPECT_EQ(storedOrders().size(), 3u);
}

TEST_F(WatchCommandTest, TheStatusSaysTheWatcherWaitsForAnotherProgramsUpdateUntilItEnds) {
    const std::string socketFile = folder() + "/notify.sock";
    ListeningSocket manager(socketFile);
    ASSERT_TRUE(manager.bound());
    // Another program's update of the folder, stopped while it holds the folder's lock.
    auto otherUpdate = std::make_unique<FileLock>(gbkToPath(paths().dataDirectory + "/db/更新"));
    ASSERT_TRUE(otherUpdate->held());
    const std::unique_ptr<WatchProcess> watch = startWatch({"NOTIFY_SOCKET=" + socketFile});
    const auto hear = [&](const std::string& wanted) {
        for (std::optional<std::string> message = manager.receive(); message;
             message = manager.receive()) {
            if (*message == wanted) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(hear("STATUS=watch: waiting for another program's update of this folder"));

    otherUpdate.reset();
    ASSERT_TRUE(hear("STATUS=watch: updating"));
    ASSERT_TRUE(hear("STATUS=update: shops=0 orders=0 new=0"));
    EXPECT_EQ(watch->stop(SIGTERM), 0);
}

TEST_F(WatchCommandTest, AMissingDataFolderEndsTheWatcherWithTheStatusTheUnitDoesNotRestartOn) {
    const std::string missing = folder() + "/no such folder";
    WatchProcess watch(VELTRANE_TOOL_PROGRAM, missing);
    ASSERT_TRUE(watch.started());
    const std::optional<std::string> line =
        watch.waitForLine([](const std::string&) { return true; });
    EXPECT_EQ(watch.stop(0), 3);  // no signal: it ends by itself; RestartPreventExitStatus=3
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "<3>veltrane-tool: no such folder: " + missing);
}

TEST_F(WatchCommandTest, EachUpdateLogsOneLineWithThePriorityOfItsOutcome) {
    startSim({shopSpec("甲店", 3), shopSpec("乙店", 2)});
    const struct {
        const char* what;
        void (*fault)(sim::SimServer& sim, const AppPaths& paths);
        std::string line;  // GBK here
    } cases[] = {
        {"all went well", [](sim::SimServer&, const AppPaths&) {},
         "<6>update: shops=2 orders=5 new=5"},
        {"one shop's login expired",
         [](sim::SimServer& sim, const AppPaths&) { sim.expireSessions(gbkToUtf8("乙店")); },
         // 甲店's orders are back in an emptied store, but the order journal has seen them.
         "<4>update: shops=2 orders=3 new=0; failed: 乙店 (login: 登录已失效)"},
        {"the back office is unavailable",
         [](sim::SimServer& sim, const AppPaths&) {
             sim.setFault(sim::SimEndpoint::OrderList, {.status = 503});
         },
         "<4>update: shops=2 orders=0 new=0; failed: 甲店 (server: 503 Service Unavailable), 乙店 "
         "(server: 503 Service Unavailable)"},
        {"the store is not a store",
         [](sim::SimServer&, const AppPaths& paths) {
             std::ofstream(gbkToPath(paths.orderStorePath), std::ios::binary | std::ios::trunc)
                 << "not an order store";
         },
         "<3>update: shops=2; store failed: 数据库打开失败,无法更新待成团订单!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().clearFaults();
        registerShop("甲店");
        registerShop("乙店");
        writeStore({});
        c.fault(sim(), paths());
        const std::string storeBefore = fileBytes(paths().orderStorePath);

        const std::unique_ptr<WatchProcess> watch = startWatch();
        EXPECT_EQ(watch->waitForLine(isUpdateLine), gbkToUtf8(c.line));
        EXPECT_EQ(watch->stop(SIGTERM), 0);
        if (c.line.starts_with("<3>")) {
            EXPECT_EQ(fileBytes(paths().orderStorePath), storeBefore);
        }
    }
}

TEST_F(WatchCommandTest, AnUpdatesLineTellsHowItsPushWentAfterTheRobotsAnswered) {
    startSim({shopSpec("甲店", 0)});
    registerShop("甲店");
    const struct {
        const char* what;
        std::string secret;
        std::string line;  // GBK here
    } cases[] = {
        {"the robot took it", "SECb0f2c7e94d1a6358e2f07c9b4a1d3e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2",
         "<6>update: shops=1 orders=1 new=1"},
        {"the robot refused it", "SECwrongwrongwrongwrongwrong1234",
         "<3>update: shops=1 orders=2 new=1; after update: 推送失败: 钉钉群(签名不对: 请检查密钥 "
         "(310000 sign not match))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().clearRobotMessages();
        sim().addOrders(gbkToUtf8("甲店"), 1);
        removeRobot(pushPathsIn(paths().dataDirectory), "钉钉群");
        addFolderRobot("钉钉群", "dingtalk", c.secret);

        const std::unique_ptr<WatchProcess> watch = startWatch();
        EXPECT_EQ(watch->waitForLine(isUpdateLine), gbkToUtf8(c.line));
        EXPECT_EQ(takenBy("dingtalk"), c.line.starts_with("<6>") ? 1u : 0u);
        EXPECT_EQ(watch->stop(SIGTERM), 0);
    }
}

TEST_F(WatchCommandTest, AStopWhileARobotIsSlowEndsWithExitZeroAndKeepsItsMessageQueued) {
    startSim({shopSpec("甲店", 2)});
    registerShop("甲店");
    addFolderRobot("wecom", "wecom", "");
    addFolderRobot("dingtalk", "dingtalk",
                   "SECb0f2c7e94d1a6358e2f07c9b4a1d3e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2");
    sim().setFault(sim::SimEndpoint::WeComRobot, {.delayMs = 600000});

    const std::unique_ptr<WatchProcess> watch = startWatch();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((sim().visits(sim::SimEndpoint::WeComRobot) == 0 || takenBy("dingtalk") == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(sim().visits(sim::SimEndpoint::WeComRobot), 1);  // its answer is on its way
    ASSERT_EQ(takenBy("dingtalk"), 1u);

    EXPECT_EQ(watch->stop(SIGTERM), 0);
    EXPECT_EQ(watch->lines().back(), "<6>watch: stopped");
    const std::optional<QueueContent> queue =
        DeliveryQueue(pushPathsIn(paths().dataDirectory).queue).load();
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->messages.size(), 1u);
    EXPECT_EQ(queue->messages[0].robot, "wecom");
    EXPECT_TRUE(queue->unreadableLines.empty());
    JournalDeliveryLedger ledger(orderJournalPath(paths()));
    const std::optional<sim::SimShop> shop = sim().shop(gbkToUtf8("甲店"));
    ASSERT_TRUE(shop);
    for (const sim::SimOrder& order : shop->orders) {
        SCOPED_TRACE(order.orderSn);
        EXPECT_TRUE(ledger.wasDelivered(order.orderSn, "dingtalk", PushReason::kNewOrder));
        EXPECT_FALSE(ledger.wasDelivered(order.orderSn, "wecom", PushReason::kNewOrder));
    }
}

}  // namespace
}  // namespace veltrane
