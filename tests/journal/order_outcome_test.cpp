// How the journal judges an order that is gone, and which orders are new: only a complete
// listing decides, and a number once seen is never new again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_deliveries.h"
#include "journal_fixture.h"

namespace veltrane::testing {
namespace {

using Numbers = std::vector<std::string>;

class OrderOutcomeTest : public JournalTest {};

// Order A, placed at 00:00 (deadline 24:00), is listed by a first update; the second update
// does not list it. Ran out needs a listing at or after the deadline, left in time an update
// before it; anything else nobody can know.
TEST_F(OrderOutcomeTest, AnOrderIsJudgedByWhenItWasLastSeenAndWhenItWasFoundGone) {
    const struct {
        const char* what;
        ShopListing listing;
        double seen;   // hours of the first update
        double hours;  // of the second update
        OrderOutcome outcome;
    } cases[] = {
        {"gone before its deadline", ShopListing::kComplete, 1, 23.5, OrderOutcome::kLeftInTime},
        {"seen at its deadline", ShopListing::kComplete, 24, 25, OrderOutcome::kRanOut},
        {"seen after its deadline", ShopListing::kComplete, 30, 31, OrderOutcome::kRanOut},
        {"seen before and found gone at its deadline", ShopListing::kComplete, 1, 24,
         OrderOutcome::kUnknown},
        {"seen before and found gone after it (an outage, a machine asleep)",
         ShopListing::kComplete, 1, 30, OrderOutcome::kUnknown},
        {"gone while some details failed", ShopListing::kDetailsFailed, 1, 2,
         OrderOutcome::kLeftInTime},
        {"the shop's listing failed", ShopListing::kListingFailed, 1, 30, OrderOutcome::kWaiting},
        {"the shop's login was refused", ShopListing::kLoginRefused, 1, 30, OrderOutcome::kWaiting},
        {"the listing was cut off", ShopListing::kCutOff, 1, 30, OrderOutcome::kWaiting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh());
        record(update(at(c.seen), {listed("店A", {placed("A", at(0)), placed("B", at(0))})}));
        record(update(at(c.hours), {shop("店A", c.listing, {placed("B", at(0))})}));

        const JournalOrderState a = state("A");
        EXPECT_EQ(a.outcome, c.outcome);
        const bool judged = c.outcome != OrderOutcome::kWaiting;
        EXPECT_EQ(a.leftAt, judged ? std::optional(at(c.hours)) : std::nullopt);
        EXPECT_EQ(a.lastSeen, at(c.seen)) << "the last listing that held it";
        EXPECT_EQ(state("B").outcome, OrderOutcome::kWaiting);
    }
}

TEST_F(OrderOutcomeTest, AnOrderGoneWhileItsShopFailedIsJudgedByTheNextCompleteListing) {
    record(update(at(1), {listed("店A", {placed("A", at(0)), placed("B", at(20))})}));
    record(update(at(2), {shop("店A", ShopListing::kListingFailed, {})}));
    record(update(at(3), {shop("店A", ShopListing::kLoginRefused, {})}));
    record(update(at(30), {listed("店A", {})}));

    // A (deadline 24:00) was last seen at 01:00 and found gone at 30:00: it may have filled
    // before its deadline or run out; nobody saw which. B (deadline 44:00) left in time.
    EXPECT_EQ(state("A").outcome, OrderOutcome::kUnknown);
    EXPECT_EQ(state("B").outcome, OrderOutcome::kLeftInTime);
    EXPECT_EQ(state("A").leftAt, at(30));
    EXPECT_EQ(state("A").lastSeen, at(1));
}

TEST_F(OrderOutcomeTest, AnOrderWithoutAKnownDeadlineLeavesWithAnUnknownOutcome) {
    record(update(at(1), {listed("店A", {undescribed("A")})}));
    record(update(at(2), {listed("店A", {})}));
    EXPECT_EQ(state("A").outcome, OrderOutcome::kUnknown);
    EXPECT_EQ(state("A").leftAt, at(2));
}

TEST_F(OrderOutcomeTest, DetailsLearnedLaterFillAnOrderListedWithoutThem) {
    record(update(at(1), {shop("店A", ShopListing::kDetailsFailed, {undescribed("A")})}));
    record(update(at(2), {listed("店A", {placed("A", at(0), "7[桃]")})}));
    record(update(at(3), {shop("店A", ShopListing::kDetailsFailed, {undescribed("A")})}));

    const JournalOrderState a = state("A");
    EXPECT_EQ(a.deadline, at(24));
    EXPECT_EQ(a.orderTime, at(0));
    EXPECT_EQ(a.goods, "7[桃]");
    EXPECT_EQ(a.group, "GA");
    EXPECT_EQ(a.firstSeen, at(1));
    EXPECT_EQ(a.lastSeen, at(3)) << "the shop's last complete listing";
}

TEST_F(OrderOutcomeTest, AnOrderIsNewWhenFirstStoredWithItsRecordAndOnlyThen) {
    // First sight: new, in listing order, each number once.
    EXPECT_EQ(
        record(update(
            at(1), {listed("店A", {placed("A1", at(0)), placed("A2", at(0)), placed("A1", at(0))}),
                    listed("店B", {placed("B1", at(0))})})),
        (Numbers{"A1", "A2", "B1"}));
    // An expired login and an outage: nothing is decided. B9, carried over with its record
    // while B failed, was stored by an update whose journal never recorded it: new now.
    EXPECT_EQ(record(update(at(2), {shop("店A", ShopListing::kLoginRefused, {}),
                                    shop("店B", ShopListing::kListingFailed,
                                         {placed("B1", at(0)), placed("B9", at(0))})})),
              Numbers{"B9"});
    // Back again: A1 and A2 return, A3 is new.
    EXPECT_EQ(
        record(update(
            at(3), {listed("店A", {placed("A1", at(0)), placed("A2", at(0)), placed("A3", at(0))}),
                    listed("店B", {placed("B1", at(0)), placed("B9", at(0))})})),
        Numbers{"A3"});
    EXPECT_EQ(state("B9").firstSeen, at(2));

    // Judged gone, then listed again (a re-login, a listing that had skipped it): waiting
    // again, not new, first seen kept.
    record(update(at(4), {listed("店A", {placed("A2", at(0)), placed("A3", at(0))})}));
    EXPECT_EQ(state("A1").outcome, OrderOutcome::kLeftInTime);
    EXPECT_EQ(record(update(at(5), {listed("店A", {placed("A1", at(0)), placed("A2", at(0)),
                                                   placed("A3", at(0))})})),
              Numbers{});
    const JournalOrderState returned = state("A1");
    EXPECT_EQ(returned.outcome, OrderOutcome::kWaiting);
    EXPECT_EQ(returned.leftAt, std::nullopt);
    EXPECT_EQ(returned.firstSeen, at(1));

    // An order that moves to another shop's listing is that shop's now, and not new.
    EXPECT_EQ(record(update(at(6), {listed("店B", {placed("A3", at(0))})})), Numbers{});
    EXPECT_EQ(state("A3").shop, "店B");

    // The journal remembers across a restart.
    ASSERT_TRUE(reopen());
    EXPECT_EQ(record(update(at(7), {listed("店A", {placed("A1", at(0)), placed("A4", at(0))})})),
              Numbers{"A4"});
}

TEST_F(OrderOutcomeTest, ANumberListedWithoutItsRecordIsNewWhenItsRecordIsFirstStored) {
    record(update(at(0), {listed("店A", {})}));
    // Its detail failed: listed, not stored, not new.
    EXPECT_EQ(record(update(at(1), {shop("店A", ShopListing::kDetailsFailed,
                                         {placed("X", at(0)), undescribed("N")})})),
              Numbers{"X"});
    EXPECT_EQ(record(update(at(2), {listed("店A", {placed("X", at(0)), placed("N", at(0))})})),
              Numbers{"N"});
    EXPECT_EQ(record(update(at(3), {listed("店A", {placed("X", at(0)), placed("N", at(0))})})),
              Numbers{});
}

TEST_F(OrderOutcomeTest, TheStoredOrdersOfAListingThatDecidesNothingAreNewAllTheSame) {
    record(update(at(0), {listed("店A", {placed("A", at(0))})}));
    // Cut off, or the login refused part-way through the details: what was stored is new,
    // nothing is judged.
    EXPECT_EQ(record(update(at(1), {shop("店A", ShopListing::kCutOff,
                                         {placed("A", at(0)), placed("C", at(0))})})),
              Numbers{"C"});
    EXPECT_EQ(
        record(update(at(2), {shop("店A", ShopListing::kLoginRefused, {placed("R", at(0))})})),
        Numbers{"R"});
    EXPECT_EQ(state("A").outcome, OrderOutcome::kWaiting);
    EXPECT_EQ(record(update(at(3), {listed("店A", {placed("C", at(0)), placed("R", at(0))})})),
              Numbers{});
}

TEST_F(OrderOutcomeTest, ANewJournalTakesWhatTheStoreHeldBeforeAsToldAndTheRestAsNew) {
    JournalOrder before = placed("S", at(0));
    before.storedBefore = true;
    EXPECT_EQ(record(update(at(1), {listed("店A", {before, placed("F", at(0))})})), Numbers{"F"});
    // From then on the journal decides: a stored order it never announced is new.
    JournalOrder again = placed("K", at(0));
    again.storedBefore = true;
    EXPECT_EQ(record(update(at(2), {listed("店A", {before, placed("F", at(0)), again})})),
              Numbers{"K"});
}

TEST_F(OrderOutcomeTest, AStoredOrderARobotWasToldOfAsNewIsNotAnnouncedAgain) {
    record(update(at(0), {listed("店A", {})}));
    // Two orders the store held that the journal never recorded: one announced by an update
    // whose journal could not be written (a robot took it as new), one stored by an update
    // killed before its journal's commit.
    const Delivery told{"群", DeliveryReason::kNewOrder, "T", at(0.5)};
    ASSERT_FALSE(markDelivered(journal(), {told}, at(0.5)));
    JournalOrder t = placed("T", at(0));
    JournalOrder k = placed("K", at(0));
    t.storedBefore = k.storedBefore = true;
    EXPECT_EQ(record(update(at(1), {listed("店A", {t, k})})), Numbers{"K"});
}

TEST_F(OrderOutcomeTest, AnOrderOnlyTheStoreHeldLeavesAsFarAsAnyoneCanTell) {
    record(update(at(0), {listed("店A", {})}));
    // Stored by an update killed before its journal's commit, no longer listed now: gone
    // before its deadline it left in time; after it, nobody saw whether it ran out.
    JournalOrder early = placed("E", at(0));
    JournalOrder late = placed("L", at(-30));
    for (JournalOrder* order : {&early, &late}) {
        order->storedBefore = true;
        order->dropped = true;
    }
    EXPECT_EQ(record(update(at(2), {listed("店A", {early, late})})), (Numbers{"E", "L"}));
    EXPECT_EQ(state("E").outcome, OrderOutcome::kLeftInTime);
    EXPECT_EQ(state("L").outcome, OrderOutcome::kUnknown);
    EXPECT_LT(state("L").lastSeen, *state("L").deadline) << "no listing is known to have held it";
    // Dropped while its shop decided nothing: it waits.
    JournalOrder waiting = placed("W", at(0));
    waiting.storedBefore = waiting.dropped = true;
    record(update(at(3), {shop("店A", ShopListing::kLoginRefused, {waiting})}));
    EXPECT_EQ(state("W").outcome, OrderOutcome::kWaiting);
}

TEST_F(OrderOutcomeTest, OrdersLeavingTheStoreAreKnownToTheJournalBeforeTheStoreDropsThemOnce) {
    record(update(at(0), {listed("店A", {})}));
    JournalOrder leaving = placed("X", at(0));
    leaving.storedBefore = leaving.dropped = true;
    JournalUpdate before = update(at(1), {shop("店A", ShopListing::kLoginRefused, {leaving})});
    before.pushes.robots = {"群"};
    // Recorded before the store write: announced and owed, though no update is recorded yet.
    const JournalResult<RecordedUpdate> early = journal().recordLeaving(before);
    ASSERT_TRUE(early) << journalFailureText(early.failure());
    EXPECT_EQ(early->newNumbers, Numbers{"X"});
    const JournalResult<std::vector<Delivery>> owed = pendingDeliveries(journal(), "群");
    ASSERT_TRUE(owed);
    EXPECT_EQ(owed.value(), (std::vector<Delivery>{{"群", DeliveryReason::kNewOrder, "X", at(1)}}));
    // Whether the update's own record follows (or a kill prevents it), X is not new again.
    EXPECT_EQ(record(before), Numbers{});
    EXPECT_EQ(state("X").outcome, OrderOutcome::kWaiting);
}

}  // namespace
}  // namespace veltrane::testing
