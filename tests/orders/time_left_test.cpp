// Time left before an order's group runs out: both forms of the order time, the texts, the
// warning limit and the sorting, against a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/time_left.h"

namespace veltrane {
namespace {

constexpr std::int64_t kNow = 1717992000;  // 2024-06-10 12:00:00 China time

TEST(OrderUnixTime, ReadsStampsAndTheListsTimeText) {
    const struct {
        const char* text;
        std::optional<std::int64_t> unix;
    } cases[] = {
        {"1717924320", 1717924320},
        {"1717924320123", 1717924320},  // milliseconds
        {" 1717924320\r\n", 1717924320},
        {"0", 0},
        {"2024年6月9日17时12分", 1717924320},
        {"2024年6月9日17时12分30秒", 1717924350},
        {"2024年6月10日12时", kNow},
        {"2024年6月10日", kNow - 12 * 3600},  // midnight: no time of day
        {"2019年10月25日15时53分37秒", 1571990017},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-1717924320", std::nullopt},
        {"1717924320x", std::nullopt},
        {"2024年13月1日", std::nullopt},
        {"2024年2月30日", std::nullopt},
        {"2024年6月9日25时", std::nullopt},
        {"2024年6月9日17时12", std::nullopt},
        {"2024年6月9日分", std::nullopt},
        {"2024年6月9日17时12分30秒x", std::nullopt},
        {"99999年6月9日", std::nullopt},
        {"年月日", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orderUnixTime(c.text), c.unix) << c.text;
    }
}

TEST(TimeLeft, TextAndWarningAgainstAFixedClock) {
    const GroupTimeLimits standard{24, 2};
    const struct {
        std::string time;
        GroupTimeLimits limits;
        const char* text;
        bool warn;
    } cases[] = {
        {std::to_string(kNow - (18 * 3600 + 48 * 60)), standard, "5时12分", false},
        {"2024年6月9日17时12分", standard, "5时12分", false},
        {"2024年6月9日17时12分30秒", standard, "5时12分", false},
        {std::to_string(kNow - 22 * 3600), standard, "2时0分", false},  // exactly the limit
        {std::to_string(kNow - 22 * 3600 - 1), standard, "1时59分", true},
        {std::to_string(kNow - (22 * 3600 + 30 * 60)), standard, "1时30分", true},
        {std::to_string(kNow - 24 * 3600 + 59), standard, "0时0分", true},
        {std::to_string(kNow - 24 * 3600), standard, "已超时", true},
        {std::to_string(kNow - 30 * 24 * 3600), standard, "已超时", true},
        {std::to_string(kNow + 3600), standard, "25时0分", false},  // clock behind the shop's
        {std::to_string(kNow - (18 * 3600 + 48 * 60)), {48, 0}, "29时12分", false},
        {std::to_string(kNow - 48 * 3600), {48, 0}, "已超时", true},
        {std::to_string(kNow - 3600), {1, 0}, "已超时", true},
        {std::to_string(kNow - 60), {1, 1}, "0时59分", true},
        {std::to_string(kNow - 60), {1, 0}, "0时59分", false},
    };
    for (const auto& c : cases) {
        const TimeLeft left = timeLeftOf(c.time, kNow, c.limits);
        EXPECT_EQ(left.text, c.text) << c.time;
        EXPECT_EQ(left.warn, c.warn) << c.time;
        ASSERT_TRUE(left.seconds.has_value()) << c.time;
    }
}

TEST(TimeLeft, AnUnreadableTimeGivesNothing) {
    for (const char* time : {"", "abc", "2024年2月30日", "12:00"}) {
        EXPECT_EQ(timeLeftOf(time, kNow, {}), TimeLeft{}) << time;
    }
}

TEST(RowsByTimeLeft, LeastFirstUnknownLastEqualRowsKeepTheirOrder) {
    std::vector<TimeLeft> rows(6);
    rows[0].seconds = 300;
    rows[2].seconds = -5;
    rows[3].seconds = 300;
    rows[4].seconds = 100;
    // rows 1 and 5 unknown
    EXPECT_EQ(rowsByTimeLeft(rows), (std::vector<int>{2, 4, 0, 3, 1, 5}));
    EXPECT_EQ(rowsByTimeLeft(rows, false), (std::vector<int>{0, 3, 4, 2, 1, 5}));
    EXPECT_TRUE(rowsByTimeLeft({}).empty());
}

}  // namespace
}  // namespace veltrane
