// The order journal: a memory of every order the updates have seen, which of them were
// announced new, how each one left the waiting list and what the team-chat robots are owed, in
// SQLite beside the order store (db/订单历史.sqlite). The store holds the orders waiting now and
// is rewritten at every update; the journal never replaces it.
//
// One update, one call: recordUpdate(JournalUpdate) writes, in one transaction, the update's
// time, per shop its counts and how its listing went, the orders it saw, which of them are new,
// and the deliveries the update owes the robots; it gives the new numbers. Rules:
//   - New is an order first stored with its record: the update passes, per order, whether the
//     store now holds its record (`stored`); an order stored and never announced before is
//     new, and is announced (orders.announced_at) in the same transaction, whatever numbers
//     were seen before without a record and whatever the shop's listing decided. An order that
//     comes back (after an outage, an expired login, a re-login, or after it was judged gone)
//     is not new again. An order the store held but the journal never heard of (an update
//     killed before its journal's commit) is announced even when it leaves the store now. A journal
//     that holds no update yet (new, or one that replaced a damaged file) takes the orders the
//     store already held (`storedBefore`) as told, not new.
//   - Only a complete listing judges (ShopListing::kComplete, kDetailsFailed): an order of the
//     shop that was waiting and is not in it has left. It ran out when a listing held it at or
//     after its deadline (order time + 成团时限); it left in time when the update that no longer
//     lists it came before its deadline; otherwise nobody can tell (an outage, an expired
//     login, a machine asleep across the deadline) and its outcome is unknown, as it is for an
//     order without a known deadline. Its last_seen becomes the shop's previous complete
//     listing.
//   - A shop whose listing failed, was cut off or whose login was refused decides nothing: its
//     waiting orders stay waiting. The orders it passes are remembered when unknown.
//   - What the update owes the robots (JournalUpdate::pushes) becomes pending deliveries
//     (journal_deliveries.h): each new order, each order running out and each expired login
//     for each robot named, once; a shop whose login is valid again is forgotten, so its next
//     expiry goes out again. A kill before the commit leaves none of it: the next update
//     announces the same orders again (at least once, never lost).
//   - Deadlines (order time + 成团时限) come in with the orders; the journal knows no settings.
// The first update of a day (China time) first removes what is older than the update's
// keepDays whole days (pruneOlderThan), in the same transaction.
//
// Faults are values (JournalResult), never exceptions or aborts: a file that cannot be opened,
// a lock held past the busy timeout (default 5 s, another process writing), a full disk, a
// damaged file. A journal opened with `create` (the writer: the update) meets a damaged file
// (SQLITE_CORRUPT / SQLITE_NOTADB, at open or in recordUpdate) by moving it aside, kept as
// "订单历史.sqlite.corrupt-YYYYMMDD-HHMM", and starting a new one; the call then carries a
// notice for the user. A failed recordUpdate leaves the file as it was before the call.
// A journal opened without `create` is a reader: the file is opened read-only, never created,
// switched to WAL or migrated; an empty file reads as missing.
//
// A Journal is one SQLite connection (WAL, synchronous=NORMAL): one thread at a time. Other
// threads and processes open their own; readers never wait for the writer, a second writer
// waits up to the busy timeout. Texts in and out are GBK; the file stores UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal/journal_days.h"
#include "journal/journal_result.h"
#include "journal/sqlite_connection.h"

