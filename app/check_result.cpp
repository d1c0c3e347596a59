#include "app/check_result.h"

#include <algorithm>

#include "config/shop_registry.h"

namespace veltrane {

CheckResultLine onlineCheckResultLine(const CheckReport& report, const std::vector<ShopRow>& rows,
                                      const std::string& endedAt) {
    int valid = 0;
    int expired = 0;
    int unreached = 0;
    for (const ShopRow& row : rows) {
        if (std::find(report.failedShops.begin(), report.failedShops.end(), row.name) !=
            report.failedShops.end()) {
            ++unreached;
        } else if (row.loginCache == kExpiredMarker) {
            ++expired;
        } else {
            ++valid;
        }
    }
    CheckResultLine line;
    line.text = "在线检测 " + endedAt + ": 有效 " + std::to_string(valid) + ", 已失效 " +
                std::to_string(expired) + ", 未连通 " + std::to_string(unreached);
    if (report.writeFailed) {
        line.text += ", 结果未能保存";
    }
    line.warn = expired > 0 || unreached > 0 || report.writeFailed;
    return line;
}

}  // namespace veltrane
