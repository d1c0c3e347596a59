#include "journal/update_recorder.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "journal/journal_deliveries.h"
#include "text/charset.h"

namespace veltrane {

namespace {

constexpr const char* kInsertUpdate =
    "INSERT INTO updates(time, waiting, hidden, failed_shops) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kFindShop = "SELECT id FROM shops WHERE name = ?1";
constexpr const char* kInsertShop = "INSERT INTO shops(name) VALUES(?1)";
constexpr const char* kFindGoods = "SELECT id FROM goods WHERE text = ?1";
constexpr const char* kInsertGoods = "INSERT INTO goods(text) VALUES(?1)";
constexpr const char* kLastListed = "SELECT last_listed FROM shops WHERE id = ?1";
constexpr const char* kShopListed = "UPDATE shops SET last_listed = ?2 WHERE id = ?1";
constexpr const char* kInsertShopUpdate =
    "INSERT OR REPLACE INTO shop_updates(shop_id, update_id, waiting, hidden, listing) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kWaitingOfShop =
    "SELECT id, number, deadline IS NULL, announced_at IS NOT NULL FROM orders "
    "WHERE shop_id = ?1 AND left_at IS NULL";
constexpr const char* kKnownOrder =
    "SELECT id, announced_at IS NOT NULL FROM orders WHERE number = ?1";
// ?8 the update's time, ?9 its day.
constexpr const char* kInsertOrder =
    "INSERT INTO orders(number, shop_id, group_id, goods_id, variant, order_time, deadline, "
    "first_seen, seen_day, last_seen) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8) "
    "ON CONFLICT(number) DO NOTHING";
// Known details stay when the listing brings none (a detail that failed this time).
constexpr const char* kDetailsSet =
    "group_id = CASE WHEN ?3 <> '' THEN ?3 ELSE group_id END, "
    "goods_id = COALESCE(?4, goods_id), "
    "variant = CASE WHEN ?5 <> '' THEN ?5 ELSE variant END, "
    "order_time = COALESCE(?6, order_time), deadline = COALESCE(?7, deadline)";
const std::string kReturnOrder =
    std::string("UPDATE orders SET shop_id = ?2, left_at = NULL, left_day = NULL, outcome = 0, ") +
    "wait = NULL, last_seen = ?8, " + kDetailsSet + " WHERE number = ?1";
const std::string kFillDetails = std::string("UPDATE orders SET ") + kDetailsSet + " WHERE id = ?1";
constexpr const char* kAnnounce = "UPDATE orders SET announced_at = ?2 WHERE id = ?1";
// An order only ever seen in the store, gone from it now. After a judging listing (?10) it
// left: in time when that is before its deadline, otherwise nobody knows; no listing is known
// to have held it, so its last_seen is its order time. After one that decides nothing it waits.
constexpr const char* kInsertDropped =
    "INSERT INTO orders(number, shop_id, group_id, goods_id, variant, order_time, deadline, "
    "first_seen, seen_day, last_seen, left_at, left_day, outcome, wait) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, CASE WHEN ?10 THEN COALESCE(?6, ?8) ELSE ?8 END, "
    "CASE WHEN ?10 THEN ?8 END, "
    "CASE WHEN ?10 THEN ?9 END, "
    "CASE WHEN NOT ?10 THEN 0 WHEN ?8 < ?7 THEN 1 ELSE 3 END, "
    "CASE WHEN ?10 AND ?8 < ?7 THEN ?8 - ?6 END) ON CONFLICT(number) DO NOTHING";
// ?2 the update's time, ?3 the shop's previous complete listing, ?4 the update's day. Ran out
// needs a listing at or after the deadline; left in time needs the update before it.
constexpr const char* kLeaveOrder =
    "UPDATE orders SET left_at = ?2, left_day = ?4, "
    "last_seen = MAX(last_seen, COALESCE(?3, last_seen)), "
    "outcome = CASE WHEN deadline IS NULL THEN 3 "
    "  WHEN MAX(last_seen, COALESCE(?3, last_seen)) >= deadline THEN 2 "
    "  WHEN ?2 < deadline THEN 1 ELSE 3 END, "
    "wait = CASE WHEN MAX(last_seen, COALESCE(?3, last_seen)) < deadline AND ?2 < deadline "
    "  THEN ?2 - order_time END "
    "WHERE id = ?1";
constexpr const char* kHasUpdates = "SELECT EXISTS(SELECT 1 FROM updates)";
// A robot was told of the order as new: by an update whose journal could not record it.
constexpr const char* kToldAsNew = "SELECT DISTINCT subject FROM deliveries WHERE reason = 1";

JournalResult<std::int64_t> idOf(SqlDatabase& db, const char* find, const char* insert,
                                 const std::string& text) {
    SqlStatement& select = db.cached(find);
    select.bind(1, text);
    const bool found = select.step();
    const std::int64_t id = found ? select.integer(0) : 0;
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    if (found) {
        return id;
    }
    SqlStatement& add = db.cached(insert);
    add.bind(1, text);
    if (SqlStatus error = add.run()) {
        return journalFailureOf(*error);
    }
    return db.lastInsertId();
}

// The details of an order bound as ?3..?7 of kInsertOrder, kReturnOrder and kFillDetails.
JournalStatus bindDetails(SqlDatabase& db, SqlStatement& statement, const JournalOrder& order) {
    std::optional<std::int64_t> goodsId;
    if (!order.goods.empty()) {
        JournalResult<std::int64_t> id = goodsIdOf(db, gbkToUtf8(order.goods));
        if (!id) {
            return id.failure();
        }
        goodsId = id.value();
    }
    statement.bind(3, gbkToUtf8(order.group))
        .bind(4, goodsId)
        .bind(5, gbkToUtf8(order.variant))
        .bind(6, order.orderTime)
        .bind(7, order.deadline);
    return std::nullopt;
}

struct WaitingOrder {
    std::int64_t id = 0;
    bool noDeadline = false;
    bool announced = false;
    bool listed = false;
};

// One order row as the update leaves it: its id and whether it was ever announced.
struct OrderRow {
    std::int64_t id = 0;
    bool announced = false;
};

class ShopWriter {
  public:
    // `fresh`: the journal holds no earlier update, so what the store held before counts as told.
    ShopWriter(SqlDatabase& db, std::int64_t time, bool fresh, std::vector<std::string>& newNumbers)
        : db_(db), time_(time), fresh_(fresh), newNumbers_(newNumbers) {}

