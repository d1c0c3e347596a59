// Adding up the figures of a period (journal_figures.h) from what the journal reads out in
// four passes, the first three in day order: the orders first seen per day, shop and goods
// (counted in SQL), the orders that left per day, shop, goods and outcome (counted in SQL),
// both from the period's first day on, the wait of every order that left in time, and the
// orders waiting now per shop and goods. Each pass adds into its goods and shop (an "item")
// for the day at hand; when the day changes, the day is added up into its rows per day and per
// day and shop (with the medians of its waits), so only one day's counts are ever held per
// item. Days after the period only count towards what was waiting at its start: the orders
// waiting now, less those seen since the period began, plus those that left since. Each day
// then starts with what the day before ended with.
// Grouping all three ways in SQL cost more than reading the rows (each grouping needed its own
// sort of a period's 300,000 orders), and so did a hash table of every group.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal/journal_figures.h"

namespace veltrane {

class FigureTally {
  public:
    // Names (UTF-8) of the shop and goods ids the rows use; ids without a name count as "".
    // The period: the China-time days [firstDay, endDay).
    FigureTally(std::unordered_map<std::int64_t, std::string> shopNames,
                std::unordered_map<std::int64_t, std::string> goodsTexts, std::int64_t firstDay,
                std::int64_t endDay);

    // Within each pass (all calls of one of these in a row) the days never go back. `day` is
    // a China-time day number, never before firstDay; seen and left count after the period
    // too.
    void addSeen(std::int64_t day, std::int64_t shop, std::int64_t goods, std::int64_t count);
    void addLeft(std::int64_t day, std::int64_t shop, std::int64_t goods, OrderOutcome outcome,
                 std::int64_t count);
    // The wait (left − order time) of an order that left in time, for the medians.
    void addWait(std::int64_t day, std::int64_t shop, std::int64_t goods, std::int64_t seconds);
    // The orders of the shop and goods waiting now (any order of the day).
    void addWaitingNow(std::int64_t shop, std::int64_t goods, std::int64_t count);

    // The rows (texts GBK), ordered as journal_figures.h says.
    PeriodFigures figures();

  private:
    struct Counts {
        std::int64_t seen = 0;
        std::int64_t leftInTime = 0;
        std::int64_t ranOut = 0;
        std::int64_t unknown = 0;  // left with an unknown outcome: the row is shown, no count

        void add(const Counts& other);
        bool any() const { return seen + leftInTime + ranOut + unknown > 0; }
        // What the day (period) adds to the orders waiting.
        std::int64_t balance() const { return seen - leftInTime - ranOut - unknown; }
    };
    struct Group {
        Counts counts;
        std::vector<std::int64_t> waits;  // of the orders that left in time
    };
    struct Day {
        Group all;
        std::vector<Group> shops;  // by shop slot
    };
    struct Item {
        std::int64_t shop = 0;
        std::int64_t goods = 0;
        std::size_t shopSlot = 0;
        Group period;
        // Waiting now, less what the days after the period added.
        std::int64_t waitingAfterPeriod = 0;
        std::int64_t waitingAtStart() const { return waitingAfterPeriod - period.counts.balance(); }
    };

    enum class Pass { kSeen, kLeft, kWaits };

    std::size_t item(std::int64_t day, Pass pass, std::int64_t shop, std::int64_t goods);
    std::size_t itemOf(std::int64_t shop, std::int64_t goods);
    // Adds `counts` of the day to its item: after the period only to what was waiting.
    void count(std::int64_t day, Pass pass, std::int64_t shop, std::int64_t goods,
               const Counts& counts);
    Counts& dayCounts(std::size_t item);
    void closeDay();
    LeaveFigures rowOf(std::string key, std::string shop, std::int64_t waitingAtStart,
                       Group& group) const;
    void addDayRows(PeriodFigures& figures, const std::vector<std::size_t>& slotsByName);
    std::vector<std::size_t> shopSlotsByName() const;

    std::unordered_map<std::int64_t, std::string> shopNames_;
    std::unordered_map<std::int64_t, std::string> goodsTexts_;
    std::int64_t firstDay_;
    std::int64_t endDay_;
    std::vector<std::size_t> itemOfGoods_;                   // goods id → item + 1 (0: none yet)
    std::unordered_map<std::uint64_t, std::size_t> itemOf_;  // (shop, goods) → items_
    std::vector<Item> items_;
    std::unordered_map<std::int64_t, std::size_t> shopSlotOf_;
    std::vector<std::int64_t> shops_;  // by slot

    // The day at hand, of one pass.
    std::optional<std::int64_t> day_;
    Pass pass_ = Pass::kSeen;
    std::vector<Counts> dayCounts_;                               // by item
    std::vector<std::size_t> dayItems_;                           // the items counted today
    std::vector<std::pair<std::size_t, std::int64_t>> dayWaits_;  // (shop slot, seconds)

    std::map<std::int64_t, Day> days_;
};

}  // namespace veltrane
