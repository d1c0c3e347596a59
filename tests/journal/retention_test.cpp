// Retention: the first update of a day removes what is older than the days the journal keeps.
#include <gtest/gtest.h>

#include "journal/journal_deliveries.h"
#include "journal/journal_figures.h"
#include "journal_fixture.h"

namespace veltrane::testing {
namespace {

class RetentionTest : public JournalTest {
  protected:
    void recordKeeping(int keepDays, JournalUpdate update) {
        update.keepDays = keepDays;
        record(update);
    }

    bool holds(const std::string& number) {
        JournalResult<std::optional<JournalOrderState>> found = journal().order(number);
        EXPECT_TRUE(found);
        return found && found.value().has_value();
    }

    // The times of the updates the journal keeps, all shops and 店A's own rows.
    std::vector<std::int64_t> updateTimes(std::optional<std::string> shop = std::nullopt) {
        FigureQuery all{0, at(1000), shop};
        JournalResult<std::vector<WaitingPoint>> points = waitingOverTime(journal(), all);
        EXPECT_TRUE(points);
        std::vector<std::int64_t> times;
        for (const WaitingPoint& point : points.value()) {
            times.push_back(point.time);
        }
        return times;
    }
};

TEST_F(RetentionTest, TheFirstUpdateOfADayRemovesWhatIsOlderThanTheDaysKept) {
    recordKeeping(3, update(at(1), {listed("店A", {placed("gone", at(0)), placed("stale", at(-1)),
                                                   placed("kept", at(1))})}));
    recordKeeping(3,
                  update(at(2), {listed("店A", {placed("stale", at(-1)), placed("kept", at(1))})}));
    recordKeeping(3, update(at(26), {shop("店A", ShopListing::kLoginRefused, {})}));
    ASSERT_EQ(queueDeliveries(journal(), {{"机器人", DeliveryReason::kNewOrder, "gone", at(2)},
                                          {"机器人", DeliveryReason::kNewOrder, "kept", at(26)}}),
              std::nullopt);

    // Day 4, 01:00, keeping 3 whole days: everything before day 1 goes.
    recordKeeping(3, update(at(97), {shop("店A", ShopListing::kLoginRefused, {})}));
    EXPECT_FALSE(holds("gone")) << "left at 02:00 on day 0";
    EXPECT_FALSE(holds("stale")) << "still waiting, but its deadline passed on day 0, 23:00";
    EXPECT_TRUE(holds("kept")) << "its deadline is day 1, 01:00";
    EXPECT_EQ(updateTimes(), (std::vector<std::int64_t>{at(26), at(97)}));
    EXPECT_EQ(updateTimes("店A"), (std::vector<std::int64_t>{at(26), at(97)}));
    const JournalResult<std::vector<Delivery>> pending = pendingDeliveries(journal(), "机器人");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending.value(),
              (std::vector<Delivery>{{"机器人", DeliveryReason::kNewOrder, "kept", at(26)}}));

    // Later the same day nothing more goes, whatever the setting says now.
    recordKeeping(1, update(at(98), {shop("店A", ShopListing::kLoginRefused, {})}));
    EXPECT_EQ(updateTimes(), (std::vector<std::int64_t>{at(26), at(97), at(98)}));

    // The next day keeps 1 day: everything before day 4 goes.
    recordKeeping(1, update(at(121), {shop("店A", ShopListing::kLoginRefused, {})}));
    EXPECT_EQ(updateTimes(), (std::vector<std::int64_t>{at(97), at(98), at(121)}));
    EXPECT_EQ(updateTimes("店A"), (std::vector<std::int64_t>{at(97), at(98), at(121)}));
    EXPECT_FALSE(holds("kept")) << "its deadline passed more than a day ago";
}

TEST_F(RetentionTest, PruningByHandKeepsWhatIsYoungerAndIsOneTransaction) {
    record(update(at(1), {listed("店A", {placed("A", at(0)), placed("B", at(0))})}));
    record(update(at(2), {listed("店A", {placed("B", at(0))})}));
    record(update(at(50), {listed("店A", {})}));
    // A left at 02:00 of day 0, B at 50:00 (day 2); keeping 1 day from day 2 keeps day 1 on.
    ASSERT_EQ(journal().pruneOlderThan(1, at(50)), std::nullopt);
    EXPECT_FALSE(holds("A"));
    EXPECT_TRUE(holds("B"));
    EXPECT_EQ(updateTimes(), (std::vector<std::int64_t>{at(50)}));
    EXPECT_EQ(journal().checkIntegrity(), std::nullopt);
}

}  // namespace
}  // namespace veltrane::testing
