// Time left before an order's group runs out: the stored order time, the texts, the warning
// limit, expired orders and the sorting, against a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/time_left.h"

namespace veltrane {
namespace {

constexpr std::int64_t kNow = 1717992000;  // 2024-06-10 12:00:00 China time

// Each row pairs a stored text with the Unix seconds expected from it. A 13-digit value is read as
// milliseconds and cut to seconds, and surrounding blanks and line ends are dropped. A sign, a
// stray character at the end or inside, or a written-out date yields nothing.
TEST(OrderUnixTime, ReadsTheStoredStampAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::int64_t> unix;
    } cases[] = {
        {"1717924320", 1717924320},
        {"1717924320123", 1717924320},  // milliseconds
        {" 1717924320\r\n", 1717924320},
        {"0", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-1717924320", std::nullopt},
        {"1717924320x", std::nullopt},
        {"1718000000}", std::nullopt},
        {"17179 24320", std::nullopt},
        // The list's time text is what the list shows, not an order time to count from.
        {"2024年6月9日17时12分", std::nullopt},
        {"2019年10月25日15时53分37秒", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orderUnixTime(c.text), c.unix) << c.text;
    }
}

// The limits read as {hours the group allows, hours left below which to warn}, as the cases use
// them. Worked: placed 18h48m before kNow under {24, 2} leaves 5h12m. Placed 18h47m30s before
// leaves 5h12m30s and still shows 5时12分, so seconds are dropped, not rounded. Warning starts only
// strictly below the limit, so exactly 2h left does not warn. Expiry starts at zero left, and an
// expired order never warns.
TEST(TimeLeft, TextWarningAndExpiryAgainstAFixedClock) {
    const GroupTimeLimits standard{24, 2};
    const struct {
        std::int64_t placed;
        GroupTimeLimits limits;
        const char* text;
        bool warn;
        bool expired;
    } cases[] = {
        {kNow - (18 * 3600 + 48 * 60), standard, "5时12分", false, false},
        {kNow - (18 * 3600 + 47 * 60 + 30), standard, "5时12分", false, false},
        {kNow - 22 * 3600, standard, "2时0分", false, false},  // exactly the limit
        {kNow - 22 * 3600 - 1, standard, "1时59分", true, false},
        {kNow - (22 * 3600 + 30 * 60), standard, "1时30分", true, false},
        {kNow - 24 * 3600 + 59, standard, "0时0分", true, false},
        {kNow - 24 * 3600 + 1, standard, "0时0分", true, false},
        {kNow - 24 * 3600, standard, "已超时", false, true},
        {kNow - 30 * 24 * 3600, standard, "已超时", false, true},
        {kNow + 3600, standard, "25时0分", false, false},  // clock behind the shop's
        {kNow - (18 * 3600 + 48 * 60), {48, 0}, "29时12分", false, false},
        {kNow - 48 * 3600, {48, 0}, "已超时", false, true},
        {kNow - 3600, {1, 0}, "已超时", false, true},
        {kNow - 60, {1, 1}, "0时59分", true, false},
        {kNow - 60, {1, 0}, "0时59分", false, false},
    };
    for (const auto& c : cases) {
        const TimeLeft left = timeLeftAt(c.placed, kNow, c.limits);
        EXPECT_EQ(left.text, c.text) << c.placed;
        EXPECT_EQ(left.warn, c.warn) << c.placed;
        EXPECT_EQ(left.expired, c.expired) << c.placed;
        // Seconds are kept even for expired and far-off orders; only an unreadable time leaves
        // them empty.
        EXPECT_TRUE(left.seconds.has_value()) << c.placed;
    }
    // From the stored field, through the same rule.
    EXPECT_EQ(timeLeftOf("1717924320", kNow, standard).text, "5时12分");
    // kNow minus 1717924320 is 67680 seconds, that is 18h48m, so both the seconds and the
    // milliseconds form land on 5时12分.
    EXPECT_EQ(timeLeftOf("1717924320123", kNow, standard).text, "5时12分");
}

TEST(TimeLeft, AnUnreadableTimeGivesNothing) {
    EXPECT_EQ(timeLeftAt(std::nullopt, kNow, {}), TimeLeft{});
    for (const char* time : {"", "abc", "1718000000}", "2024年6月9日17时12分", "12:00"}) {
        EXPECT_EQ(timeLeftOf(time, kNow, {}), TimeLeft{}) << time;
    }
}

TEST(RowsByTimeLeft, SavableFirstThenUnknownThenExpiredEqualRowsKeepTheirOrder) {
    std::vector<TimeLeft> rows(7);
    rows[0].seconds = 300;
    rows[2].seconds = -5;
    rows[3].seconds = 300;
    rows[4].seconds = 100;
    rows[6].seconds = 0;
    // rows 1 and 5 unknown
    EXPECT_EQ(rowsByTimeLeft(rows), (std::vector<int>{4, 0, 3, 1, 5, 2, 6}));
    EXPECT_EQ(rowsByTimeLeft(rows, false), (std::vector<int>{0, 3, 4, 1, 5, 6, 2}));
    EXPECT_TRUE(rowsByTimeLeft({}).empty());
}

}  // namespace
}  // namespace veltrane
