// The one path that follows every order update, the same in the window, the tool and the
// watcher: each hands an UpdateFollowUp to the update (orders/order_update.h).
//
// The update asks it, once it holds the data folder and before it fetches, which robots are
// configured (pushRecipients), so that the journal transaction that decides the update also
// owes them its pushes. When the decision is taken (store and journal written) the update calls
// followUpdate with the result, whether or not a stop has arrived meanwhile: queueing what is
// owed must not be skipped by a stop; only sending is asynchronous and ends at a stop.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "config/settings_snapshot.h"
#include "orders/update_result.h"

namespace veltrane {

class UpdateFollowUp {
  public:
    virtual ~UpdateFollowUp() = default;

    // The names of the robots that are owed this update's pushes (GBK); empty when none is
    // configured or their file cannot be read (followUpdate then says so).
    virtual std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) = 0;

    // Called on the update's thread after the update decided (UpdateResult::decided) or failed
    // to write its store; must queue what is owed before it looks at `stop`.
    virtual void followUpdate(const UpdateResult& result, std::stop_token stop) = 0;
};

}  // namespace veltrane
