/*
 * Turns an update's per-shop view into the journal's record and writes it to the order journal.
 * journalUpdateOf builds one JournalShop per shop through journalOrdersOf and journalOrderOf,
 * which give each order its time, deadline and whether the store held it before.
 * recordLeavingInJournal and recordInJournal each open the journal, record one transaction and
 * turn every fault into a plain returned value instead of a throw.
 */
#include "orders/update_journal.h"

#include <exception>
#include <unordered_map>
#include <utility>

#include "core/saturating_time.h"
#include "journal/journal_file.h"
#include "orders/time_left.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

constexpr std::int64_t kHourSeconds = 3600;

// An order built from a record is one the store holds. Its deadline is the order time plus
// groupHours hours: at 24 hours, an order at 1718000000 gets 1718086400; an unreadable time leaves
// both time and deadline empty.
JournalOrder journalOrderOf(const OrderRecord& record, int groupHours) {
    JournalOrder order{record.orderSn, record.groupId, record.goods, record.variant, {}, {}};
    order.stored = true;
    order.orderTime = orderUnixTime(record.time);
    if (order.orderTime) {
        order.deadline =
            saturatingAdd(*order.orderTime, saturatingMultiply(groupHours, kHourSeconds));
    }
    return order;
}

// The shop's orders for the journal: the listing's numbers with what the records tell of
// them, or, for a listing that judges nothing, the records the store keeps for the shop.
std::vector<JournalOrder> journalOrdersOf(const UpdatedShop& shop, int groupHours,
                                          const std::unordered_set<std::string>& numbersBefore) {
    std::vector<JournalOrder> orders;
    // Every order passes through here, so storedBefore is set the same way for dropped, kept and
    // listed ones.
    const auto add = [&orders, &numbersBefore](JournalOrder order) {
        order.storedBefore = numbersBefore.contains(order.number);
        orders.push_back(std::move(order));
    };
    // Dropped records come first and are marked dropped, whatever kind of listing the shop had.
    for (const OrderRecord& record : shop.dropped) {
        JournalOrder order = journalOrderOf(record, groupHours);
        order.dropped = true;
        add(std::move(order));
    }
    if (!judgesOrders(shop.listing)) {
        for (const OrderRecord& record : shop.records) {
            add(journalOrderOf(record, groupHours));
        }
        return orders;
    }
    // A judging listing gives its orders in listing order: a record whose number the listing lacks
    // is left out, and on a number repeated among the records the first wins.
    std::unordered_map<std::string, const OrderRecord*> byNumber;
    for (const OrderRecord& record : shop.records) {
        byNumber.emplace(record.orderSn, &record);
    }
    for (const std::string& number : shop.listed) {
        const auto it = byNumber.find(number);
        // A listed number without a record (its detail failed and the store did not hold it) is
        // passed with the number alone.
        add(it != byNumber.end() ? journalOrderOf(*it->second, groupHours)
                                 : JournalOrder{number, {}, {}, {}, {}, {}});
    }
    return orders;
}

int hiddenCount(const std::vector<OrderRecord>& records, const std::string& hideFeature) {
    // No feature means nothing is hidden, without searching.
    if (hideFeature.empty()) {
        return 0;
    }
    int hidden = 0;
    for (const OrderRecord& record : records) {
        hidden += findGbk(record.receiver, hideFeature) != std::string_view::npos ? 1 : 0;
    }
    return hidden;
}

}  // namespace

JournalUpdate journalUpdateOf(std::int64_t time, const std::vector<UpdatedShop>& shops,
                              int groupHours, const std::string& hideFeature, int keepDays,
                              const std::unordered_set<std::string>& numbersBefore) {
    JournalUpdate update;
    update.time = time;
    update.keepDays = keepDays;
    update.shops.reserve(shops.size());
    for (const UpdatedShop& shop : shops) {
        update.shops.push_back(JournalShop{shop.name, shop.listing,
                                           static_cast<int>(shop.records.size()),
                                           hiddenCount(shop.records, hideFeature),
                                           journalOrdersOf(shop, groupHours, numbersBefore)});
    }
    return update;
}

JournalOutcome recordInJournal(AppContext& context, const JournalUpdate& update) {
    JournalOutcome outcome;
    try {
        JournalResult<OpenedJournal> opened = Journal::open(orderJournalPath(context.paths()));
        if (!opened) {
            outcome.problem = journalFailureText(opened.failure());
            return outcome;
        }
        JournalResult<RecordedUpdate> recorded = opened->journal->recordUpdate(update);
        if (!recorded) {
            outcome.problem = journalFailureText(recorded.failure());
            return outcome;
        }
        // The recording's notice is preferred over the opening's; with neither, problem stays
        // empty.
        outcome.problem = recorded->notice ? recorded->notice : opened->notice;
        outcome.newNumbers = std::move(recorded->newNumbers);
    } catch (const std::exception& error) {
        // Out of memory: the update goes on with the store's rule.
        outcome.newNumbers.reset();
        outcome.problem = std::string("订单历史记录失败: ") + error.what();
    }
    return outcome;
}

std::optional<std::vector<std::string>> recordLeavingInJournal(AppContext& context,
                                                               const JournalUpdate& update) {
    try {
        JournalResult<OpenedJournal> opened = Journal::open(orderJournalPath(context.paths()));
        if (!opened) {
            // Only a journal held by another writer gives nothing, so the caller keeps the leaving
            // orders in the store; any other fault gives an empty list and they leave unannounced
            // here.
            return opened.failure().kind == JournalFailureKind::kLocked
                       ? std::nullopt
                       : std::optional(std::vector<std::string>{});
        }
        JournalResult<RecordedUpdate> recorded = opened->journal->recordLeaving(update);
        if (!recorded) {
            return recorded.failure().kind == JournalFailureKind::kLocked
                       ? std::nullopt
                       : std::optional(std::vector<std::string>{});
        }
        return std::move(recorded->newNumbers);
    } catch (const std::exception&) {
        return std::vector<std::string>{};  // out of memory: the update's own recording says so
    }
}

}  // namespace veltrane
