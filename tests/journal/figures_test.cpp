// The figures of a journal with known content: two shops over two days.
#include <gtest/gtest.h>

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
              (Rows{{"2026-12-14", "店A", 4, 2, 1, 1.0 / 3, 2.75},
                    {"2026-12-14", "店B", 1, 0, 0, std::nullopt, std::nullopt},
                    {"2026-12-15", "店A", 0, 0, 1, 1.0, std::nullopt},
                    {"2026-12-15", "店B", 1, 1, 0, 0.0, 23.0}}));
}

TEST_F(FiguresTest, PerDayOfAllShopsTogether) {
    EXPECT_EQ(figures(bothDays()).byDay, (Rows{{"2026-12-14", "", 5, 2, 1, 1.0 / 3, 2.75},
                                               {"2026-12-15", "", 1, 1, 1, 0.5, 23.0}}));
}

TEST_F(FiguresTest, PerGoodsAndShop) {
    EXPECT_EQ(figures(bothDays()).byGoodsAndShop,
              (Rows{{"101[苹果]", "店A", 2, 1, 1, 0.5, 2.5},
                    {"202[梨]", "店A", 2, 1, 1, 0.5, 3.0},
                    {"101[苹果]", "店B", 1, 0, 0, std::nullopt, std::nullopt},
                    {"202[梨]", "店B", 1, 1, 0, 0.0, 23.0}}));
}

TEST_F(FiguresTest, APeriodAndAShopNarrowTheRows) {
    // The last day before 25:00 is day 1 alone.
    EXPECT_EQ(figures(lastDays(1, at(25))).byDayAndShop,
              (Rows{{"2026-12-15", "店A", 0, 0, 1, 1.0, std::nullopt},
                    {"2026-12-15", "店B", 1, 1, 0, 0.0, 23.0}}));
    EXPECT_EQ(figures(lastDays(2, at(25))).byDayAndShop.size(), 4u);
    EXPECT_EQ(figures(bothDays("店B")).byGoodsAndShop,
              (Rows{{"101[苹果]", "店B", 1, 0, 0, std::nullopt, std::nullopt},
                    {"202[梨]", "店B", 1, 1, 0, 0.0, 23.0}}));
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

}  // namespace
}  // namespace veltrane::testing
