// The watcher's cycle lines: journald's priority first, the shops that failed named, one
// line whatever the names hold.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/charset.h"
#include "watch_report.h"

namespace veltrane::tool {
namespace {

ShopFailure failure(const std::string& shop, ShopFailureKind kind, const std::string& detail) {
    return ShopFailure{shop, kind, detail};
}

UpdateReport updateReport(std::vector<ShopFailure> failedShops, bool writeFailed = false) {
    UpdateReport report;
    report.failedShops = std::move(failedShops);
    report.writeFailed = writeFailed;
    return report;
}

CheckReport checkReport(std::vector<std::string> failedShops, bool writeFailed = false) {
    CheckReport report;
    report.failedShops = std::move(failedShops);
    report.writeFailed = writeFailed;
    return report;
}

UpdateReport journalFailed(const std::string& problem) {
    UpdateReport report;
    report.journalProblem = problem;
    return report;
}

TEST(WatchReport, AnUpdateLineCarriesThePriorityOfItsWorstOutcome) {
    const std::string writeFailed = "数据库写入失败,待成团订单未能保存!";
    const struct {
        const char* what;
        UpdateCycleOutcome cycle;
        std::string line;  // GBK here, UTF-8 in the line
    } cases[] = {
        {"all went well",
         {.shops = 2, .orders = 77, .newOrders = 3},
         "<6>update: shops=2 orders=77 new=3\n"},
        {"a shop's login expired",
         {.report = updateReport({failure("乙店", ShopFailureKind::kLogin, "登录已失效")}),
          .shops = 2,
          .orders = 70},
         "<4>update: shops=2 orders=70 new=0; failed: 乙店 (login: 登录已失效)\n"},
        {"two shops failed, one named with a line break and an escape",
         {.report =
              updateReport({failure("甲\n店\x1b[2J", ShopFailureKind::kNetwork, "28 timed out"),
                            failure("乙店", ShopFailureKind::kServer, "503")}),
          .shops = 2},
         "<4>update: shops=2 orders=0 new=0; failed: 甲 店\\x1b[2J (network: 28 timed out), "
         "乙店 (server: 503)\n"},
        {"the store could not be written",
         {.report = updateReport({}, true), .shops = 2, .orders = 9, .notices = {writeFailed}},
         "<3>update: shops=2; store failed: " + writeFailed + "\n"},
        {"a shop and the store failed",
         {.report = updateReport({failure("甲店", ShopFailureKind::kNetwork, "7 refused")}, true),
          .shops = 1},
         "<3>update: shops=1; failed: 甲店 (network: 7 refused); store failed: the order store "
         "could not be written\n"},
        {"the work after the update failed",
         {.shops = 1, .orders = 5, .newOrders = 5, .afterUpdateProblem = "robot A: sign\nbad"},
         "<3>update: shops=1 orders=5 new=5; after update: robot A: sign\\x0abad\n"},
        {"the journal could not record the update",
         {.report = journalFailed("订单历史被占用: database is locked"),
          .shops = 1,
          .orders = 5,
          .newOrders = 5},
         "<4>update: shops=1 orders=5 new=5; journal: 订单历史被占用: database is locked\n"},
        {"messages still being sent after the line",
         {.shops = 1, .orders = 90, .newOrders = 90, .afterUpdateDeferred = "team (41 messages)"},
         "<6>update: shops=1 orders=90 new=90; still sending: team (41 messages)\n"},
        {"messages left queued by a watcher that stops",
         {.shops = 1, .orders = 90, .newOrders = 90, .stayQueued = 41},
         "<6>update: shops=1 orders=90 new=90; stopping; 41 messages stay queued\n"},
        {"queue lines set aside",
         {.shops = 1, .orders = 5, .newOrders = 0, .afterUpdateWarning = "3 lines set aside"},
         "<4>update: shops=1 orders=5 new=0; push queue: 3 lines set aside\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updateCycleLine(c.cycle), gbkToUtf8(c.line));
    }
}

TEST(WatchReport, ACheckLineNamesExpiredAndUnansweredShops) {
    const struct {
        const char* what;
        CheckCycleOutcome cycle;
        std::string line;
    } cases[] = {
        {"every login holds", {.shops = 3}, "<6>check: shops=3 expired=0\n"},
        {"two expired",
         {.shops = 3, .expiredShops = {"甲店", "丙店"}},
         "<4>check: shops=3 expired=2; expired: 甲店, 丙店\n"},
        {"no usable answer",
         {.report = checkReport({"乙店"}), .shops = 3},
         "<4>check: shops=3 expired=0; no usable answer: 乙店\n"},
        {"the registry could not be written",
         {.report = checkReport({}, true), .shops = 3, .expiredShops = {"甲店"}},
         "<3>check: shops=3 expired=1; expired: 甲店; registry failed: the shop registry could "
         "not be written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkCycleLine(c.cycle), gbkToUtf8(c.line));
    }
}

}  // namespace
}  // namespace veltrane::tool
