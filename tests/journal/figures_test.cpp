// The figures of a journal with known content: two shops over two days.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_days.h"
#include "journal/journal_figures.h"
#include "journal_fixture.h"

namespace veltrane::testing {
namespace {

using Rows = std::vector<LeaveFigures>;
using Points = std::vector<WaitingPoint>;

// Day 0 is 2026-12-14. 店A lists a1 (00:30, 101), a2 (day -1 03:00, 101), a3 (day -1 00:30,
// 202) and a4 (00:00, 202); 店B lists b1 (01:00, 202) and, on day 1, b2 (23:00 of day 0, 101).
//   03:00  a1 and a4 left in time (2.5 h and 3 h), a3 ran out (listed at 01:00, past its
//          deadline 00:30); 店B's login refused
//   24:00  b1 left in time (23 h), b2 new; 店A's listing failed
//   25:00  a2 ran out (listed at 03:00, its deadline)
class FiguresTest : public JournalTest {
  protected:
    void SetUp() override {
        JournalTest::SetUp();
        const JournalOrder a1 = placed("a1", at(0.5), "101[苹果]");
        const JournalOrder a2 = placed("a2", at(-21), "101[苹果]");
        const JournalOrder a3 = placed("a3", at(-23.5), "202[梨]");
        const JournalOrder a4 = placed("a4", at(0), "202[梨]");
        const JournalOrder b1 = placed("b1", at(1), "202[梨]");
        const JournalOrder b2 = placed("b2", at(23), "101[苹果]");
        JournalShop b = listed("店B", {b1});
        b.hidden = 1;
        record(update(at(1), {listed("店A", {a1, a2, a3, a4}), b}));
        record(update(at(3), {listed("店A", {a2}), shop("店B", ShopListing::kLoginRefused, {})}));
        record(
            update(at(24), {shop("店A", ShopListing::kListingFailed, {a2}), listed("店B", {b2})}));
        record(update(at(25), {listed("店A", {}), listed("店B", {b2})}));
    }

    PeriodFigures figures(const FigureQuery& query) {
        JournalResult<PeriodFigures> figures = periodFigures(journal(), query);
        EXPECT_TRUE(figures) << journalFailureText(figures.failure());
        return figures ? figures.value() : PeriodFigures{};
    }