namespace veltrane {

// How a shop's listing went in an update. Stored as these numbers: never renumber.
enum class ShopListing {
    kComplete = 0,       // every page listed, every detail fetched
    kDetailsFailed = 1,  // every page listed; some details could not be fetched
    kListingFailed = 2,  // the listing failed (network, server): nothing learned
    kCutOff = 3,         // the listing ended early (a cut-off answer, too many pages)
    kLoginRefused = 4,   // the back office refused the shop's login
};

// Whether the listing names every waiting order of the shop, so that absence means gone.
bool judgesOrders(ShopListing listing);

// How an order left. Stored as these numbers: never renumber.
enum class OrderOutcome {
    kWaiting = 0,
    kLeftInTime = 1,
    kRanOut = 2,
    kUnknown = 3,
};

struct JournalOrder {
    std::string number;                     // the order number (the journal's key)
    std::string group;                      // group order id
    std::string goods;                      // "goods_id[name]" as listed
    std::string variant;                    // the ordered variant
    std::optional<std::int64_t> orderTime;  // Unix seconds; nothing when unknown
    std::optional<std::int64_t> deadline;   // orderTime + 成团时限; nothing when unknown
    bool stored = false;                    // the store holds its record after this update
    bool storedBefore = false;              // the store held its record before this update
    // The store held it before and no longer does (the back office called it gone, its shop's
    // login was refused, a complete listing left it out): never taken as listed, only
    // announced when it never was, and remembered as left, outcome unknown, when unknown.
    bool dropped = false;
};

struct JournalShop {
    std::string name;
    ShopListing listing = ShopListing::kComplete;
    int waiting = 0;  // the shop's orders after the update, as its row in the shop list shows
    int hidden = 0;   // of those, hidden by the receiver feature
    // A judging listing: every number listed (with details where known). Otherwise: what the
    // update carried over for the shop, or nothing.
    std::vector<JournalOrder> orders;
};

inline constexpr int kDefaultKeepDays = 180;

// What an update owes the team-chat robots besides its new orders (GBK texts).
struct OwedPushes {
    std::vector<std::string> robots;        // every robot configured when the update ran
    std::vector<std::string> runningOut;    // order numbers whose time left is under 提醒时限
    std::vector<std::string> expiredShops;  // shops whose login the back office refused
    std::vector<std::string> validShops;    // shops whose listing went through
};

struct JournalUpdate {
    std::int64_t time = 0;  // Unix seconds
    std::vector<JournalShop> shops;
    int keepDays = kDefaultKeepDays;  // 历史保留天数
    OwedPushes pushes;
};

struct RecordedUpdate {
    std::vector<std::string> newNumbers;  // announced new now, in shop and listing order, once
    std::optional<std::string> notice;    // a damaged file was moved aside (GBK)
};

// One order as the journal knows it.
struct JournalOrderState {
    std::string number;
    std::string shop;
    std::string group;
    std::string goods;
    std::string variant;
    std::optional<std::int64_t> orderTime;
    std::optional<std::int64_t> deadline;
    std::int64_t firstSeen = 0;
    std::int64_t lastSeen = 0;  // the last listing known to hold it
    std::optional<std::int64_t> leftAt;
    OrderOutcome outcome = OrderOutcome::kWaiting;

    bool operator==(const JournalOrderState&) const = default;
};

struct JournalOptions {
    bool create = true;  // create a missing file and replace a damaged one (the writer)
    std::chrono::milliseconds busyTimeout{5000};
    std::function<void()> onWait;  // called while waiting for another writer
    std::optional<int> maxPages;   // a size limit in pages (PRAGMA max_page_count)
};

class Journal;

struct OpenedJournal {
    std::unique_ptr<Journal> journal;
    std::optional<std::string> notice;  // a damaged file was moved aside (GBK)
};

class Journal {
  public:
    // Opens the journal at a GBK path, creating it (0600) when missing and allowed, and brings
    // its schema up to date. Without `create`, a missing file is kMissing and a damaged one
    // kCorrupt, left where it is.
    static JournalResult<OpenedJournal> open(const std::string& gbkPath,
                                             JournalOptions options = {});

    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    JournalResult<RecordedUpdate> recordUpdate(const JournalUpdate& update);

    // Before the store drops them: the orders of `update` that leave the store (dropped) are
    // remembered, announced when they never were and owed to the robots, in one transaction,
    // so that no order leaves the store unknown to the journal whatever kill follows. Records
    // no update; recordUpdate after the store write finds them known.
    JournalResult<RecordedUpdate> recordLeaving(const JournalUpdate& update);

    // Removes what is older than `days` whole days before now's day (China time): orders that
    // left before that day began (or, still waiting, whose deadline passed before then),
    // updates and their shop rows before then, and deliveries queued before then. One
    // transaction.
    JournalStatus pruneOlderThan(int days, std::int64_t now);

    // The order with this number, if the journal holds it.
    JournalResult<std::optional<JournalOrderState>> order(const std::string& number);

    // PRAGMA integrity_check: nothing when the file is sound.
    JournalStatus checkIntegrity();

    const std::string& path() const { return path_; }
    // The connection, for the journal's own query files (figures, deliveries).
    SqlDatabase& database() { return *db_; }

  private:
    Journal(std::string path, JournalOptions options);

    JournalStatus connect();
    JournalStatus prepareForWriting();
    JournalStatus checkForReading();
    JournalStatus openOrReplace(std::optional<std::string>& notice);
    JournalStatus replaceDamaged(std::int64_t now, std::optional<std::string>& notice);
    JournalResult<RecordedUpdate> recordOnce(const JournalUpdate& update);
    JournalStatus pruneIfNewDay(const JournalUpdate& update);
    JournalStatus prune(int days, std::int64_t now);

    std::string path_;
    JournalOptions options_;
    std::unique_ptr<SqlDatabase> db_;
};

}  // namespace veltrane
