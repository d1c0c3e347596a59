// The rules the update history test holds the data folder to, checked after every step
// against the model (history_model.h):
//   1. Announced once, pushed once: every order number that was ever in the store reaches each
//      robot as a new order at least once by the end, and more than once only when a process
//      the test killed was running as the robot took the earlier message; after a completed
//      update the journal has announced_at set for every number the store holds.
//   2. Nothing stored is lost: an order in the store after a step is still there after the next
//      completed update, unless the simulator stopped listing it, its detail said gone or its
//      shop's stored login was refused in between.
//   3. Outcomes: a left order is 1 (left in time) exactly when left_at < deadline, 2 (ran out)
//      exactly when last_seen >= deadline, 3 otherwise; deadline = order time + 3600; an order
//      the simulator still lists and describes is never recorded as left.
//   4. Files intact: the journal passes integrity_check, `orders --format tsv` exits 0, and no
//      temporary file of the store, the shop list or the settings stays after a completed
//      update (each write clears what killed writers left); no process hangs.
// Each broken rule is kept as a violation (once per order and rule), with the step it was seen.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "history_folder.h"
#include "history_journal.h"
#include "history_model.h"
#include "tools/sim/sim_types.h"

namespace veltrane::testing {

struct Violation {
    int rule = 0;
    int step = 0;
    std::string text;
};

class HistoryChecks {
  public:
    HistoryChecks(const HistoryFolder& folder, HistoryModel& model)
        : folder_(folder), model_(model) {}

    // Reads the store and the journal after a step and checks what can be checked then; a step
    // whose process hung breaks rule 4.
    void afterStep(int step, bool completedUpdate, bool hung = false);
    // Rule 1 on what the robots (the simulator's names) took, after the run's last update and
    // push. Gives a line of figures: orders stored, how many reached the robots.
    std::string atEnd(int step, const std::vector<std::string>& robots,
                      const std::vector<sim::SimRobotMessage>& messages);

    const std::vector<Violation>& violations() const { return violations_; }

  private:
    void keepsStored(int step, const std::set<std::string>& stored);
    void announced(int step, const std::set<std::string>& stored, const JournalView& journal);
    void outcomes(int step, const JournalView& journal);
    void filesIntact(int step, bool completedUpdate, const JournalView* journal);
    // (robot, order number) → when the robot took a new-order message naming it (Unix ms).
    std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> newOrdersTaken(
        int step, const std::vector<sim::SimRobotMessage>& messages);
    void add(int rule, int step, const std::string& key, const std::string& text);

    const HistoryFolder& folder_;
    HistoryModel& model_;
    int lastCompleted_ = 0;
    std::set<std::string> reported_;  // rule and key of what was already reported
    std::vector<Violation> violations_;
};

}  // namespace veltrane::testing