    // Only the shop's orders that leave the store, before the store is written.
    JournalStatus writeDropped(const JournalShop& shop) {
        JournalResult<std::int64_t> shopId = shopIdOf(db_, gbkToUtf8(shop.name));
        if (!shopId) {
            return shopId.failure();
        }
        const bool judges = judgesOrders(shop.listing);
        for (const JournalOrder& order : shop.orders) {
            if (!order.dropped) {
                continue;
            }
            if (JournalStatus failure =
                    rememberDropped(order, gbkToUtf8(order.number), shopId.value(), judges)) {
                return failure;
            }
        }
        return std::nullopt;
    }

    JournalStatus write(const JournalShop& shop, std::int64_t updateId) {
        JournalResult<std::int64_t> shopId = shopIdOf(db_, gbkToUtf8(shop.name));
        if (!shopId) {
            return shopId.failure();
        }
        SqlStatement& row = db_.cached(kInsertShopUpdate);
        row.bind(1, shopId.value())
            .bind(2, updateId)
            .bind(3, std::int64_t{shop.waiting})
            .bind(4, std::int64_t{shop.hidden})
            .bind(5, static_cast<std::int64_t>(shop.listing));
        if (JournalStatus failure = journalStatusOf(row.run())) {
            return failure;
        }
        return writeOrders(shop, shopId.value());
    }

  private:
    // Every order the shop passes: unknown ones added, returning ones (a judging listing)
    // waiting again, details filled in, the stored ones never announced announced; then a
    // judging listing judges the waiting orders it no longer holds.
    JournalStatus writeOrders(const JournalShop& shop, std::int64_t shopId) {
        const bool judges = judgesOrders(shop.listing);
        std::unordered_map<std::string, WaitingOrder> waiting;
        if (JournalStatus failure = loadWaiting(shopId, waiting)) {
            return failure;
        }
        for (const JournalOrder& order : shop.orders) {
            const std::string number = gbkToUtf8(order.number);
            if (order.dropped) {
                if (JournalStatus failure = rememberDropped(order, number, shopId, judges)) {
                    return failure;
                }
                continue;
            }
            const auto known = waiting.find(number);
            JournalResult<OrderRow> row = OrderRow{};
            if (known == waiting.end()) {
                row = addOrReturn(order, number, shopId, judges);
                if (row) {
                    waiting.emplace(number, WaitingOrder{row->id, false, row->announced, true});
                }
            } else if (known->second.listed) {
                continue;  // once per listing
            } else {
                known->second.listed = true;
                row = OrderRow{known->second.id, known->second.announced};
                if (known->second.noDeadline && order.deadline) {
                    if (JournalStatus failure = fillDetails(order, known->second.id)) {
                        return failure;
                    }
                }
            }
            if (!row) {
                return row.failure();
            }
            if (JournalStatus failure =
                    announceIfFirstStored(order, row.value(), waiting[number])) {
                return failure;
            }
        }
        return judges ? judgeGone(waiting, shopId) : std::nullopt;
    }

