#include "app/check_result.h"

#include <algorithm>

#include "config/shop_registry.h"

namespace veltrane {

CheckResultLine onlineCheckResultLine(const CheckReport& report, const std::vector<ShopRow>& rows,
                                      const std::string& endedAt,
                                      const std::set<std::string>& expired) {
    int valid = 0;
    int expiredCount = 0;
    int unreached = 0;
    for (const ShopRow& row : rows) {
        if (std::find(report.failedShops.begin(), report.failedShops.end(), row.name) !=
            report.failedShops.end()) {
            ++unreached;
        } else if (row.loginCache == kExpiredMarker || expired.contains(row.name)) {
            ++expiredCount;
        } else {
            ++valid;
        }
    }
    CheckResultLine line;
    line.text = "在线检测 " + endedAt + ": 有效 " + std::to_string(valid) + ", 已失效 " +
                std::to_string(expiredCount) + ", 未连通 " + std::to_string(unreached);
    if (report.writeFailed) {
        line.text += ", 结果未能保存";
    }
    line.warn = expiredCount > 0 || unreached > 0 || report.writeFailed;
    return line;
}

void CheckResultState::checked(const CheckReport& report, std::string endedAt) {
    std::lock_guard lock(mutex_);
    report_ = report;
    endedAt_ = std::move(endedAt);
    expired_.clear();
}

void CheckResultState::updated(const UpdateResult& update) {
    std::lock_guard lock(mutex_);
    if (!report_) {
        return;
    }
    std::vector<std::string>& unreached = report_->failedShops;
    const auto reached = [&](const std::string& shop) {
        return std::find(update.validShops.begin(), update.validShops.end(), shop) !=
                   update.validShops.end() ||
               std::find(update.expiredShops.begin(), update.expiredShops.end(), shop) !=
                   update.expiredShops.end();
    };
    unreached.erase(std::remove_if(unreached.begin(), unreached.end(), reached), unreached.end());
    for (const std::string& shop : update.expiredShops) {
        expired_.insert(shop);
    }
    for (const std::string& shop : update.validShops) {
        expired_.erase(shop);
    }
}

std::optional<CheckResultLine> CheckResultState::line(const std::vector<ShopRow>& rows) const {
    std::lock_guard lock(mutex_);
    if (!report_) {
        return std::nullopt;
    }
    return onlineCheckResultLine(*report_, rows, endedAt_, expired_);
}

}  // namespace veltrane
