// Delivery to the three simulated robots: once-only across throttling, failures and a
// restart; no retry of a refusal; a fresh signature per attempt; each robot inside its rate.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <utility>

#include "push/delivery_queue.h"
#include "push/journal_ledger.h"
#include "push/push_after_update.h"
#include "push/push_delivery.h"
#include "push/push_enqueue.h"
#include "push/robot_admin.h"
#include "push/send_lock.h"
#include "robot_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using sim::SimEndpoint;
using sim::SimFault;

// Wraps the pipeline for these tests: enqueue and deliver use the fixture's paths, clock and
// ledger. queued() reads the queue file afresh on each call, so it sees what a run left on disk.
class PushDeliveryTest : public testing::RobotFixture {
  protected:
    EnqueueReport enqueue(const PushBatch& batch) {
        return enqueuePush(paths, batch, ledger, clock.unixMs());
    }
    PushRunReport deliver(std::stop_token stop = {}) {
        return deliverQueued(paths, clock, ledger, stop);
    }
    std::size_t queued() const { return DeliveryQueue(paths.queue).load()->messages.size(); }
    // New orders `first`.. `first + count - 1` of one shop, as newOrders numbers them.
    static PushBatch ordersFrom(int first, int count) {
        // Builds first + count orders and drops the first `first`; ordersFrom(3, 3) builds orders
        // 0..5 and keeps 3, 4 and 5, so successive calls give orders no earlier call used.
        PushBatch batch = newOrders(1, first + count);
        batch.newOrders.erase(batch.newOrders.begin(), batch.newOrders.begin() + first);
        return batch;
    }
    void startWeComOnly() {
        // Keeps only the first default robot, the WeCom one.
        std::vector<sim::SimRobotSpec> robots = sim::defaultRobots();
        robots.resize(1);
        startRobots(robots, true);
    }

    // The per-order counts receivedCounts gives when each of `count` orders arrived exactly once.
    static std::vector<int> once(int count) { return std::vector<int>(count, 1); }
};

constexpr const char* kRobots[] = {"wecom", "dingtalk", "feishu"};

// The fixture's ledger, except that one item to one robot cannot be recorded (a journal that
// is full, or locked past its wait) while `refusing` is set.
class RefusingLedger final : public DeliveryLedger {
  public:
    // Forwards every call to `kept`, except markDelivered for the one robot and subject, which
    // fails while `refusing` is set.
    RefusingLedger(DeliveryLedger& kept, std::string robot, std::string subject)
        : kept_(kept), robot_(std::move(robot)), subject_(std::move(subject)) {}

    bool wasDelivered(std::string_view subject, std::string_view robot,
                      PushReason reason) override {
        return kept_.wasDelivered(subject, robot, reason);
    }
    bool markDelivered(std::string_view subject, std::string_view robot,
                       PushReason reason) override {
        if (refusing && robot == robot_ && subject == subject_) {
            return false;
        }
        return kept_.markDelivered(subject, robot, reason);
    }
    bool forgetDelivered(std::string_view subject, std::string_view robot,
                         PushReason reason) override {
        return kept_.forgetDelivered(subject, robot, reason);
    }

    // Atomic so a test can flip it between runs; it is true from the start, so the first run
    // already refuses.
    std::atomic<bool> refusing{true};

  private:
    DeliveryLedger& kept_;
    std::string robot_;
    std::string subject_;
};

// Each robot fails at first in its own way (two throttling answers, two 503s, one reset
// connection) and still ends kOk with nothing waiting, so these are retried within the run. 20
// shops of 20 orders make the 400.
TEST_F(PushDeliveryTest, EveryOrderReachesEveryRobotOnceThroughThrottlingAndFailures) {
    startRobots();
    sim.setFault(SimEndpoint::WeComRobot, SimFault{.throttle = true, .times = 2});
    sim.setFault(SimEndpoint::DingTalkRobot, SimFault{.status = 503, .times = 2});
    sim.setFault(SimEndpoint::FeishuRobot, SimFault{.reset = true, .times = 1});
    const int orders = 400;
    const EnqueueReport queuedReport = enqueue(newOrders(20, 20));
    ASSERT_TRUE(queuedReport.ok());
    EXPECT_EQ(queuedReport.robots, 3);

    const PushRunReport report = deliver();
    EXPECT_TRUE(report.ok());
    ASSERT_EQ(report.robots.size(), 3u);
    for (const RobotDeliveryReport& robot : report.robots) {
        EXPECT_EQ(robot.waiting, 0) << robot.robot;
        EXPECT_EQ(robot.result.state, RobotState::kOk) << robot.robot;
    }
    for (const char* robot : kRobots) {
        EXPECT_EQ(receivedCounts(robot, orders), once(orders)) << robot;
    }
    EXPECT_EQ(queued(), 0u);

    // The next update names the same orders: nothing goes again.
    EXPECT_EQ(enqueue(newOrders(20, 20)).messages, 0);
    const std::size_t taken = sim.robotMessages().size();
    EXPECT_TRUE(deliver().robots.empty());
    EXPECT_EQ(sim.robotMessages().size(), taken);
}

