// The line an online check ends with, on the shop page (透明标签_检测结果, beside the title of
// 分组框1): when it ended and how many logins are valid, expired and not reached:
// "在线检测 14:05: 有效 3, 已失效 1, 未连通 1". A check that could not write an outcome adds
// ", 结果未能保存". Drawn in the warning colour while a login is expired or not reached.
#pragma once

#include <string>
#include <vector>

#include "core/window_state.h"
#include "net/online_check.h"

namespace veltrane {

struct CheckResultLine {
    std::string text;  // GBK
    bool warn = false;
};

// `rows`: the shop list after the check; `endedAt`: the time of day, "14:05".
CheckResultLine onlineCheckResultLine(const CheckReport& report, const std::vector<ShopRow>& rows,
                                      const std::string& endedAt);

}  // namespace veltrane