    static FigureQuery bothDays(std::optional<std::string> shop = std::nullopt) {
        return FigureQuery{at(0), at(48), std::move(shop)};
    }
};

TEST_F(FiguresTest, PerDayAndShop) {
    EXPECT_EQ(figures(bothDays()).byDayAndShop,
              (Rows{{"2026-12-14", "店A", 0, 4, 2, 1, 0, 1, 1.0 / 3, 2.75},
                    {"2026-12-14", "店B", 0, 1, 0, 0, 0, 1, std::nullopt, std::nullopt},
                    {"2026-12-15", "店A", 1, 0, 0, 1, 0, 0, 1.0, std::nullopt},
                    {"2026-12-15", "店B", 1, 1, 1, 0, 0, 1, 0.0, 23.0}}));
}

TEST_F(FiguresTest, PerDayOfAllShopsTogether) {
    EXPECT_EQ(figures(bothDays()).byDay, (Rows{{"2026-12-14", "", 0, 5, 2, 1, 0, 2, 1.0 / 3, 2.75},
                                               {"2026-12-15", "", 2, 1, 1, 1, 0, 1, 0.5, 23.0}}));
}

TEST_F(FiguresTest, PerGoodsAndShop) {
    EXPECT_EQ(figures(bothDays()).byGoodsAndShop,
              (Rows{{"101[苹果]", "店A", 0, 2, 1, 1, 0, 0, 0.5, 2.5},
                    {"202[梨]", "店A", 0, 2, 1, 1, 0, 0, 0.5, 3.0},
                    {"101[苹果]", "店B", 0, 1, 0, 0, 0, 1, std::nullopt, std::nullopt},
                    {"202[梨]", "店B", 0, 1, 1, 0, 0, 0, 0.0, 23.0}}));
}

TEST_F(FiguresTest, APeriodAndAShopNarrowTheRows) {
    // The last day before 25:00 is day 1 alone: what day 0 left waiting starts it.
    EXPECT_EQ(figures(lastDays(1, at(25))).byDayAndShop,
              (Rows{{"2026-12-15", "店A", 1, 0, 0, 1, 0, 0, 1.0, std::nullopt},
                    {"2026-12-15", "店B", 1, 1, 1, 0, 0, 1, 0.0, 23.0}}));
    EXPECT_EQ(figures(lastDays(2, at(25))).byDayAndShop.size(), 4u);
    EXPECT_EQ(figures(bothDays("店B")).byGoodsAndShop,
              (Rows{{"101[苹果]", "店B", 0, 1, 0, 0, 0, 1, std::nullopt, std::nullopt},
                    {"202[梨]", "店B", 0, 1, 1, 0, 0, 0, 0.0, 23.0}}));
    EXPECT_EQ(figures(bothDays("没有这家店")), PeriodFigures{});
}

TEST_F(FiguresTest, WaitingOrdersPerUpdate) {
    JournalResult<Points> all = waitingOverTime(journal(), bothDays());
    ASSERT_TRUE(all);
    // time, waiting, hidden, failed shops
    EXPECT_EQ(all.value(),
              (Points{{at(1), 5, 1, 0}, {at(3), 1, 0, 1}, {at(24), 2, 0, 1}, {at(25), 1, 0, 0}}));
    // One shop, its listing as a number; the window ends before 24:00.
    JournalResult<Points> b = waitingOverTime(journal(), FigureQuery{at(2), at(24), "店B"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b.value(), (Points{{at(3), 0, 0, 4}}));
}

TEST_F(FiguresTest, TheOldestCompleteListingOfFailedShops) {
    record(update(at(26), {shop("店A", ShopListing::kListingFailed, {}), listed("店B", {})}));
    const struct {
        std::vector<std::string> shops;
        std::optional<std::int64_t> listed;
    } cases[] = {
        {{"店A"}, at(25)},
        {{"店B"}, at(26)},
        {{"店B", "店A"}, at(25)},
        {{"店A", "没有这家店"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const JournalResult<std::optional<std::int64_t>> oldest = oldestListing(journal(), c.shops);
        ASSERT_TRUE(oldest);
        EXPECT_EQ(oldest.value(), c.listed) << c.shops.back();
    }
}

// A seeded history of three shops over six days, an update every three hours: orders arrive
// (some never described), leave, now and then come back; listings fail or are refused.
class GeneratedHistoryTest : public JournalTest {
  protected:
    void play(unsigned seed) {
        std::mt19937 random(seed);
        const auto chance = [&](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(random) < percent;
        };
        const char* const shops[] = {"店A", "店B", "店C"};
        const char* const goods[] = {"101[苹果]", "202[梨]", "303[桃]"};
        std::map<std::string, std::vector<JournalOrder>> live;
        std::vector<JournalOrder> gone;
        for (int hour = 1; hour < 6 * 24; hour += 3) {
            std::vector<JournalShop> listings;
            for (const char* name : shops) {
                std::vector<JournalOrder>& orders = live[name];
                std::erase_if(orders, [&](const JournalOrder& order) {
                    const bool leaves = chance(20);
                    if (leaves) {
                        gone.push_back(order);
                    }
                    return leaves;
                });
                for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n) {
                    const std::string number = std::string(name) + std::to_string(numbers_.size());
                    numbers_.push_back(number);
                    orders.push_back(chance(10) ? undescribed(number)
                                                : placed(number, at(hour - chance(30) * 30),
                                                         goods[random() % 3]));
                }
                if (!gone.empty() && chance(5)) {
                    orders.push_back(gone.back());  // back in the listing
                    gone.pop_back();
                }
                listings.push_back(chance(15)  ? shop(name, ShopListing::kListingFailed, {})
                                   : chance(5) ? shop(name, ShopListing::kLoginRefused, {})
                                               : listed(name, orders));
            }
            record(update(at(hour), std::move(listings)));
        }
    }

    struct Counts {
        std::int64_t start = 0, seen = 0, inTime = 0, ranOut = 0, unknown = 0, end = 0;
        bool operator==(const Counts&) const = default;
        bool any() const { return start + seen + inTime + ranOut + unknown + end > 0; }
    };

    // What the journal's orders say, counted one by one: per row key and shop over the days
    // [first, end) (`byGoods`: the whole period per goods).
    std::map<std::pair<std::string, std::string>, Counts> expected(std::int64_t first,
                                                                   std::int64_t end, bool byGoods) {
        std::map<std::pair<std::string, std::string>, Counts> rows;
        for (const std::string& number : numbers_) {
            JournalResult<std::optional<JournalOrderState>> known = journal().order(number);
            EXPECT_TRUE(known);
            if (!known || !known.value()) {
                continue;  // left before a listing saw it
            }
            const JournalOrderState& order = *known.value();
            const std::int64_t seen = chinaDay(order.firstSeen);
            const std::int64_t left = order.leftAt ? chinaDay(*order.leftAt) : end;  // or never
            for (std::int64_t day = first; day < end; ++day) {
                const std::int64_t to = byGoods ? end : day + 1;
                Counts& row = rows[{byGoods ? order.goods : dayText(day), order.shop}];
                row.start += seen < day && left >= day;
                row.seen += seen >= day && seen < to;
                if (order.leftAt && left >= day && left < to) {
                    (order.outcome == OrderOutcome::kLeftInTime ? row.inTime
                     : order.outcome == OrderOutcome::kRanOut   ? row.ranOut
                                                                : row.unknown)++;
                }
                row.end += seen < to && (!order.leftAt || left >= to);
                if (byGoods) {
                    break;
                }
            }
        }
        std::erase_if(rows, [](const auto& row) { return !row.second.any(); });
        return rows;
    }

    static std::map<std::pair<std::string, std::string>, Counts> countsOf(
        const std::vector<LeaveFigures>& rows) {
        std::map<std::pair<std::string, std::string>, Counts> counts;
        for (const LeaveFigures& row : rows) {
            EXPECT_EQ(row.waitingAtStart + row.seen,
                      row.leftInTime + row.ranOut + row.unknown + row.waitingAtEnd)
                << ::testing::PrintToString(row);
            counts[{row.key, row.shop}] = Counts{row.waitingAtStart, row.seen,    row.leftInTime,
                                                 row.ranOut,         row.unknown, row.waitingAtEnd};
        }
        return counts;
    }

    std::vector<std::string> numbers_;
};

TEST_F(GeneratedHistoryTest, EveryRowAddsUpAndTellsWhatTheOrdersDid) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(startAfresh());
        numbers_.clear();
        play(seed);
        for (int first = 0; first < 6; ++first) {
            for (int last = first; last < 6; last += 2) {
                SCOPED_TRACE("days " + std::to_string(first) + " to " + std::to_string(last));
                const FigureQuery query{at(24 * first), at(24 * (last + 1)), std::nullopt};
                JournalResult<PeriodFigures> figures = periodFigures(journal(), query);
                ASSERT_TRUE(figures);
                const std::int64_t from = chinaDay(query.from);
                const std::int64_t end = chinaDay(query.to - 1) + 1;
                EXPECT_EQ(countsOf(figures->byDayAndShop), expected(from, end, false));
                EXPECT_EQ(countsOf(figures->byGoodsAndShop), expected(from, end, true));
                std::optional<std::int64_t> waiting;  // as the day before ended
                for (const LeaveFigures& day : figures->byDay) {
                    EXPECT_EQ(day.waitingAtStart, waiting.value_or(day.waitingAtStart)) << day.key;
                    waiting = day.waitingAtEnd;
                }
                EXPECT_EQ(countsOf(figures->byDay).size(), figures->byDay.size());
            }
        }
    }
}

}  // namespace
}  // namespace veltrane::testing