TEST_F(PushDeliveryTest, WhatAStoppedRunLeftGoesOnceAfterARestart) {
    startRobots();
    const int orders = 300;
    ASSERT_TRUE(enqueue(newOrders(10, 30)).ok());
    const std::size_t total = queued();
    // Stop once the robots have taken a few messages: the rest waits in the queue file.
    std::stop_source stop;
    std::atomic<int> seen{0};
    // Counts 200 answers over all three robots; at the fourth the run is told to stop, so some
    // messages are sent and the rest stay queued.
    sim.setRequestObserver([&](const sim::SimRequest& request) {
        if (request.status == 200 && ++seen == 4) {
            stop.request_stop();
        }
    });
    const PushRunReport first = deliver(stop.get_token());
    EXPECT_TRUE(first.stopped);
    EXPECT_FALSE(first.ok());
    const std::size_t left = queued();
    // Strictly between none and all: the stop came after some sends and before the last.
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, total);

    // A new run (a restarted program) reads the queue file afresh.
    sim.setRequestObserver(nullptr);
    // A second run with no stop token must send only what remains; once(orders) shows that nothing
    // the first run sent went again.
    EXPECT_TRUE(deliver().ok());
    for (const char* robot : kRobots) {
        EXPECT_EQ(receivedCounts(robot, orders), once(orders)) << robot;
    }
}

TEST_F(PushDeliveryTest, AMessageTheLedgerShowsDeliveredIsDroppedUnsent) {
    startRobots();
    ASSERT_TRUE(enqueue(newOrders(1, 3)).ok());
    // A run killed after the platform took the message but before it left the queue.
    for (int i = 0; i < 3; ++i) {
        // newOrders numbers orders 240610-100000 upward, so these are all three orders of WeCom's
        // single message.
        ledger.markDelivered("240610-" + std::to_string(100000 + i), "wecom",
                             PushReason::kNewOrder);
    }
    const PushRunReport report = deliver();
    EXPECT_TRUE(report.ok());
    // The WeCom message is dropped without a request, while DingTalk, which has no ledger entries,
    // still gets all three.
    EXPECT_EQ(report.dropped, 1);
    EXPECT_EQ(requestsAt(SimEndpoint::WeComRobot), 0);
    EXPECT_EQ(receivedCounts("dingtalk", 3), once(3));
}

TEST_F(PushDeliveryTest, ADeliveryTheLedgerCannotRecordStaysQueuedAndIsReported) {
    startRobots();
    ASSERT_TRUE(enqueue(newOrders(1, 2)).ok());  // one message of two orders per robot
    // The message's first item is recorded, its second is not.
    RefusingLedger refusing(ledger, "wecom", "240610-100001");
    const PushRunReport report = deliverQueued(paths, clock, refusing, {});
    EXPECT_TRUE(report.ledgerFailed);
    EXPECT_FALSE(report.ok());
    EXPECT_NE(pushProblemText(report).find("推送记录无法写入"), std::string::npos)
        << pushProblemText(report);
    ASSERT_EQ(report.robots.size(), 3u);
    // robots[0] is WeCom: the platform took its message, but the record failed, so the message
    // stays queued as waiting.
    EXPECT_EQ(report.robots[0].waiting, 1);
    EXPECT_EQ(queued(), 1u) << "the other robots' messages were recorded and left";
    EXPECT_EQ(receivedCounts("wecom", 2), once(2));

    // The next run sends it again rather than forget it.
    refusing.refusing = false;
    const PushRunReport next = deliverQueued(paths, clock, refusing, {});
    EXPECT_TRUE(next.ok());
    EXPECT_EQ(queued(), 0u);
    // The whole message is resent, so both of its orders reach WeCom twice: the already recorded
    // first order goes again with the unrecorded one rather than the second being lost.
    EXPECT_EQ(receivedCounts("wecom", 2), (std::vector<int>{2, 2}));
    EXPECT_EQ(receivedCounts("dingtalk", 2), once(2));
}

