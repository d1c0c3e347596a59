/*
 * Maps the ledger interface onto the order journal's delivery functions. PushReason becomes the
 * journal's DeliveryReason, and string views become strings. Each public method takes mutex_ and
 * gets the connection from journal(), which opens it on first use and retries after a failure.
 * When the connection cannot be had, the method answers "not delivered" or false.
 */
#include "push/journal_ledger.h"

#include <ctime>

#include "journal/journal_deliveries.h"
#include "journal/order_journal.h"

namespace veltrane {

namespace {

// kNewOrder, and any value outside the listed cases, falls through to kNewOrder after the switch.
DeliveryReason journalReason(PushReason reason) {
    switch (reason) {
        case PushReason::kRunningOut:
            return DeliveryReason::kRunningOut;
        case PushReason::kLoginExpired:
            return DeliveryReason::kLoginExpired;
        case PushReason::kNewOrder:
            break;
    }
    return DeliveryReason::kNewOrder;
}

}  // namespace

JournalDeliveryLedger::JournalDeliveryLedger(std::string journalPath,
                                             std::function<std::int64_t()> nowSeconds)
    : path_(std::move(journalPath)), nowSeconds_(std::move(nowSeconds)) {
    if (!nowSeconds_) {
        // An empty clock falls back to the system time, so nowSeconds_ can be called from here on.
        nowSeconds_ = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    }
}

JournalDeliveryLedger::~JournalDeliveryLedger() = default;

Journal* JournalDeliveryLedger::journal() {
    if (!journal_) {
        // A failed open leaves journal_ null, so the next call tries to open it again.
        JournalResult<OpenedJournal> opened = Journal::open(path_);
        if (opened) {
            journal_ = std::move(opened->journal);
        }
    }
    return journal_.get();
}

bool JournalDeliveryLedger::wasDelivered(std::string_view subject, std::string_view robot,
                                         PushReason reason) {
    std::lock_guard lock(mutex_);
    Journal* opened = journal();
    if (opened == nullptr) {
        return false;
    }
    const JournalResult<bool> delivered = veltrane::wasDelivered(
        *opened, std::string(robot), journalReason(reason), std::string(subject));
    // A read error from the journal counts as not delivered, just like a false answer.
    return delivered && delivered.value();
}

bool JournalDeliveryLedger::markDelivered(std::string_view subject, std::string_view robot,
                                          PushReason reason) {
    // Takes no lock itself, because markAllDelivered takes mutex_, and std::mutex may not be
    // locked twice by one thread.
    return markAllDelivered(robot, {DeliveryItem{std::string(subject), reason}});
}

bool JournalDeliveryLedger::markAllDelivered(std::string_view robot,
                                             const std::vector<DeliveryItem>& items) {
    std::lock_guard lock(mutex_);
    Journal* opened = journal();
    if (opened == nullptr) {
        return false;
    }
    // The clock is read once, so every item and the write share one time: three items marked at
    // time t all carry t.
    const std::int64_t now = nowSeconds_();
    std::vector<Delivery> deliveries;
    deliveries.reserve(items.size());
    for (const DeliveryItem& item : items) {
        deliveries.push_back(
            Delivery{std::string(robot), journalReason(item.reason), item.subject, now});
    }
    // The journal's markDelivered returns a value only on failure, so an empty optional means the
    // batch was written.
    return !veltrane::markDelivered(*opened, deliveries, now).has_value();
}

bool JournalDeliveryLedger::forgetDelivered(std::string_view subject, std::string_view /*robot*/,
                                            PushReason reason) {
    // The journal forgets a subject at every robot at once: a login valid again is valid for
    // all of them.
    std::lock_guard lock(mutex_);
    Journal* opened = journal();
    if (opened == nullptr) {
        return false;
    }
    // As with marking, an empty optional means the subject was forgotten.
    return !forgetDeliveries(*opened, journalReason(reason), std::string(subject)).has_value();
}

}  // namespace veltrane
