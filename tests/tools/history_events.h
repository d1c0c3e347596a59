// The seeded events of the update history test, one per step: orders arriving (some with
// deadlines inside the run) and leaving, failing details and list pages, details that say
// gone, expired logins and new ones, outages, updates (alone, two at once, ended by SIGKILL or
// SIGTERM at a random moment or between the store's write and the journal's commit) and
// pushes. Each event changes the simulator and tells the model (history_model.h). The same
// seed draws the same events; an order an event picks by its deadline, and what a killed
// process got done, depend on the clock as well.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "history_folder.h"
#include "history_model.h"
#include "tools/sim/sim_server.h"

namespace veltrane::testing {

struct StepOutcome {
    std::string log;               // one line of the event log
    bool completedUpdate = false;  // an update ran and every update of the step ended by itself
    bool succeeded = false;        // every process of the step exited 0
    bool hung = false;             // a process did not end within minutes and was killed
};

class HistoryEvents {
  public:
    HistoryEvents(std::uint64_t seed, sim::SimServer& sim, HistoryFolder& folder,
                  HistoryModel& model);

    // One event drawn by the seed.
    StepOutcome randomStep(int step);

    // Events the run's start and end use by name.
    StepOutcome update(int step);
    StepOutcome push(int step);
    StepOutcome relogin(const std::string& shop, int step);

  private:
    StepOutcome arriveNearDeadline(int step);
    StepOutcome arriveOrdinary(int step);
    StepOutcome leave(int step);
    StepOutcome failDetails(int step);
    StepOutcome failListing(int step);
    StepOutcome goneDetail(int step);
    StepOutcome expireLogin(int step);
    StepOutcome reloginAny(int step);
    StepOutcome outage(int step);
    StepOutcome twoUpdates(int step);
    StepOutcome killUpdate(int step);
    StepOutcome killBeforeJournal(int step);

    // The outcome of update processes that were waited for; `killed` tells the model.
    StepOutcome ended(const std::string& what, std::vector<const ToolProcess*> processes);
    int below(int bound);
    std::string anyOf(const std::vector<std::string>& texts);
    std::string pickListed(bool beforeDeadline);
    // A 503 or a reset for the endpoint's next 1 to `mostTimes` answers.
    StepOutcome failAnswers(sim::SimEndpoint endpoint, const std::string& what, int mostTimes);

    std::mt19937_64 random_;
    sim::SimServer& sim_;
    HistoryFolder& folder_;
    HistoryModel& model_;
    int madeOrders_ = 0;
};

}  // namespace veltrane::testing