TEST_F(PushDeliveryTest, ARefusalIsNotRetriedAndMarksTheRobotFailedWithThePlatformsMessage) {
    // Each case pairs the platform-side robot with what the user entered: a wrong secret, a
    // missing keyword, a wrong Feishu secret, and an IP not allowed. The expected message is the
    // platform's answer as GBK text.
    const struct {
        sim::SimRobotSpec robot;  // as the platform knows it
        std::string secretGiven;  // as the user added it
        SimEndpoint endpoint;
        const char* message;
    } cases[] = {
        {{"dingtalk", sim::SimRobotKind::DingTalk, "tok", "SECright", "", false},
         "SECwrong",
         SimEndpoint::DingTalkRobot,
         "签名不对: 请检查密钥 (310000 sign not match)"},
        {{"dingtalk", sim::SimRobotKind::DingTalk, "tok", "", "必要词", false},
         "",
         SimEndpoint::DingTalkRobot,
         "消息不含机器人设置的关键词 (310000 keywords not in content)"},
        {{"feishu", sim::SimRobotKind::Feishu, "hook", "right", "", false},
         "wrong",
         SimEndpoint::FeishuRobot,
         "签名不对: 请检查密钥和本机时间 (19021 sign match fail or timestamp is not within one "
         "hour from current time)"},
        {{"feishu", sim::SimRobotKind::Feishu, "hook", "", "", true},
         "",
         SimEndpoint::FeishuRobot,
         "本机IP不在机器人的IP白名单中 (19022 Ip Not Allowed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gbkToUtf8(c.message));
        testing::RobotFixture* fixture = this;
        // Each pass restarts the sim with just the case's robot and registers it anew, so exactly
        // one robot is reported. Expecting one request per pass relies on the restarted sim
        // counting requests from zero.
        removeRobot(paths, "dingtalk");
        removeRobot(paths, "feishu");
        sim.stop();
        sim::SimConfig config;
        config.robots = {c.robot};
        ASSERT_FALSE(startSim(config).empty());
        const std::optional<RobotKind> kind = robotKindFromName(sim::robotKindName(c.robot.kind));
        ASSERT_TRUE(
            addRobot(paths, c.robot.name, sim.robotAddress(c.robot.name), kind, c.secretGiven)
                .robot);
        ASSERT_TRUE(enqueue(fixture->newOrders(2, 2)).ok());
        const std::size_t waiting = queued();

        const PushRunReport report = deliver();
        EXPECT_FALSE(report.ok());
        ASSERT_EQ(report.robots.size(), 1u);
        EXPECT_EQ(report.robots[0].result.state, RobotState::kFailed);
        // Both sides go through gbkToUtf8, so a mismatch prints as readable text.
        EXPECT_EQ(gbkToUtf8(report.robots[0].result.message), gbkToUtf8(c.message));
        // A refusal is not retried: one request per run, unlike the outage test below, which uses
        // every attempt.
        EXPECT_EQ(requestsAt(c.endpoint), 1) << "no second attempt";
        EXPECT_EQ(queued(), waiting) << "they go once the robot is fixed";
        const auto listed = listRobots(paths);
        ASSERT_EQ(listed->size(), 1u);
        // The failure and the platform's text are also kept in the robot list, not only in the
        // run's report.
        EXPECT_EQ(listed->at(0).last.state, RobotState::kFailed);
        EXPECT_EQ(gbkToUtf8(listed->at(0).last.message), gbkToUtf8(c.message));
    }
}

TEST_F(PushDeliveryTest, ARefusedRobotGetsNothingMoreUntilACheckMessageGoesThrough) {
    startRobots();
    // The platform's clock far from the sender's: every signature is refused.
    sim.setRobotClock([this] { return clock.unixMs() + 2 * 3600 * 1000; });
    ASSERT_TRUE(enqueue(newOrders(1, 2)).ok());
    for (const int run : {1, 2, 3}) {
        SCOPED_TRACE(run);
        const PushRunReport report = deliver();
        ASSERT_FALSE(report.robots.empty());
        const RobotDeliveryReport& feishu = report.robots.back();
        EXPECT_EQ(feishu.robot, "feishu");
        EXPECT_EQ(feishu.result.state, RobotState::kFailed);
        EXPECT_TRUE(feishu.result.message.starts_with(
            "签名不对: 请检查密钥和本机时间 (19021 sign match fail"))
            << gbkToUtf8(feishu.result.message);
        EXPECT_EQ(feishu.waiting, 1);
        // Still one request after runs two and three, although the clock is set back after the
        // first: a failed robot gets no traffic from later runs.
        EXPECT_EQ(requestsAt(SimEndpoint::FeishuRobot), 1) << "the refused message is not resent";
        // Fixed on the platform's side: still nothing until a check.
        sim.setRobotClock([this] { return clock.unixMs(); });
    }
    EXPECT_EQ(queued(), 2u) << "DingTalk's and Feishu's";

    for (const char* robot : {"dingtalk", "feishu"}) {
        // Only a check message sent by checkRobot, here delivered, lifts the failed state, so the
        // next run sends the queued messages.
        const RobotCheck check = checkRobot(paths, robot, clock, RobotPostOptions{});
        EXPECT_EQ(check.exchange.answer.outcome, RobotOutcome::kDelivered);
    }
    EXPECT_TRUE(deliver().ok());
    EXPECT_EQ(receivedCounts("feishu", 2), once(2));
    EXPECT_EQ(queued(), 0u);
}

TEST_F(PushDeliveryTest, EachAttemptIsSignedAfreshAndAnOutageWaitsForTheNextRun) {
    startRobots();
    // No times limit, so every attempt of the run gets 502.
    sim.setFault(SimEndpoint::DingTalkRobot, SimFault{.status = 502});
    ASSERT_TRUE(enqueue(newOrders(1, 2)).ok());
    const PushRunReport outage = deliver();
    EXPECT_FALSE(outage.ok());
    const RobotDeliveryReport& dingtalk = outage.robots[1];
    EXPECT_EQ(dingtalk.robot, "dingtalk");
    // A 5xx answer is an outage: the robot is kWaiting, not kFailed, and its message waits for the
    // next run.
    EXPECT_EQ(dingtalk.result.state, RobotState::kWaiting);
    EXPECT_EQ(gbkToUtf8(dingtalk.result.message),
              gbkToUtf8("机器人平台暂时出错: 稍后再发 (HTTP 502)"));
    EXPECT_EQ(dingtalk.waiting, 1);
    std::set<std::string> stamps;
    // Collects each DingTalk request's target from timestamp= on. As many distinct stamps as
    // attempts shows that each attempt was signed with its own time.
    for (const sim::SimRequest& request : sim.requests()) {
        if (request.endpoint == SimEndpoint::DingTalkRobot) {
            stamps.insert(request.target.substr(request.target.find("timestamp=")));
        }
    }
    EXPECT_EQ(requestsAt(SimEndpoint::DingTalkRobot), RetryPolicy{}.attempts);
    EXPECT_EQ(stamps.size(), static_cast<std::size_t>(RetryPolicy{}.attempts));

    sim.clearFaults();
    EXPECT_TRUE(deliver().ok());
    EXPECT_EQ(receivedCounts("dingtalk", 2), once(2));
    EXPECT_EQ(receivedCounts("wecom", 2), once(2));
}

// 30 shops of 30 orders, with 300 extra characters in each goods text, spread over many messages.
// More than 20 sent per robot is more than a minute's worth at the 20-a-minute robots.
TEST_F(PushDeliveryTest, ManyMessagesStayInsideEachRobotsRateWithoutBeingThrottled) {
    startRobots({}, true);
    // Orders with long names make many messages per robot.
    PushBatch batch = newOrders(30, 30);
    for (PushOrder& order : batch.newOrders) {
        order.goods += std::string(300, 'x');
    }
    ASSERT_TRUE(enqueue(batch).ok());
    const PushRunReport report = deliver();
    EXPECT_TRUE(report.ok());
    for (const RobotDeliveryReport& robot : report.robots) {
        EXPECT_GT(robot.sent, 20) << robot.robot << " sends more than a minute's worth";
    }
    // The simulated robots answered no throttling: every request was taken.
    EXPECT_EQ(static_cast<std::size_t>(requestsAt(SimEndpoint::WeComRobot) +
                                       requestsAt(SimEndpoint::DingTalkRobot) +
                                       requestsAt(SimEndpoint::FeishuRobot)),
              sim.robotMessages().size());
    for (const char* robot : kRobots) {
        EXPECT_EQ(receivedCounts(robot, 900), once(900)) << robot;
    }
}

TEST_F(PushDeliveryTest, ARunGivenAMinuteLeavesWhatThePacingHoldsBackQueuedAsDeferred) {
    // The two robots of 20 a minute: neither waits in this run, so the shared test clock
    // stays where it is while they send.
    std::vector<sim::SimRobotSpec> robots = sim::defaultRobots();
    // The last default robot, Feishu, is dropped, leaving the two 20-a-minute robots.
    robots.pop_back();
    startRobots(robots, true);
    PushBatch batch = newOrders(30, 30);
    for (PushOrder& order : batch.newOrders) {
        order.goods += std::string(300, 'x');
    }
    ASSERT_TRUE(enqueue(batch).ok());
    PushDeliveryOptions options;
    // The run may spend 60 seconds; what pacing would send later stays queued and is marked
    // deferred.
    options.sendingTime = std::chrono::seconds(60);
    const PushRunReport first = deliverQueued(paths, clock, ledger, {}, options);
    EXPECT_FALSE(first.ok());
    EXPECT_FALSE(first.stopped);
    ASSERT_EQ(first.robots.size(), 2u);
    int waiting = 0;
    // 19 in any 61 seconds: the 20th would go after the minute.
    for (const RobotDeliveryReport& robot : first.robots) {
        SCOPED_TRACE(robot.robot);
        EXPECT_EQ(robot.sent, 19);
        EXPECT_GT(robot.waiting, 0);
        EXPECT_TRUE(robot.deferred);
        // Being deferred leaves the robot kOk, since being held back by pacing is not a failure,
        // and queued() equals the sum of what waits.
        EXPECT_EQ(robot.result.state, RobotState::kOk);
        waiting += robot.waiting;
    }
    EXPECT_EQ(queued(), static_cast<std::size_t>(waiting));

    // Once the clock has moved past the minute, a run with no time limit sends the rest, each
    // order still once.
    clock.advance(61000);  // the next cycle, a minute or more later
    EXPECT_TRUE(deliver().ok());
    for (const char* robot : {"wecom", "dingtalk"}) {
        EXPECT_EQ(receivedCounts(robot, 900), once(900)) << robot;
    }
}

TEST_F(PushDeliveryTest, AMessagesOrdersAreMarkedInTheJournalInOneWrite) {
    std::vector<sim::SimRobotSpec> robots = sim::defaultRobots();
    robots.resize(1);  // the WeCom robot
    startRobots(robots, true);
    ASSERT_TRUE(enqueue(newOrders(2, 30)).ok());
    int writes = 0;  // the journal asks the time once per write
    // The journal's time callback runs once per write, so counting its calls counts writes. A
    // count equal to the messages sent means each message's orders are marked in one write,
    // however many orders it holds.
    JournalDeliveryLedger journal(folder.path("订单历史.sqlite"), [&writes] {
        ++writes;
        return std::int64_t{1718000000};
    });
    const PushRunReport report = deliverQueued(paths, clock, journal, {});
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report.robots.size(), 1u);
    EXPECT_GT(report.robots[0].sent, 0);
    EXPECT_EQ(writes, report.robots[0].sent);
    // 2 shops of 30 are orders 240610-100000 to 240610-100059, and all must be marked for WeCom.
    for (int number = 0; number < 60; ++number) {
        EXPECT_TRUE(journal.wasDelivered("240610-" + std::to_string(100000 + number), "wecom",
                                         PushReason::kNewOrder))
            << number;
    }
}

