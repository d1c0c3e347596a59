/*
 * Records the simulator's history step by step and answers questions about it. Orders are kept by
 * number, and groups_ maps a group id back to its number. Removal and gone steps are set once, and
 * later calls keep the first. Logins are a per-shop map from step to validity, read as a step
 * function: validity at a step is the value of the latest change at or before that step.
 */
#include "history_model.h"

#include <iterator>

namespace veltrane::testing {

void HistoryModel::addShop(const std::string& shop) {
    // A shop starts valid from step 0, so every shop in login_ has at least one change for rbegin
    // to read.
    login_[shop][0] = true;
}

void HistoryModel::addOrder(const std::string& shop, const std::string& number,
                            const std::string& group, std::int64_t orderTime) {
    // Adding a number again replaces its record and clears its removed and gone steps.
    orders_[number] = ModelOrder{shop, number, group, orderTime, std::nullopt, std::nullopt};
    groups_[group] = number;
}

void HistoryModel::removeOrder(const std::string& number, int step) {
    const auto it = orders_.find(number);
    if (it != orders_.end() && !it->second.removedStep) {
        it->second.removedStep = step;
    }
}

void HistoryModel::makeGone(const std::string& number, int step) {
    const auto it = orders_.find(number);
    if (it != orders_.end() && !it->second.goneStep) {
        it->second.goneStep = step;
    }
}

void HistoryModel::setLoginValid(const std::string& shop, bool valid, int step) {
    login_[shop][step] = valid;
}

const ModelOrder* HistoryModel::order(const std::string& number) const {
    const auto it = orders_.find(number);
    return it == orders_.end() ? nullptr : &it->second;
}

const ModelOrder* HistoryModel::orderOfGroup(const std::string& group) const {
    const auto it = groups_.find(group);
    return it == groups_.end() ? nullptr : order(it->second);
}

std::vector<const ModelOrder*> HistoryModel::orders() const {
    std::vector<const ModelOrder*> all;
    for (const auto& [number, order] : orders_) {
        all.push_back(&order);
    }
    return all;
}

std::vector<std::string> HistoryModel::shops() const {
    std::vector<std::string> names;
    for (const auto& [shop, changes] : login_) {
        names.push_back(shop);
    }
    return names;
}

std::vector<std::string> HistoryModel::expiredShops() const {
    std::vector<std::string> names;
    for (const auto& [shop, changes] : login_) {
        // The change with the highest step decides.
        if (!changes.rbegin()->second) {
            names.push_back(shop);
        }
    }
    return names;
}

bool HistoryModel::loginValidAt(const std::string& shop, int step) const {
    const auto it = login_.find(shop);
    if (it == login_.end()) {
        return false;
    }
    // With changes {0: true, 5: false}, step 3 finds 5 and reads the change at 0 (true), while
    // step 5 reads the change at 5 (false). With no change at or before the step, the login counts
    // as valid.
    auto change = it->second.upper_bound(step);
    return change == it->second.begin() || std::prev(change)->second;
}

bool HistoryModel::mayDrop(const std::string& number, int seenStep, int step) const {
    const ModelOrder* found = order(number);
    if (found == nullptr) {
        return false;  // never in the simulator: nothing may take it away
    }
    // A removal or gone step at or before `step` allows the drop.
    if ((found->removedStep && *found->removedStep <= step) ||
        (found->goneStep && *found->goneStep <= step)) {
        return true;
    }
    // For seenStep 4 and step 7, this checks steps 5, 6 and 7.
    for (int at = seenStep + 1; at <= step; ++at) {
        if (!loginValidAt(found->shop, at)) {
            return true;
        }
    }
    return false;
}

void HistoryModel::sawInStore(const std::set<std::string>& numbers, int step) {
    for (const std::string& number : numbers) {
        // Overwrites any earlier step with this one.
        lastInStore_[number] = step;
    }
}

bool HistoryModel::duringKilledProcess(std::int64_t unixMs) const {
    // Milliseconds since the epoch, compared inclusively at both ends of each killed process's
    // run.
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs));
    for (const KilledProcess& process : killed_) {
        if (at >= process.startedAt && at <= process.endedAt) {
            return true;
        }
    }
    return false;
}

}  // namespace veltrane::testing
