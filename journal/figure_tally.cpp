#include "journal/figure_tally.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "journal/journal_days.h"
#include "text/charset.h"

namespace veltrane {

namespace {

std::optional<double> medianHours(std::vector<std::int64_t>& waits) {
    if (waits.empty()) {
        return std::nullopt;
    }
    const auto middle = waits.begin() + static_cast<std::ptrdiff_t>(waits.size() / 2);
    std::nth_element(waits.begin(), middle, waits.end());
    double median = static_cast<double>(*middle);
    if (waits.size() % 2 == 0) {
        median = (median + static_cast<double>(*std::max_element(waits.begin(), middle))) / 2;
    }
    return median / 3600.0;
}

const std::string& nameIn(const std::unordered_map<std::int64_t, std::string>& names,
                          std::int64_t id) {
    static const std::string none;
    const auto it = names.find(id);
    return it == names.end() ? none : it->second;
}

}  // namespace

void FigureTally::Counts::add(const Counts& other) {
    seen += other.seen;
    leftInTime += other.leftInTime;
    ranOut += other.ranOut;
    unknown += other.unknown;
}

FigureTally::FigureTally(std::unordered_map<std::int64_t, std::string> shopNames,
                         std::unordered_map<std::int64_t, std::string> goodsTexts,
                         std::int64_t firstDay, std::int64_t endDay)
    : shopNames_(std::move(shopNames)),
      goodsTexts_(std::move(goodsTexts)),
      firstDay_(firstDay),
      endDay_(endDay) {
    std::int64_t mostGoods = 0;
    for (const auto& [id, text] : goodsTexts_) {
        mostGoods = std::max(mostGoods, id);
    }
    itemOfGoods_.resize(static_cast<std::size_t>(std::min<std::int64_t>(mostGoods, 1 << 24)) + 1);
}

std::size_t FigureTally::item(std::int64_t day, Pass pass, std::int64_t shop, std::int64_t goods) {
    if (day_ != day || pass_ != pass) {
        closeDay();
        day_ = day;
        pass_ = pass;
    }
    return itemOf(shop, goods);
}

std::size_t FigureTally::itemOf(std::int64_t shop, std::int64_t goods) {
    // Goods are nearly always one shop's: found by their id, else by (shop, goods).
    const bool indexed = goods >= 0 && static_cast<std::uint64_t>(goods) < itemOfGoods_.size();
    if (indexed) {
        const std::size_t known = itemOfGoods_[static_cast<std::size_t>(goods)];
        if (known != 0 && items_[known - 1].shop == shop) {
            return known - 1;
        }
    }
    // Row ids: far below 2^32.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(shop) << 32) ^ static_cast<std::uint32_t>(goods);
    auto [found, added] = itemOf_.try_emplace(key, items_.size());
    if (added) {
        auto [slot, newShop] = shopSlotOf_.try_emplace(shop, shops_.size());
        if (newShop) {
            shops_.push_back(shop);
        }
        items_.push_back(Item{shop, goods, slot->second, {}});
        dayCounts_.resize(items_.size());
        if (indexed && itemOfGoods_[static_cast<std::size_t>(goods)] == 0) {
            itemOfGoods_[static_cast<std::size_t>(goods)] = items_.size();
        }
    }
    return found->second;
}

FigureTally::Counts& FigureTally::dayCounts(std::size_t index) {
    if (!dayCounts_[index].any()) {
        dayItems_.push_back(index);  // counted today from now on
    }
    return dayCounts_[index];
}

void FigureTally::count(std::int64_t day, Pass pass, std::int64_t shop, std::int64_t goods,
                        const Counts& counts) {
    if (day >= endDay_) {
        items_[itemOf(shop, goods)].waitingAfterPeriod -= counts.balance();
        return;
    }
    const std::size_t index = item(day, pass, shop, goods);
    dayCounts(index).add(counts);
    items_[index].period.counts.add(counts);
}

void FigureTally::addSeen(std::int64_t day, std::int64_t shop, std::int64_t goods,
                          std::int64_t count) {
    Counts counts;
    counts.seen = count;
    this->count(day, Pass::kSeen, shop, goods, counts);
}

void FigureTally::addLeft(std::int64_t day, std::int64_t shop, std::int64_t goods,
                          OrderOutcome outcome, std::int64_t count) {
    Counts counts;
    if (outcome == OrderOutcome::kLeftInTime) {
        counts.leftInTime = count;
    } else if (outcome == OrderOutcome::kRanOut) {
        counts.ranOut = count;
    } else {
        counts.unknown = count;
    }
    this->count(day, Pass::kLeft, shop, goods, counts);
}

void FigureTally::addWaitingNow(std::int64_t shop, std::int64_t goods, std::int64_t count) {
    closeDay();
    items_[itemOf(shop, goods)].waitingAfterPeriod += count;
}

void FigureTally::addWait(std::int64_t day, std::int64_t shop, std::int64_t goods,
                          std::int64_t seconds) {
    if (day >= endDay_) {
        return;
    }
    const std::size_t index = item(day, Pass::kWaits, shop, goods);
    items_[index].period.waits.push_back(seconds);
    dayWaits_.emplace_back(items_[index].shopSlot, seconds);
}

void FigureTally::closeDay() {
    if (!day_) {
        return;
    }
    Day& day = days_[*day_];
    day.shops.resize(shops_.size());
    for (const std::size_t index : dayItems_) {
        day.all.counts.add(dayCounts_[index]);
        day.shops[items_[index].shopSlot].counts.add(dayCounts_[index]);
        dayCounts_[index] = Counts{};
    }
    for (const auto& [slot, seconds] : dayWaits_) {
        day.all.waits.push_back(seconds);
        day.shops[slot].waits.push_back(seconds);
    }
    dayItems_.clear();
    dayWaits_.clear();
    day_.reset();
}

LeaveFigures FigureTally::rowOf(std::string key, std::string shop, std::int64_t waitingAtStart,
                                Group& group) const {
    LeaveFigures row;
    row.key = std::move(key);
    row.shop = std::move(shop);
    row.waitingAtStart = waitingAtStart;
    row.seen = group.counts.seen;
    row.leftInTime = group.counts.leftInTime;
    row.ranOut = group.counts.ranOut;
    row.unknown = group.counts.unknown;
    row.waitingAtEnd = waitingAtStart + group.counts.balance();
    if (row.leftInTime + row.ranOut > 0) {
        row.ranOutShare =
            static_cast<double>(row.ranOut) / static_cast<double>(row.leftInTime + row.ranOut);
    }
    row.medianHoursToLeave = medianHours(group.waits);
    return row;
}

// Shop slots in the order of the shops' names, then their ids.
std::vector<std::size_t> FigureTally::shopSlotsByName() const {
    std::vector<std::size_t> slots(shops_.size());
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        slots[slot] = slot;
    }
    std::sort(slots.begin(), slots.end(), [this](std::size_t a, std::size_t b) {
        return std::forward_as_tuple(nameIn(shopNames_, shops_[a]), shops_[a]) <
               std::forward_as_tuple(nameIn(shopNames_, shops_[b]), shops_[b]);
    });
    return slots;
}