// A ledger that, at the first delivery it records, runs `meanwhile` (another program queuing
// and trying to send while this run sends).
class MeanwhileLedger final : public DeliveryLedger {
  public:
    // Forwards to `kept`. Its first markAllDelivered call first runs `meanwhile`, which is taken
    // out with exchange so that any later call skips it.
    MeanwhileLedger(DeliveryLedger& kept, std::function<void()> meanwhile)
        : kept_(kept), meanwhile_(std::move(meanwhile)) {}

    bool wasDelivered(std::string_view subject, std::string_view robot,
                      PushReason reason) override {
        return kept_.wasDelivered(subject, robot, reason);
    }
    bool markDelivered(std::string_view subject, std::string_view robot,
                       PushReason reason) override {
        return kept_.markDelivered(subject, robot, reason);
    }
    bool markAllDelivered(std::string_view robot, const std::vector<DeliveryItem>& items) override {
        if (std::function<void()> meanwhile = std::exchange(meanwhile_, nullptr)) {
            meanwhile();
            meanwhileRan = true;
        }
        return kept_.markAllDelivered(robot, items);
    }
    bool forgetDelivered(std::string_view subject, std::string_view robot,
                         PushReason reason) override {
        return kept_.forgetDelivered(subject, robot, reason);
    }

