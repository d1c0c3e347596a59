// What was delivered where: the record that makes each item reach each robot once, across
// restarts, outages and retries. The order journal keeps it in the data folder; the in-memory
// ledger here serves tests and runs without a journal.
//
// The sender marks an item only after the platform confirmed the message that carried it, and
// before it takes that message off the delivery queue: a queued message whose items are all
// marked is dropped unsent. A message's items are marked in one call (markAllDelivered: the
// journal writes them in one transaction, so a message of a hundred orders is one write, not a
// hundred). Implementations are called from several sending threads at once.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "push/push_content.h"

namespace veltrane {

class DeliveryLedger {
  public:
    virtual ~DeliveryLedger() = default;
    // Whether `subject` (an order number, or a shop name for kLoginExpired) went to `robot`
    // (its name) for `reason`. A ledger that cannot tell answers false: a message may then go
    // twice, but none is lost.
    virtual bool wasDelivered(std::string_view subject, std::string_view robot,
                              PushReason reason) = 0;
    // Records the delivery; false when it could not be recorded.
    virtual bool markDelivered(std::string_view subject, std::string_view robot,
                               PushReason reason) = 0;
    // Forgets it, so the next such item goes again (a shop whose login is valid again).
    virtual bool forgetDelivered(std::string_view subject, std::string_view robot,
                                 PushReason reason) = 0;
    // Records the delivery of every item of one message to `robot`; false when any could not
    // be recorded. The default marks them one at a time.
    virtual bool markAllDelivered(std::string_view robot, const std::vector<DeliveryItem>& items);
};

class MemoryDeliveryLedger final : public DeliveryLedger {
  public:
    bool wasDelivered(std::string_view subject, std::string_view robot, PushReason reason) override;
    bool markDelivered(std::string_view subject, std::string_view robot,
                       PushReason reason) override;
    bool forgetDelivered(std::string_view subject, std::string_view robot,
                         PushReason reason) override;

    std::size_t size() const;

  private:
    using Key = std::tuple<std::string, std::string, PushReason>;
    mutable std::mutex mutex_;
    std::set<Key> delivered_;
};

}  // namespace veltrane