    // A dropped order: known ones stay as they are (a judging listing judges them below),
    // unknown ones are remembered (kInsertDropped); either is announced when it never was.
    JournalStatus rememberDropped(const JournalOrder& order, const std::string& number,
                                  std::int64_t shopId, bool judges) {
        SqlStatement& insert = db_.cached(kInsertDropped);
        insert.bind(1, number)
            .bind(2, shopId)
            .bind(8, time_)
            .bind(9, chinaDay(time_))
            .bind(10, std::int64_t{judges ? 1 : 0});
        JournalStatus failure = bindDetails(db_, insert, order);
        if (!failure) {
            failure = journalStatusOf(insert.run());
        }
        if (failure) {
            return failure;
        }
        const JournalResult<OrderRow> row = knownOrder(number);
        if (!row) {
            return row.failure();
        }
        WaitingOrder unused;
        return announceIfFirstStored(order, row.value(), unused);
    }

    JournalStatus announceIfFirstStored(const JournalOrder& order, const OrderRow& row,
                                        WaitingOrder& waiting) {
        if (row.announced || !order.stored || row.id == 0) {
            return std::nullopt;
        }
        SqlStatement& announce = db_.cached(kAnnounce);
        announce.bind(1, row.id).bind(2, time_);
        if (JournalStatus failure = journalStatusOf(announce.run())) {
            return failure;
        }
        waiting.announced = true;
        const JournalResult<bool> told = toldBefore(order);
        if (!told) {
            return told.failure();
        }
        if (!told.value()) {
            newNumbers_.push_back(order.number);
        }
        return std::nullopt;
    }

    // An order the store held before and the journal never announced was either stored by an
    // update killed before its journal's commit (new now) or announced by one whose journal
    // could not be written (the robots' deliveries then name it), or the journal is new.
    JournalResult<bool> toldBefore(const JournalOrder& order) {
        if (!order.storedBefore) {
            return false;
        }
        if (fresh_) {
            return true;
        }
        if (!toldAsNew_) {
            // Read once, when first needed: such orders come in numbers after a journal fault.
            toldAsNew_.emplace();
            SqlStatement& select = db_.cached(kToldAsNew);
            while (select.step()) {
                toldAsNew_->insert(select.text(0));
            }
            if (SqlStatus error = select.finish()) {
                toldAsNew_.reset();
                return journalFailureOf(*error);
            }
        }
        return toldAsNew_->contains(gbkToUtf8(order.number));
    }

    JournalStatus loadWaiting(std::int64_t shopId,
                              std::unordered_map<std::string, WaitingOrder>& waiting) {
        SqlStatement& select = db_.cached(kWaitingOfShop);
        select.bind(1, shopId);
        while (select.step()) {
            waiting.emplace(select.text(1), WaitingOrder{select.integer(0), select.integer(2) != 0,
                                                         select.integer(3) != 0});
        }
        return journalStatusOf(select.finish());
    }

    // An order this shop was not waiting with: added when unknown; otherwise it comes back
    // (after it was judged gone, or from another shop) when the listing judges, and is only
    // remembered when it does not.
    JournalResult<OrderRow> addOrReturn(const JournalOrder& order, const std::string& number,
                                        std::int64_t shopId, bool judges) {
        SqlStatement& insert = db_.cached(kInsertOrder);
        insert.bind(1, number).bind(2, shopId).bind(8, time_).bind(9, chinaDay(time_));
        JournalStatus failure = bindDetails(db_, insert, order);
        if (!failure) {
            failure = journalStatusOf(insert.run());
        }
        if (failure) {
            return *failure;
        }
        if (db_.changes() == 1) {
            return OrderRow{db_.lastInsertId(), false};
        }
        if (judges) {
            SqlStatement& update = db_.cached(kReturnOrder.c_str());
            update.bind(1, number).bind(2, shopId).bind(8, time_);
            failure = bindDetails(db_, update, order);
            if (!failure) {
                failure = journalStatusOf(update.run());
            }
            if (failure) {
                return *failure;
            }
        }
        return knownOrder(number);
    }