    bool meanwhileRan = false;

  private:
    DeliveryLedger& kept_;
    std::function<void()> meanwhile_;
};

// The nested run starts while the first is recording its first message, so it finds the send lock
// taken and reports busy. The first run then picks up the three orders queued meanwhile and sends
// them as its second message.
TEST_F(PushDeliveryTest, WhatIsQueuedWhileARunSendsGoesWithThatRun) {
    startWeComOnly();
    ASSERT_TRUE(enqueue(ordersFrom(0, 3)).ok());
    PushRunReport second;
    MeanwhileLedger meanwhile(ledger, [&] {
        EXPECT_TRUE(enqueue(ordersFrom(3, 3)).ok());
        second = deliver();
    });
    const PushRunReport first = deliverQueued(paths, clock, meanwhile, {});
    ASSERT_TRUE(meanwhile.meanwhileRan);
    EXPECT_TRUE(second.busy);
    EXPECT_TRUE(first.ok());
    ASSERT_EQ(first.robots.size(), 1u);
    EXPECT_EQ(first.robots[0].sent, 2);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(receivedCounts("wecom", 6), once(6));
    // A fresh SendLock can be taken after the run, so the run released its lock.
    EXPECT_TRUE(SendLock(gbkToPath(paths.queue)).held()) << "the run let go of the queue";
}

