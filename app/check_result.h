// The line an online check ends with, on the shop page (透明标签_检测结果, beside the title of
// 分组框1): when it ended and how many logins are valid, expired and not reached:
// "在线检测 14:05: 有效 3, 已失效 1, 未连通 1". A check that could not write an outcome adds
// ", 结果未能保存". Drawn in the warning colour while a login is expired or not reached.
//
// The line follows the updates after the check (CheckResultState): a shop an update reached
// (it listed the shop's orders, or the back office refused its login) is no longer counted as
// not reached, and one whose login was refused counts as expired, until the next check.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/window_state.h"
#include "net/online_check.h"
#include "orders/update_result.h"

namespace veltrane {

struct CheckResultLine {
    std::string text;  // GBK
    bool warn = false;
};

// `rows`: the shop list after the check; `endedAt`: the time of day, "14:05". Shops named in
// `expired` count as expired whatever their rows show.
CheckResultLine onlineCheckResultLine(const CheckReport& report, const std::vector<ShopRow>& rows,
                                      const std::string& endedAt,
                                      const std::set<std::string>& expired = {});

// The last check as the line tells of it, brought up to date by the updates after it. Any
// thread.
class CheckResultState {
  public:
    // A check ended at `endedAt` ("14:05") with `report`; what updates found before is dropped.
    void checked(const CheckReport& report, std::string endedAt);
    // An update reached the shops it listed and those whose login it found refused.
    void updated(const UpdateResult& update);
    // The line for the shop list `rows`; none before the first check.
    std::optional<CheckResultLine> line(const std::vector<ShopRow>& rows) const;

  private:
    mutable std::mutex mutex_;
    std::optional<CheckReport> report_;
    std::string endedAt_;
    std::set<std::string> expired_;  // found refused by an update since the check
};

}  // namespace veltrane
