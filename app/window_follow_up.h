// What follows each update the window starts: the window hears of the result first (the online
// check's line forgets the shops the update reached, app/check_result.h), then the robots' push
// (push/push_after_update.h) queues and sends what is owed.
#pragma once

#include <functional>

#include "orders/update_follow_up.h"

namespace veltrane {

class WindowFollowUp final : public UpdateFollowUp {
  public:
    // `seen` runs on the update's thread and must not wait for the GUI thread.
    WindowFollowUp(UpdateFollowUp& next, std::function<void(const UpdateResult&)> seen)
        : next_(next), seen_(std::move(seen)) {}

    std::vector<std::string> pushRecipients(const SettingsSnapshot& settings) override {
        return next_.pushRecipients(settings);
    }
    void followUpdate(const UpdateResult& result, std::stop_token stop) override {
        seen_(result);
        next_.followUpdate(result, std::move(stop));
    }

  private:
    UpdateFollowUp& next_;
    std::function<void(const UpdateResult&)> seen_;
};

}  // namespace veltrane
