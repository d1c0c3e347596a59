// Sums of a time and a span from outside: they stop at the ends of the range instead of
// wrapping round into the past (a watcher updating without pause) or the far future.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "core/saturating_time.h"

namespace veltrane {
namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

TEST(SaturatingTime, SumsAndProductsStopAtTheEndsOfTheRange) {
    const struct {
        std::int64_t a, b, sum, product;
    } cases[] = {
        {2, 3, 5, 6},
        {kMost, 1, kMost, kMost},
        {kMost / 2 + 1, 2, kMost / 2 + 3, kMost},
        {kLeast, -1, kLeast, kMost},
        {-3, kMost, kMost - 3, kLeast},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturatingMultiply(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
}

TEST(SaturatingTime, ATimeLaterByAHugeSpanIsTheLastMomentNotThePast) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    // 2,000,000,000 minutes, a stored interval no table bound stopped once.
    const auto huge = std::chrono::seconds(std::int64_t{2000000000} * 60);
    EXPECT_EQ(saturatingLater(now, huge), Clock::time_point::max());
    EXPECT_EQ(saturatingLater(now, std::chrono::seconds(kMost)), Clock::time_point::max());
    EXPECT_EQ(saturatingLater(now, std::chrono::minutes(5)), now + std::chrono::minutes(5));
    EXPECT_LT(saturatingLater(now, std::chrono::seconds(-5)), now);
}

}  // namespace
}  // namespace veltrane
