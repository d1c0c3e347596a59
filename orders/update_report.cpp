/*
 * Turns an update report into the failure text the window shows, and the headline cut from that
 * text.
 */
#include "orders/update_report.h"

#include <string_view>

namespace veltrane {

ShopFailureKindNames shopFailureKindNames(ShopFailureKind kind) {
    switch (kind) {
        case ShopFailureKind::kNetwork:
            return {"网络", "network"};
        case ShopFailureKind::kServer:
            return {"服务器", "server"};
        case ShopFailureKind::kLogin:
            return {"登录", "login"};
        case ShopFailureKind::kCutOff:
            return {"列表不完整", "listing incomplete"};
        case ShopFailureKind::kTooLarge:
            return {"列表过大", "listing too large"};
        case ShopFailureKind::kOutOfTime:
            return {"更新超时", "out of time"};
    }
    // Reached only for a value outside the enumerators; both names are then empty.
    return {"", ""};
}

namespace {

constexpr std::string_view kHeadlineEnd = ": ";

}  // namespace

std::string updateFailureSummary(const UpdateReport& report) {
    std::string failures;
    for (const ShopFailure& failure : report.failedShops) {
        // The separator goes only between items, so the list never starts with a comma.
        failures += failures.empty() ? "" : ", ";
        failures += failure.shopName + "(" + shopFailureKindNames(failure.kind).text + ")";
    }
    if (report.writeFailed) {
        failures += failures.empty() ? "" : ", ";
        failures += "数据写入失败";
    }
    if (report.journalProblem) {
        failures += failures.empty() ? "" : ", ";
        failures += *report.journalProblem;
    }
    if (failures.empty()) {
        return {};
    }
    // The headline follows what failed: only a journal problem, a write failure without shop
    // failures, or a count of shops, so two failed shops give "上次更新 2 个店铺失败".
    const bool onlyJournal = report.failedShops.empty() && !report.writeFailed;
    const std::string headline =
        onlyJournal ? std::string("上次更新订单历史出错")
        : report.failedShops.empty()
            ? std::string("上次更新失败")
            : "上次更新 " + std::to_string(report.failedShops.size()) + " 个店铺失败";
    return headline + std::string(kHeadlineEnd) + failures;
}

std::string updateFailureHeadline(const std::string& summary) {
    // None of the headlines contains ": ", so the first one marks the headline's end; an empty
    // summary gives empty text.
    return summary.substr(0, summary.find(kHeadlineEnd));
}

}  // namespace veltrane
