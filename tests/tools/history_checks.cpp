/*
 * Checks the data folder after each step of the history run against the model and keeps each
 * broken rule as a violation. afterStep reads the store and the journal once, runs the store,
 * announcement, outcome and file checks on them, then passes the stored numbers to the model and,
 * after a completed update, moves lastCompleted_; the checks run before both, so they see the
 * model and lastCompleted_ as earlier steps left them. atEnd, after the last step, groups the
 * robots' new-order messages by robot and order. add reports each rule and key once, with the
 * first step it was seen.
 */
#include "history_checks.h"

#include <optional>

namespace veltrane::testing {

namespace {

// Only messages containing this title count as new-order pushes; other robot messages are skipped.
constexpr const char* kNewOrderTitle = "待成团新订单";

// The group ids of the share links in a message's text.
std::vector<std::string> groupsIn(const std::string& text) {
    static const std::string key = "group_order_id=";
    std::vector<std::string> groups;
    // Searching again from at + 1 finds every occurrence of the key, including ones that overlap
    // the previous id.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        const std::size_t end = text.find_first_not_of("0123456789", start);
        // The id is the run of digits after the key, taken to the end of the text when nothing
        // else follows; "x group_order_id=123&y" gives "123", and a key followed by no digit gives
        // an empty id.
        groups.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    }
    return groups;
}

// Rule 3 as a number: no deadline is 3, leaving before the deadline is 1, otherwise 2 if last seen
// at or after the deadline, else 3. It dereferences leftAt, so it is only called for left rows.
// With deadline 3600 and left_at 3700, last_seen 3600 gives 2 and last_seen 3500 gives 3.
int expectedOutcome(const JournalOrderRow& row) {
    if (!row.deadline) {
        return 3;
    }
    if (*row.leftAt < *row.deadline) {
        return 1;
    }
    return row.lastSeen >= *row.deadline ? 2 : 3;
}

std::string relative(std::int64_t time, std::int64_t deadline) {
    const std::int64_t offset = time - deadline;
    // to_string supplies the minus sign: 3590 against 3600 gives "deadline-10s", 3600 gives
    // "deadline+0s".
    return (offset >= 0 ? "deadline+" : "deadline") + std::to_string(offset) + "s";
}

}  // namespace

void HistoryChecks::afterStep(int step, bool completedUpdate, bool hung) {
    if (hung) {
        add(4, step, "hung " + std::to_string(step), "a process did not end within minutes");
    }
    std::string problem;
    // On failure problem holds the reason, and the store counts as empty below, including for the
    // model.
    const std::optional<std::vector<StoredOrder>> stored = folder_.storedOrders(problem);
    if (!stored) {
        add(4, step, "orders --all", "veltrane-tool orders --all fails: " + problem);
    }
    std::set<std::string> numbers;
    for (const StoredOrder& order : stored.value_or(std::vector<StoredOrder>{})) {
        numbers.insert(order.number);
    }
    const std::optional<JournalView> journal = readJournal(folder_.journalPath());
    // Rules 1 and 2 are checked only when the step completed an update and the store could be
    // read.
    if (completedUpdate && stored) {
        keepsStored(step, numbers);
        if (journal) {
            announced(step, numbers, *journal);
        }
    }
    if (journal) {
        outcomes(step, *journal);
    }
    filesIntact(step, completedUpdate, journal ? &*journal : nullptr);
    model_.sawInStore(numbers, step);
    if (completedUpdate) {
        lastCompleted_ = step;
    }
}

void HistoryChecks::keepsStored(int step, const std::set<std::string>& stored) {
    for (const auto& [number, seen] : model_.lastSeenInStore()) {
        // An order last seen before the previous completed update was already checked then. With
        // lastCompleted_ 4, an order seen after step 5 and missing after step 7 breaks rule 2
        // unless mayDrop excuses it.
        if (seen < lastCompleted_ || stored.contains(number) ||
            model_.mayDrop(number, seen, step)) {
            continue;
        }
        const ModelOrder* order = model_.order(number);
        add(2, step, number,
            "order " + number + " of " + (order ? order->shop : "?") +
                " left the store; it was there after step " + std::to_string(seen) +
                ", and since then the simulator listed it, its detail answered and its login "
                "was valid");
    }
}

void HistoryChecks::announced(int step, const std::set<std::string>& stored,
                              const JournalView& journal) {
    // A missing column is reported once and ends the check, since no row could then have
    // announcedAt.
    if (!journal.hasAnnouncedAt) {
        add(1, step, "no announced_at", "the journal's orders table has no announced_at column");
        return;
    }
    for (const std::string& number : stored) {
        const auto row = journal.orders.find(number);
        if (row == journal.orders.end() || !row->second.announcedAt) {
            add(1, step, "announced_at " + number,
                "order " + number + " is stored but the journal " +
                    (row == journal.orders.end() ? "does not know it" : "never announced it"));
        }
    }
}

