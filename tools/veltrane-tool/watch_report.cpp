/*
 * Builds the single log line for each watcher cycle. It first picks a journald priority prefix
 * from the cycle outcome, then appends counts and "; label: items" sections. The anonymous helpers
 * pass shop failures and GBK names through terminalField, and listed joins them into one section.
 * updateCycleLine and checkCycleLine are independent of each other, and each returns text ending
 * in a line feed.
 */
#include "watch_report.h"

#include "monitor_folder.h"
#include "terminal_text.h"

namespace veltrane::tool {

namespace {

// "; LABEL: a, b" for the non-empty list of (already safe) items.
std::string listed(const char* label, const std::vector<std::string>& items) {
    // An empty list gives an empty string, so callers can append the result unconditionally and an
    // absent section leaves no trace.
    if (items.empty()) {
        return {};
    }
    std::string text = std::string("; ") + label + ": ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // For example, label "failed" with items {a, b} gives "; failed: a, b".
        text += (i > 0 ? ", " : "") + items[i];
    }
    return text;
}

std::vector<std::string> failedShopItems(const std::vector<ShopFailure>& failures) {
    std::vector<std::string> items;
    for (const ShopFailure& failure : failures) {
        // The shop name and detail pass through terminalField, while the kind's word is inserted
        // as it is.
        items.push_back(terminalField(failure.shopName) + " (" +
                        shopFailureKindNames(failure.kind).word + ": " +
                        terminalField(failure.detail) + ")");
    }
    return items;
}

std::vector<std::string> safeNames(const std::vector<std::string>& gbkNames) {
    std::vector<std::string> names;
    for (const std::string& name : gbkNames) {
        names.push_back(terminalField(name));
    }
    return names;
}

}  // namespace

std::string updateCycleLine(const UpdateCycleOutcome& cycle) {
    // The store counts as failed either when writeFailed is set or when the update left any
    // notices.
    const bool storeFailed = cycle.report.writeFailed || !cycle.notices.empty();
    const bool allWell = cycle.report.failedShops.empty() && !cycle.report.journalProblem &&
                         cycle.afterUpdateWarning.empty();
    // A store failure or an after-update problem gives error. Otherwise any failed shop, journal
    // problem or push-queue warning gives warning. Deferred sending and stayQueued never raise the
    // priority.
    const char* priority = storeFailed || !cycle.afterUpdateProblem.empty() ? kErrorPriority
                           : allWell                                        ? kInfoPriority
                                                                            : kWarningPriority;
    std::string line = std::string(priority) + "update: shops=" + std::to_string(cycle.shops);
    if (!storeFailed) {
        // Without a written store the counts would be the last run's.
        line +=
            " orders=" + std::to_string(cycle.orders) + " new=" + std::to_string(cycle.newOrders);
    }
    line += listed("failed", failedShopItems(cycle.report.failedShops));
    if (storeFailed) {
        std::vector<std::string> notices = safeNames(cycle.notices);
        // This keeps the "store failed" section present when writeFailed is set but no notice was
        // recorded.
        if (notices.empty()) {
            notices.push_back("the order store could not be written");
        }
        line += listed("store failed", notices);
    }
    if (cycle.report.journalProblem) {
        line += listed("journal", {terminalField(*cycle.report.journalProblem)});
    }
    if (!cycle.afterUpdateProblem.empty()) {
        line += listed("after update", {escapeControls(cycle.afterUpdateProblem, false)});
    }
    if (!cycle.afterUpdateWarning.empty()) {
        line += listed("push queue", {escapeControls(cycle.afterUpdateWarning, false)});
    }
    if (!cycle.afterUpdateDeferred.empty()) {
        line += listed("still sending", {escapeControls(cycle.afterUpdateDeferred, false)});
    }
    if (cycle.stayQueued > 0) {
        // For example, 1 gives "1 message stays queued" and 41 gives "41 messages stay queued".
        line += "; stopping; " + std::to_string(cycle.stayQueued) +
                (cycle.stayQueued == 1 ? " message stays queued" : " messages stay queued");
    }
    return line + "\n";
}

std::string checkCycleLine(const CheckCycleOutcome& cycle) {
    // A registry write failure gives error, and any failed or expired shop gives warning.
    const char* priority = cycle.report.writeFailed ? kErrorPriority
                           : cycle.report.failedShops.empty() && cycle.expiredShops.empty()
                               ? kInfoPriority
                               : kWarningPriority;
    // The expired count is printed even when it is 0, but the named list appears only when it is
    // non-empty.
    std::string line = std::string(priority) + "check: shops=" + std::to_string(cycle.shops) +
                       " expired=" + std::to_string(cycle.expiredShops.size());
    line += listed("expired", safeNames(cycle.expiredShops));
    line += listed("no usable answer", safeNames(cycle.report.failedShops));
    if (cycle.report.writeFailed) {
        line += "; registry failed: the shop registry could not be written";
    }
    return line + "\n";
}

}  // namespace veltrane::tool
