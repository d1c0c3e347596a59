// The watcher's progress: what lets the main thread ping the watchdog, and what the status
// says the loop waits for.
#include "watch_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane::tool {
namespace {

using Clock = WatchProgress::Clock;

TEST(WatchProgress, ALoopThatStopsBeatingShowsNoProgressOnceTheStallLimitHasPassed) {
    std::vector<std::string> statuses;
    WatchProgress progress([&](const std::string& status) { statuses.push_back(status); });
    progress.beat();
    const Clock::time_point beat = Clock::now();
    EXPECT_TRUE(progress.showsProgress(beat));

    progress.waitFor(kWaitingForFolderText);  // no beat: it waits on another program
    EXPECT_EQ(progress.waitingFor(), kWaitingForFolderText);
    EXPECT_FALSE(progress.showsProgress(beat + kWatchStallLimit + std::chrono::seconds(1)));

    progress.beat();
    EXPECT_EQ(progress.waitingFor(), "");
    EXPECT_TRUE(progress.showsProgress(Clock::now()));
    EXPECT_EQ(statuses, (std::vector<std::string>{std::string("watch: ") + kWaitingForFolderText,
                                                  "watch: updating"}));
}

}  // namespace
}  // namespace veltrane::tool