void HistoryChecks::outcomes(int step, const JournalView& journal) {
    for (const auto& [number, row] : journal.orders) {
        const ModelOrder* order = model_.order(number);
        if (order && row.deadline && *row.deadline != order->deadline()) {
            add(3, step, "deadline " + number,
                "order " + number + " has deadline " + relative(*row.deadline, order->deadline()));
        }
        // Rows not yet left have no outcome, and expectedOutcome needs leftAt.
        if (!row.leftAt) {
            continue;
        }
        // The back office's word that an order is gone ends it, listed or not.
        if (order && order->listed() && !order->goneStep) {
            add(3, step, "listed " + number,
                "order " + number + " is recorded as left while the simulator lists it");
        }
        const int expected = expectedOutcome(row);
        if (row.outcome != expected) {
            // Zero only shapes the message when the row has no deadline.
            const std::int64_t deadline = row.deadline.value_or(0);
            add(3, step, "outcome " + number,
                "order " + number + " left with outcome " + std::to_string(row.outcome) + ", not " +
                    std::to_string(expected) + " (last_seen " + relative(row.lastSeen, deadline) +
                    ", left_at " + relative(*row.leftAt, deadline) + ")");
        }
    }
}

void HistoryChecks::filesIntact(int step, bool completedUpdate, const JournalView* journal) {
    if (journal && journal->integrity != "ok") {
        add(4, step, "integrity", "the journal's integrity_check says: " + journal->integrity);
    }
    if (folder_.listShown() != 0) {
        add(4, step, "orders", "veltrane-tool orders --format tsv does not exit 0");
    }
    // A missing journal and leftover temporaries count only after a completed update, since a
    // killed process may leave either.
    if (!completedUpdate) {
        return;
    }
    if (!journal) {
        add(4, step, "no journal", "a completed update left no journal");
    }
    for (const std::string& name : folder_.temporaries()) {
        add(4, step, "temporary " + name, "a temporary file stays in db/: " + name);
    }
}

std::string HistoryChecks::atEnd(int step, const std::vector<std::string>& robots,
                                 const std::vector<sim::SimRobotMessage>& messages) {
    const auto taken = newOrdersTaken(step, messages);
    int reached = 0;
    int repeatedAfterKills = 0;
    for (const auto& [number, seen] : model_.lastSeenInStore()) {
        for (const std::string& robot : robots) {
            const auto it = taken.find({robot, number});
            const std::vector<std::int64_t> times =
                it == taken.end() ? std::vector<std::int64_t>{} : it->second;
            bool excused = false;
            // Every message but the last one is checked; one taken while a killed process ran
            // excuses the repeat. Times [t1, t2] with t1 during a kill count in repeatedAfterKills
            // with no violation; no times, or two unexcused, break rule 1.
            for (std::size_t i = 0; i + 1 < times.size(); ++i) {
                excused = excused || model_.duringKilledProcess(times[i]);
            }
            reached += times.empty() ? 0 : 1;
            repeatedAfterKills += times.size() > 1 && excused ? 1 : 0;
            if (times.empty() || (times.size() > 1 && !excused)) {
                add(1, step, robot + " " + number,
                    "order " + number + " (in the store after step " + std::to_string(seen) +
                        ") reached robot " + robot + " as new " + std::to_string(times.size()) +
                        " times");
            }
        }
    }
    return std::to_string(model_.lastSeenInStore().size()) + " orders were in the store; " +
           std::to_string(reached) + " reached a robot as new, " +
           std::to_string(repeatedAfterKills) + " of them more than once after a kill";
}

std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>>
HistoryChecks::newOrdersTaken(int step, const std::vector<sim::SimRobotMessage>& messages) {
    std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> taken;
    for (const sim::SimRobotMessage& message : messages) {
        if (message.text.find(kNewOrderTitle) == std::string::npos) {
            continue;
        }
        for (const std::string& group : groupsIn(message.text)) {
            const ModelOrder* order = model_.orderOfGroup(group);
            // A group the model does not know breaks rule 1, keyed by the group, and the message
            // adds no time.
            if (order == nullptr) {
                add(1, step, "group " + group, "a new-order message names group " + group);
                continue;
            }
            taken[{message.robot, order->number}].push_back(message.unixMs);
        }
    }
    return taken;
}

void HistoryChecks::add(int rule, int step, const std::string& key, const std::string& text) {
    // The rule is part of the key, so the same order can be reported once under each rule.
    if (reported_.insert(std::to_string(rule) + " " + key).second) {
        violations_.push_back(Violation{rule, step, text});
    }
}

}  // namespace veltrane::testing
