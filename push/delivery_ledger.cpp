/*
 * Supplies the default batch marking for every ledger, and an in-memory ledger. The in-memory
 * ledger keeps each (subject, robot, reason) triple in a set under one mutex, so that sending
 * threads can ask, mark and forget at the same time.
 */
#include "push/delivery_ledger.h"

namespace veltrane {

bool DeliveryLedger::markAllDelivered(std::string_view robot,
                                      const std::vector<DeliveryItem>& items) {
    bool recorded = true;
    for (const DeliveryItem& item : items) {
        // The call comes before `&& recorded`, so the remaining items are still marked after one
        // fails; the result is false when any single mark failed.
        recorded = markDelivered(item.subject, robot, item.reason) && recorded;
    }
    return recorded;
}

bool MemoryDeliveryLedger::wasDelivered(std::string_view subject, std::string_view robot,
                                        PushReason reason) {
    std::lock_guard lock(mutex_);
    return delivered_.count(Key{subject, robot, reason}) != 0;
}

bool MemoryDeliveryLedger::markDelivered(std::string_view subject, std::string_view robot,
                                         PushReason reason) {
    std::lock_guard lock(mutex_);
    // Inserting a key that is already present changes nothing, so marking twice is harmless; this
    // ledger has no way to fail, so it answers true on every path.
    delivered_.insert(Key{subject, robot, reason});
    return true;
}

bool MemoryDeliveryLedger::forgetDelivered(std::string_view subject, std::string_view robot,
                                           PushReason reason) {
    std::lock_guard lock(mutex_);
    delivered_.erase(Key{subject, robot, reason});
    return true;
}

std::size_t MemoryDeliveryLedger::size() const {
    std::lock_guard lock(mutex_);
    return delivered_.size();
}

}  // namespace veltrane
