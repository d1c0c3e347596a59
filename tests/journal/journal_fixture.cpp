/*
 * Gives the journal tests printers that gtest uses in failure messages, builders that make orders,
 * shops and updates with fixed defaults, and JournalTest methods that open, reset and query the
 * journal. Those methods turn a journal failure into a recorded test failure and return false, an
 * empty list or a default state, so a test ends at its own assertions without having to unwrap
 * results. reopen holds the one open journal; startAfresh and the tests rely on it to close the
 * old one first.
 */
#include "journal_fixture.h"

#include <filesystem>
#include <utility>

#include "text/charset.h"

namespace veltrane {

namespace {
// An empty optional prints as "none", which keeps rows without a share or median readable.
void printOptional(const std::optional<double>& value, std::ostream* out) {
    if (value) {
        *out << *value;
    } else {
        *out << "none";
    }
}
}  // namespace

void PrintTo(const LeaveFigures& row, std::ostream* out) {
    *out << "{" << row.key << ", " << row.shop << ", waiting " << row.waitingAtStart << ", seen "
         << row.seen << ", in time " << row.leftInTime << ", ran out " << row.ranOut << ", unknown "
         << row.unknown << ", waiting " << row.waitingAtEnd << ", share ";
    printOptional(row.ranOutShare, out);
    *out << ", median ";
    printOptional(row.medianHoursToLeave, out);
    *out << "}";
}

void PrintTo(const WaitingPoint& point, std::ostream* out) {
    *out << "{" << point.time << ", waiting " << point.waiting << ", hidden " << point.hidden
         << ", failures " << point.failures << "}";
}

void PrintTo(const Delivery& delivery, std::ostream* out) {
    *out << "{" << delivery.robot << ", reason " << static_cast<int>(delivery.reason) << ", "
         << delivery.subject << ", " << delivery.queuedAt << "}";
}

}  // namespace veltrane

namespace veltrane::testing {

JournalOrder placed(const std::string& number, std::int64_t orderTime, const std::string& goods) {
    // The deadline is 24 hours after the order time: placed at at(0), the deadline is at(0) +
    // 86400, as for order A in the version 1 file. The group is "G" plus the number, and the
    // variant is fixed.
    JournalOrder order{number, "G" + number, goods, "默认", orderTime, orderTime + 24 * 3600};
    order.stored = true;  // described, so the store holds its record
    return order;
}

JournalOrder undescribed(const std::string& number) {
    // No group, goods, variant or times, and stored keeps its default.
    return JournalOrder{number, "", "", "", std::nullopt, std::nullopt};
}

JournalShop shop(const std::string& name, ShopListing listing, std::vector<JournalOrder> orders) {
    // The waiting count is always the number of orders passed in, and the next count is 0.
    const int waiting = static_cast<int>(orders.size());
    return JournalShop{name, listing, waiting, 0, std::move(orders)};
}

JournalShop listed(const std::string& name, std::vector<JournalOrder> orders) {
    return shop(name, ShopListing::kComplete, std::move(orders));
}

JournalUpdate update(std::int64_t time, std::vector<JournalShop> shops) {
    JournalUpdate update;
    update.time = time;
    update.shops = std::move(shops);
    return update;
}

bool JournalTest::reopen(JournalOptions options) {
    // The current journal is released before the open, so its connection is gone first; on failure
    // journal_ stays empty.
    journal_.reset();
    JournalResult<OpenedJournal> opened = Journal::open(journalPath(), std::move(options));
    if (!opened) {
        ADD_FAILURE() << "the journal does not open: " << journalFailureText(opened.failure());
        return false;
    }
    journal_ = std::move(opened->journal);
    return true;
}

bool JournalTest::startAfresh() {
    journal_.reset();
    // The -wal and -shm files go too, so no leftover log is applied to the new file.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(gbkToPath(journalPath() + suffix));
    }
    return reopen();
}

std::vector<std::string> JournalTest::record(const JournalUpdate& update) {
    JournalResult<RecordedUpdate> recorded = journal().recordUpdate(update);
    if (!recorded) {
        ADD_FAILURE() << "the update at " << update.time
                      << " was not recorded: " << journalFailureText(recorded.failure());
        // An empty list after the recorded failure lets the test's comparison fail instead of
        // crashing.
        return {};
    }
    return recorded->newNumbers;
}

JournalOrderState JournalTest::state(const std::string& number) {
    JournalResult<std::optional<JournalOrderState>> found = journal().order(number);
    // Both a failed lookup and an unknown number give a default state after the failure is
    // recorded.
    if (!found || !found.value()) {
        ADD_FAILURE() << "order " << number << " is not in the journal";
        return {};
    }
    return *found.value();
}

}  // namespace veltrane::testing
