// The workers of an update: every shop is worked on once, and a shop whose work throws fails
// alone instead of ending the process.
#include "net/parallel_shops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace veltrane {
namespace {

TEST(ParallelShops, AShopWhoseWorkThrowsIsThatShopsFailureAndTheOthersRun) {
    // One worker runs on the calling thread; with more, the throws land on owned threads.
    for (const int workers : {1, 4}) {
        std::vector<std::atomic<int>> runs(9);
        const std::vector<ShopWorkFault> faults =
            forEachShopInParallel(9, workers, {}, [&](int index, HttpSession&, std::stop_token) {
                ++runs[static_cast<std::size_t>(index)];
                if (index == 2) {
                    throw std::runtime_error("bad answer");
                }
                if (index == 7) {
                    throw 42;
                }
            });
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count.load(), 1) << workers;
        }
        ASSERT_EQ(faults.size(), 2u) << workers;
        EXPECT_EQ(faults[0].index, 2);
        EXPECT_EQ(faults[0].message, "处理店铺时出错: bad answer");
        EXPECT_EQ(faults[1].index, 7);
        EXPECT_EQ(faults[1].message, "处理店铺时出错: 未知的异常");
    }
}

TEST(ParallelShops, AStopHandsOutNoFurtherShopAndIsNoFault) {
    std::stop_source stop;
    std::atomic<int> runs{0};
    const std::vector<ShopWorkFault> faults =
        forEachShopInParallel(20, 1, stop.get_token(), [&](int, HttpSession&, std::stop_token) {
            if (++runs == 3) {
                stop.request_stop();
            }
        });
    EXPECT_EQ(runs.load(), 3);
    EXPECT_THAT(faults, ::testing::IsEmpty());
}

}  // namespace
}  // namespace veltrane
