// What the update history test knows for certain: what the simulated back office holds and
// did, step by step, and what the test saw of the data folder and of the processes it ended.
//
// A step is one event of the run (history_events.h); the model is told of every change to the
// simulator with the step it happened in, so the checks (history_checks.h) can ask what an
// update at some step could see: whether an order was listed, whether its detail said gone,
// whether its shop's stored login was refused. Texts are UTF-8, times Unix seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrane::testing {

inline constexpr std::int64_t kGroupSeconds = 3600;  // 成团时限 1 of the test's folder

struct ModelOrder {
    std::string shop;
    std::string number;
    std::string group;
    std::int64_t orderTime = 0;
    std::optional<int> removedStep;  // the simulator stopped listing it
    std::optional<int> goneStep;     // its detail says gone from then on

    std::int64_t deadline() const { return orderTime + kGroupSeconds; }
    bool listed() const { return !removedStep; }
};

// A process the test ended by a signal: a message a robot took while it ran may have gone
// unconfirmed, and so may go again.
struct KilledProcess {
    std::chrono::system_clock::time_point startedAt;
    std::chrono::system_clock::time_point endedAt;
};

class HistoryModel {
  public:
    void addShop(const std::string& shop);
    void addOrder(const std::string& shop, const std::string& number, const std::string& group,
                  std::int64_t orderTime);
    void removeOrder(const std::string& number, int step);
    void makeGone(const std::string& number, int step);
    // The folder's stored login of the shop is refused from `step` on (expired), or valid again.
    void setLoginValid(const std::string& shop, bool valid, int step);

    const ModelOrder* order(const std::string& number) const;
    const ModelOrder* orderOfGroup(const std::string& group) const;
    std::vector<const ModelOrder*> orders() const;
    std::vector<std::string> shops() const;
    std::vector<std::string> expiredShops() const;
    bool loginValidAt(const std::string& shop, int step) const;

    // Whether an update in steps (seenStep, step] may drop the order from the store: it left
    // the simulator's list or its detail said gone before then, or its shop's login was refused
    // during one of those steps.
    bool mayDrop(const std::string& number, int seenStep, int step) const;

    // What the test saw in the store: the step each number was last seen at.
    void sawInStore(const std::set<std::string>& numbers, int step);
    const std::map<std::string, int>& lastSeenInStore() const { return lastInStore_; }

    void processKilled(const KilledProcess& process) { killed_.push_back(process); }
    // Whether a robot took a message at `unixMs` while a killed process ran.
    bool duringKilledProcess(std::int64_t unixMs) const;

  private:
    std::map<std::string, ModelOrder> orders_;          // by number
    std::map<std::string, std::string> groups_;         // group id → number
    std::map<std::string, std::map<int, bool>> login_;  // shop → step → valid from that step
    std::map<std::string, int> lastInStore_;
    std::vector<KilledProcess> killed_;
};

}  // namespace veltrane::testing