TEST_F(PushDeliveryTest, UnreadableQueueLinesAreSetAsideCountedAndTheRestIsSent) {
    startWeComOnly();
    std::string cut;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(enqueue(ordersFrom(run * 3, 3)).ok());
        // The file ends in the middle of a line, as a full disk or a kill leaves it.
        const std::string line = R"({"id":"cut)" + std::to_string(run) + R"(","robot":"wec)";
        testing::putFile(paths.queue, testing::fileBytes(paths.queue) + line);
        // The set-aside file is expected to end each saved line with a newline, though the queue
        // had none after it.
        cut += line + "\n";
        const PushRunReport report = deliver();
        EXPECT_EQ(report.unreadableLines, 1);
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(queued(), 0u);
        // The run rewrote the queue without the cut line and counted it once as unreadable.
        EXPECT_EQ(testing::fileBytes(paths.queue).find("cut"), std::string::npos);
    }
    // Appended beside the queue, the first one kept.
    EXPECT_EQ(testing::fileBytes(unreadableQueuePath(paths.queue)), cut);
    EXPECT_EQ(receivedCounts("wecom", 6), once(6));
    EXPECT_TRUE(deliver().ok()) << "nothing is counted twice";
}

// A program started again: its steady time begins anew, the wall clock goes on.
class RestartedClock final : public PushClock {
  public:
    // offset_ makes this clock's steady time start at 5 ms while the wall clock goes on;
    // sleepUntil converts a deadline back to the base clock's time line.
    explicit RestartedClock(PushClock& base) : base_(base), offset_(base.steadyMs() - 5) {}
    std::int64_t steadyMs() const override { return base_.steadyMs() - offset_; }
    std::int64_t unixMs() const override { return base_.unixMs(); }
    bool sleepUntil(std::int64_t deadline, std::stop_token stop) override {
        return base_.sleepUntil(deadline + offset_, std::move(stop));
    }

  private:
    PushClock& base_;
    std::int64_t offset_;
};

