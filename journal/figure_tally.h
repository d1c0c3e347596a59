// Counting the figures of a period (journal_figures.h) from the orders read out of the
// journal: one pass over the orders first seen in the period and one over the orders that left
// in it, each in time order. Each row is counted into its goods and shop (an "item") for the
// day at hand; when the day changes, the day is added up into its rows per day and per day and
// shop (with the medians of its waits), so only one day's counts are ever held per item.
// Grouping in SQL cost more than reading the rows (a period of 30 days of a large merchant is
// 300,000 rows, and each grouping needed its own sort), and so did a hash table of every
// group.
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
    FigureTally(std::unordered_map<std::int64_t, std::string> shopNames,
                std::unordered_map<std::int64_t, std::string> goodsTexts);

    // Within each pass (all addSeen calls, then all addLeft calls, or the other way round)
    // the days never go back. `day` is a China-time day number.
    void addSeen(std::int64_t day, std::int64_t shop, std::int64_t goods);
    // `waitSeconds` (left − order time) counts for the median of the orders that left in time.
    void addLeft(std::int64_t day, std::int64_t shop, std::int64_t goods, OrderOutcome outcome,
                 std::optional<std::int64_t> waitSeconds);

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
    };

    std::size_t item(std::int64_t day, bool leftPass, std::int64_t shop, std::int64_t goods);
    void closeDay();
    LeaveFigures rowOf(std::string key, std::string shop, Group& group) const;
    std::vector<std::size_t> shopSlotsByName() const;

    std::unordered_map<std::int64_t, std::string> shopNames_;
    std::unordered_map<std::int64_t, std::string> goodsTexts_;
    std::vector<std::size_t> itemOfGoods_;                   // goods id → item + 1 (0: none yet)
    std::unordered_map<std::uint64_t, std::size_t> itemOf_;  // (shop, goods) → items_
    std::vector<Item> items_;
    std::unordered_map<std::int64_t, std::size_t> shopSlotOf_;
    std::vector<std::int64_t> shops_;  // by slot

    // The day at hand, of one pass.
    std::optional<std::int64_t> day_;
    bool leftPass_ = false;
    std::vector<Counts> dayCounts_;                               // by item
    std::vector<std::size_t> dayItems_;                           // the items counted today
    std::vector<std::pair<std::size_t, std::int64_t>> dayWaits_;  // (shop slot, seconds)

    std::map<std::int64_t, Day> days_;
};

// The China-time day number of a Unix time, and its text "2026-12-14".
std::int64_t chinaDay(std::int64_t unixTime);
std::string dayText(std::int64_t day);

}  // namespace veltrane