    JournalResult<OrderRow> knownOrder(const std::string& number) {
        SqlStatement& select = db_.cached(kKnownOrder);
        select.bind(1, number);
        OrderRow row;
        if (select.step()) {
            row = OrderRow{select.integer(0), select.integer(1) != 0};
        }
        if (SqlStatus error = select.finish()) {
            return journalFailureOf(*error);
        }
        return row;
    }

    JournalStatus fillDetails(const JournalOrder& order, std::int64_t id) {
        SqlStatement& update = db_.cached(kFillDetails.c_str());
        update.bind(1, id);
        JournalStatus failure = bindDetails(db_, update, order);
        return failure ? failure : journalStatusOf(update.run());
    }

    JournalStatus judgeGone(const std::unordered_map<std::string, WaitingOrder>& waiting,
                            std::int64_t shopId) {
        SqlStatement& last = db_.cached(kLastListed);
        last.bind(1, shopId);
        std::optional<std::int64_t> lastListed;
        if (last.step() && !last.isNull(0)) {
            lastListed = last.integer(0);
        }
        if (JournalStatus failure = journalStatusOf(last.finish())) {
            return failure;
        }
        for (const auto& [number, order] : waiting) {
            if (order.listed) {
                continue;
            }
            SqlStatement& leave = db_.cached(kLeaveOrder);
            leave.bind(1, order.id).bind(2, time_).bind(3, lastListed).bind(4, chinaDay(time_));
            if (JournalStatus failure = journalStatusOf(leave.run())) {
                return failure;
            }
        }
        SqlStatement& listed = db_.cached(kShopListed);
        listed.bind(1, shopId).bind(2, time_);
        return journalStatusOf(listed.run());
    }

    SqlDatabase& db_;
    std::int64_t time_;
    bool fresh_;
    std::vector<std::string>& newNumbers_;
    std::optional<std::unordered_set<std::string>> toldAsNew_;  // UTF-8 numbers
};

JournalResult<bool> holdsNoUpdate(SqlDatabase& db) {
    SqlStatement& select = db.cached(kHasUpdates);
    const bool any = select.step() && select.integer(0) != 0;
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return !any;
}

}  // namespace

bool judgesOrders(ShopListing listing) {
    return listing == ShopListing::kComplete || listing == ShopListing::kDetailsFailed;
}

JournalResult<std::int64_t> shopIdOf(SqlDatabase& db, const std::string& utf8Name) {
    return idOf(db, kFindShop, kInsertShop, utf8Name);
}

JournalResult<std::int64_t> goodsIdOf(SqlDatabase& db, const std::string& utf8Text) {
    return idOf(db, kFindGoods, kInsertGoods, utf8Text);
}

JournalStatus writeUpdate(SqlDatabase& db, const JournalUpdate& update,
                          std::vector<std::string>& newNumbers) {
    const JournalResult<bool> fresh = holdsNoUpdate(db);
    if (!fresh) {
        return fresh.failure();
    }
    std::int64_t waiting = 0;
    std::int64_t hidden = 0;
    std::int64_t failedShops = 0;
    for (const JournalShop& shop : update.shops) {
        waiting += shop.waiting;
        hidden += shop.hidden;
        failedShops += shop.listing == ShopListing::kComplete ? 0 : 1;
    }
    SqlStatement& insert = db.cached(kInsertUpdate);
    insert.bind(1, update.time).bind(2, waiting).bind(3, hidden).bind(4, failedShops);
    if (JournalStatus failure = journalStatusOf(insert.run())) {
        return failure;
    }
    const std::int64_t updateId = db.lastInsertId();
    ShopWriter writer(db, update.time, fresh.value(), newNumbers);
    for (const JournalShop& shop : update.shops) {
        if (JournalStatus failure = writer.write(shop, updateId)) {
            return failure;
        }
    }
    return oweDeliveries(db, update.time, newNumbers, update.pushes);
}

JournalStatus writeDropped(SqlDatabase& db, const JournalUpdate& update,
                           std::vector<std::string>& newNumbers) {
    const JournalResult<bool> fresh = holdsNoUpdate(db);
    if (!fresh) {
        return fresh.failure();
    }
    ShopWriter writer(db, update.time, fresh.value(), newNumbers);
    for (const JournalShop& shop : update.shops) {
        if (JournalStatus failure = writer.writeDropped(shop)) {
            return failure;
        }
    }
    return oweDeliveries(db, update.time, newNumbers, OwedPushes{update.pushes.robots, {}, {}, {}});
}

}  // namespace veltrane