TEST_F(PushDeliveryTest, RunsInARowAndARestartStayInsideEachRobotsRate) {
    startRobots({}, true);
    int next = 0;
    // Each run queues eight messages per robot and sends them: three runs at once hold more
    // than a minute's worth for WeCom and DingTalk, and more than a second's for Feishu.
    const auto run = [&](PushClock& runClock) {
        // Eight single-order enqueues per robot in each run, stamped with the run clock's Unix
        // time, then a delivery limited to 60 seconds.
        for (int i = 0; i < 8; ++i, ++next) {
            ASSERT_TRUE(enqueuePush(paths, ordersFrom(next, 1), ledger, runClock.unixMs()).ok());
        }
        PushDeliveryOptions options;
        options.sendingTime = std::chrono::seconds(60);  // as the watcher's cycle sends
        deliverQueued(paths, runClock, ledger, {}, options);
    };
    run(clock);
    run(clock);
    run(clock);
    // The fourth run sees steady time start over; the rate limits must still hold, which the equal
    // request and message counts below check.
    RestartedClock restarted(clock);
    run(restarted);
    // A last run with no time limit sends whatever pacing deferred, so every one of the 32 orders
    // reaches every robot once.
    EXPECT_TRUE(deliverQueued(paths, restarted, ledger, {}).ok());
    // No robot answered with its throttling code: every request was taken.
    EXPECT_EQ(static_cast<std::size_t>(requestsAt(SimEndpoint::WeComRobot) +
                                       requestsAt(SimEndpoint::DingTalkRobot) +
                                       requestsAt(SimEndpoint::FeishuRobot)),
              sim.robotMessages().size());
    for (const char* robot : kRobots) {
        EXPECT_EQ(receivedCounts(robot, next), once(next)) << robot;
    }
}

TEST_F(PushDeliveryTest, TheTimeLeftIsToldAsItIsWhenTheMessageGoes) {
    startWeComOnly();
    PushBatch batch = ordersFrom(0, 1);
    // The order runs out 5 hours after queuing; sent 2h10m later, the text must say 2时50分, so the
    // time left is worked out when sending, not when queuing.
    batch.newOrders[0].runsOutAt = clock.unixMs() / 1000 + 5 * 3600;
    ASSERT_TRUE(enqueue(batch).ok());
    clock.advance((2 * 3600 + 10 * 60) * 1000);  // sent 2 hours 10 minutes after it was queued
    ASSERT_TRUE(deliver().ok());
    const std::vector<sim::SimRobotMessage> taken = sim.robotMessages();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].text.find(gbkToUtf8("剩余 2时50分")), std::string::npos) << taken[0].text;
}

TEST_F(PushDeliveryTest, ASecondSenderLeavesTheQueueToTheFirst) {
    startRobots();
    ASSERT_TRUE(enqueue(newOrders(1, 1)).ok());
    // With the send lock held here, the run reports busy and sends nothing, and the one message
    // per robot stays queued.
    const SendLock first(gbkToPath(paths.queue));
    ASSERT_TRUE(first.held());
    const PushRunReport second = deliver();
    EXPECT_TRUE(second.busy);
    EXPECT_EQ(sim.robotMessages().size(), 0u);
    EXPECT_EQ(queued(), 3u);
}

TEST_F(PushDeliveryTest, ExpiredLoginsGoOnceUntilTheLoginIsValidAgain) {
    startRobots();
    PushBatch expired;
    expired.expiredShops = {"甜心零食铺"};
    ASSERT_TRUE(enqueue(expired).ok());
    ASSERT_TRUE(deliver().ok());
    // The second enqueue of the still expired shop adds nothing, since the ledger has its message
    // for all three robots.
    ASSERT_TRUE(enqueue(expired).ok());
    ASSERT_TRUE(deliver().ok());
    EXPECT_EQ(sim.robotMessages().size(), 3u) << "still expired: not again";

    PushBatch valid;
    valid.validShops = {"甜心零食铺"};
    // Marking the shop valid forgets the expired entry at every robot, so expiring again sends
    // three more messages.
    ASSERT_TRUE(enqueue(valid).ok());
    ASSERT_TRUE(enqueue(expired).ok());
    ASSERT_TRUE(deliver().ok());
    EXPECT_EQ(sim.robotMessages().size(), 6u) << "expired again after being valid";
}

}  // namespace
}  // namespace veltrane
