// The delivery ledger kept in the order journal (db/订单历史.sqlite, journal/journal_deliveries.h),
// so each item reaches each robot once across restarts: what one run marked, the next run and
// the next process see.
//
// The journal is opened at the first call and kept (one connection, used under a lock by the
// sending threads in turn). A journal that cannot be opened or read answers "not delivered":
// a message may then go twice, but none is lost and nothing stops; it is tried again at the
// next call. A mark that cannot be written answers false; a message's items are marked in one
// transaction (markAllDelivered), all or none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "push/delivery_ledger.h"

namespace veltrane {

class Journal;

class JournalDeliveryLedger final : public DeliveryLedger {
  public:
    // `journalPath`: the journal file (GBK, orderJournalPath); `nowSeconds`: the time of a
    // mark (Unix seconds; the machine's clock when not given).
    explicit JournalDeliveryLedger(std::string journalPath,
                                   std::function<std::int64_t()> nowSeconds = {});
    ~JournalDeliveryLedger() override;

    bool wasDelivered(std::string_view subject, std::string_view robot, PushReason reason) override;
    bool markDelivered(std::string_view subject, std::string_view robot,
                       PushReason reason) override;
    bool forgetDelivered(std::string_view subject, std::string_view robot,
                         PushReason reason) override;
    // One transaction, one moment for all the items.
    bool markAllDelivered(std::string_view robot, const std::vector<DeliveryItem>& items) override;

  private:
    // The open journal, opening it when needed; null when it cannot be opened. Lock held.
    Journal* journal();

    std::string path_;
    std::function<std::int64_t()> nowSeconds_;
    std::mutex mutex_;
    std::unique_ptr<Journal> journal_;
};

}  // namespace veltrane
