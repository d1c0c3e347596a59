// The watcher's log: one line per cycle on standard error, UTF-8, starting with the priority
// journald reads from it: "<6>" when all went well, "<4>" when a shop failed or a login has
// expired (naming the shops) or lines of the robots' queue could not be read (how many, set
// aside beside it), "<3>" when the order store, the shop registry or the work after the update
// failed (a team-chat robot: its name and the platform's message). What the work after the
// update is still sending (messages a robot's rate held back past the line) is named without
// raising the priority; when the watcher is stopping, how many messages stay queued instead.
// Names and server texts are made safe for one line (terminalField).
//
//   <6>update: shops=2 orders=77 new=3
//   <4>update: shops=2 orders=77 new=0; failed: 甲店 (network: 28 timed out)
//   <3>update: shops=2; store failed: 数据库写入失败,待成团订单未能保存!
//   <3>update: shops=2 orders=77 new=3; after update: 推送失败: 钉钉群(310000 sign not match)
//   <6>update: shops=2 orders=990 new=900; still sending: 店铺群 (41 messages)
//   <6>update: shops=2 orders=990 new=900; stopping; 41 messages stay queued
//   <4>update: shops=2 orders=77 new=0; push queue: 推送队列有 3 行无法读取, 已移到 …
//   <4>check: shops=2 expired=1; expired: 甲店
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "net/online_check.h"
#include "orders/update_report.h"

namespace veltrane::tool {

inline constexpr const char* kInfoPriority = "<6>";
inline constexpr const char* kWarningPriority = "<4>";
inline constexpr const char* kErrorPriority = "<3>";

struct UpdateCycleOutcome {
    UpdateReport report{};
    int shops = 0;
    int orders = 0;  // in the store after the update
    std::size_t newOrders = 0;
    std::vector<std::string> notices{};  // GBK: what the update showed (the store's failures)
    std::string afterUpdateProblem{};    // UTF-8: what the work after the update could not do
    std::string afterUpdateDeferred{};   // UTF-8: what it is still sending
    std::string afterUpdateWarning{};    // UTF-8: what it set aside
    int stayQueued = 0;                  // messages left queued by a watcher that stops
};

struct CheckCycleOutcome {
    CheckReport report{};
    int shops = 0;
    std::vector<std::string> expiredShops{};  // GBK names, in list order
};

// The line of one cycle, ending in a line feed.
std::string updateCycleLine(const UpdateCycleOutcome& cycle);
std::string checkCycleLine(const CheckCycleOutcome& cycle);

}  // namespace veltrane::tool
