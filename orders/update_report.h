// What an order update or online check leaves to tell: the shops that failed and why,
// whether everything learned could be written, and what became of the order journal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/settings_snapshot.h"

namespace veltrane {

enum class ShopFailureKind {
    kNetwork,    // no whole answer: refused, reset, time-out, cut off, too large
    kServer,     // an answer with a status other than 2xx
    kLogin,      // the back office does not accept the shop's login
    kCutOff,     // the listing ended before its end (too many pages): nothing was decided
    kTooLarge,   // a page listed more than asked, or the listing more orders than one shop may
                 // hold (orders/order_fetcher.h): the listing was cut there, nothing decided
    kOutOfTime,  // the update ran past its time before the shop was done: nothing was decided
};

struct ShopFailure {
    std::string shopName;
    ShopFailureKind kind = ShopFailureKind::kNetwork;
    std::string detail;  // the status text of the request that failed
};

struct UpdateReport {
    std::vector<ShopFailure> failedShops;  // in shop-list order
    // A data file failed the update: the store could not be opened or written, the registry
    // not written, or 设置.cfg not read (then nothing was asked); a notice named it.
    bool writeFailed = false;
    // The order journal could not record the update, or a damaged one was moved aside (GBK,
    // one line). The store is written either way.
    std::optional<std::string> journalProblem;
    // The settings the update read at its start and ran under; what follows the update (the
    // robots' push) uses them too. Nothing when the update ended before reading them.
    std::optional<SettingsSnapshot> settings;
    bool ok() const { return failedShops.empty() && !writeFailed && !journalProblem; }
};

// The names of a failure kind: the window's (GBK) and the command line's.
struct ShopFailureKindNames {
    const char* text;  // "网络" / "服务器" / "登录" / "列表不完整" / "列表过大" / "更新超时"
    const char* word;  // "network" / "server" / "login" / "listing incomplete" /
                       // "listing too large" / "out of time"
};
ShopFailureKindNames shopFailureKindNames(ShopFailureKind kind);

// What the window tells of the update (its tooltips): a headline, then each failure:
// "上次更新 2 个店铺失败: 店A(网络), 店B(登录)", "上次更新失败: 数据写入失败"; a journal problem
// comes last ("上次更新订单历史出错: 订单历史被占用: database is locked" when it is
// the only one); empty
// when nothing failed.
std::string updateFailureSummary(const UpdateReport& report);
// The headline of such a summary ("上次更新 2 个店铺失败"), for the countdown line; empty for
// an empty summary.
std::string updateFailureHeadline(const std::string& summary);

}  // namespace veltrane