// Every day of the period, each starting with what the day before ended with: a row for
// all shops and one per shop, where a count is not zero.
void FigureTally::addDayRows(PeriodFigures& figures, const std::vector<std::size_t>& slotsByName) {
    std::int64_t all = 0;
    std::vector<std::int64_t> shops(shops_.size());
    for (const Item& item : items_) {
        all += item.waitingAtStart();
        shops[item.shopSlot] += item.waitingAtStart();
    }
    for (std::int64_t day = firstDay_; day < endDay_; ++day) {
        const auto found = days_.find(day);
        Group none;
        Group& total = found == days_.end() ? none : found->second.all;
        if (total.counts.any() || all != 0) {
            figures.byDay.push_back(rowOf(dayText(day), "", all, total));
        }
        all += total.counts.balance();
        for (const std::size_t slot : slotsByName) {
            Group noneOfShop;
            Group& shop = found != days_.end() && slot < found->second.shops.size()
                              ? found->second.shops[slot]
                              : noneOfShop;
            if (shop.counts.any() || shops[slot] != 0) {
                figures.byDayAndShop.push_back(rowOf(
                    dayText(day), utf8ToGbk(nameIn(shopNames_, shops_[slot])), shops[slot], shop));
            }
            shops[slot] += shop.counts.balance();
        }
    }
}

PeriodFigures FigureTally::figures() {
    closeDay();
    const std::vector<std::size_t> slotsByName = shopSlotsByName();
    PeriodFigures figures;
    addDayRows(figures, slotsByName);
    std::vector<std::size_t> order(items_.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    const auto sortKey = [this](std::size_t index) {
        const Item& item = items_[index];
        return std::forward_as_tuple(nameIn(shopNames_, item.shop), nameIn(goodsTexts_, item.goods),
                                     item.shop, item.goods);
    };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sortKey(a) < sortKey(b); });
    for (const std::size_t index : order) {
        Item& item = items_[index];
        const std::int64_t waitingAtStart = item.waitingAtStart();
        if (item.period.counts.any() || waitingAtStart != 0 ||
            waitingAtStart + item.period.counts.balance() != 0) {
            figures.byGoodsAndShop.push_back(rowOf(utf8ToGbk(nameIn(goodsTexts_, item.goods)),
                                                   utf8ToGbk(nameIn(shopNames_, item.shop)),
                                                   waitingAtStart, item.period));
        }
    }
    return figures;
}

}  // namespace veltrane
