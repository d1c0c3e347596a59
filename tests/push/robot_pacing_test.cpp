// Pacing under each platform's rate, on a clock whose waits cost nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_push_clock.h"
#include "push/robot_pacing.h"

namespace veltrane {
namespace {

using testing::FakePushClock;

// The most sends in any window of `windowMs` (a send at t counts in (t - windowMs, t]).
int busiestWindow(const std::vector<std::int64_t>& sends, std::int64_t windowMs) {
    int most = 0;
    for (std::size_t i = 0; i < sends.size(); ++i) {
        const auto inWindow = std::count_if(sends.begin(), sends.end(), [&](std::int64_t at) {
            return at <= sends[i] && at > sends[i] - windowMs;
        });
        most = std::max(most, static_cast<int>(inWindow));
    }
    return most;
}

std::vector<std::int64_t> paceSends(RobotKind kind, int count, FakePushClock& clock) {
    RobotPacer pacer(pacedRate(kind));
    std::vector<std::int64_t> sends;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(pacer.waitTurn(clock, {}));
        sends.push_back(clock.steadyMs());
    }
    return sends;
}

TEST(RobotPacingTest, EachKindStaysUnderItsPlatformsRateWithoutWaitingBeforeItMust) {
    const struct {
        RobotKind kind;
        int perMinute;    // the platform's limits
        int perSecond;    // 0: none
        int sendsAtOnce;  // sent before the first wait
    } cases[] = {
        {RobotKind::kWeCom, 20, 0, 19},
        {RobotKind::kDingTalk, 20, 0, 19},
        {RobotKind::kFeishu, 100, 5, 4},
    };
    for (const auto& c : cases) {
        FakePushClock clock;
        const std::vector<std::int64_t> sends = paceSends(c.kind, 300, clock);
        EXPECT_LT(busiestWindow(sends, 60000), c.perMinute) << robotKindName(c.kind);
        if (c.perSecond > 0) {
            EXPECT_LT(busiestWindow(sends, 1000), c.perSecond);
        }
        EXPECT_EQ(std::count(sends.begin(), sends.end(), 0), c.sendsAtOnce);
        // Not far under the rate either: 300 messages take no more than 300 / rate minutes
        // and a margin of a tenth.
        EXPECT_LT(sends.back(), 300 * 60000 / c.perMinute * 11 / 10) << robotKindName(c.kind);
    }
}

TEST(RobotPacingTest, AHoldAfterThrottlingDelaysTheNextSend) {
    FakePushClock clock;
    RobotPacer pacer(pacedRate(RobotKind::kFeishu));
    ASSERT_TRUE(pacer.waitTurn(clock, {}));
    pacer.holdUntil(clock.steadyMs() + 60000);
    pacer.holdUntil(clock.steadyMs() + 1000);  // an earlier end does not shorten it
    ASSERT_TRUE(pacer.waitTurn(clock, {}));
    EXPECT_EQ(clock.steadyMs(), 60000);
}

TEST(RobotPacingTest, AStopEndsTheWaitWithoutCountingASend) {
    FakePushClock clock;
    RobotPacer pacer(pacedRate(RobotKind::kWeCom));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(pacer.waitTurn(clock, stop.get_token()));
    EXPECT_EQ(pacer.nextSendAt(0), 0);
}

}  // namespace
}  // namespace veltrane
