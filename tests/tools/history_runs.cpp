// The events of the update history test that run veltrane-tool: updates, alone or two at once,
// ended by a signal, and pushes.
#include <signal.h>

#include <chrono>
#include <thread>

#include "history_events.h"
#include "history_journal.h"

namespace veltrane::testing {

namespace {

// Hung is checked first, so a hung process reads as hung rather than as killed by a signal.
std::string processText(const ToolProcess& process) {
    if (process.hung()) {
        return "hung, killed";
    }
    if (process.killed()) {
        return "killed by signal " + std::to_string(process.endSignal());
    }
    return "exit " + std::to_string(process.exitCode());
}

}  // namespace

StepOutcome HistoryEvents::ended(const std::string& what,
                                 std::vector<const ToolProcess*> processes) {
    // completedUpdate and succeeded start true, and any process of the step can clear them.
    StepOutcome outcome{what + ":", true, true};
    for (const ToolProcess* process : processes) {
        outcome.log += " " + processText(*process);
        // Succeeded needs exit code 0 from every process.
        outcome.succeeded = outcome.succeeded && process->exitCode() == 0;
        outcome.hung = outcome.hung || process->hung();
        // A killed process clears completedUpdate, and its run time goes to the model so that
        // messages taken then may count as sent again.
        if (process->killed()) {
            outcome.completedUpdate = false;
            model_.processKilled(KilledProcess{process->startedAt(), process->endedAt()});
        } else if (!process->err().empty()) {
            // Only the first line of standard error goes into the log.
            outcome.log += " [" + process->err().substr(0, process->err().find('\n')) + "]";
        }
    }
    return outcome;
}

StepOutcome HistoryEvents::update(int) {
    const std::unique_ptr<ToolProcess> process = folder_.start("update");
    // wait's result is not checked here; ended reads hung from the process.
    process->wait();
    return ended("update", {process.get()});
}

StepOutcome HistoryEvents::twoUpdates(int) {
    const std::unique_ptr<ToolProcess> first = folder_.start("update");
    // Both start before either is waited for, so the two updates overlap.
    const std::unique_ptr<ToolProcess> second = folder_.start("update");
    first->wait();
    second->wait();
    return ended("two updates at once", {first.get(), second.get()});
}

StepOutcome HistoryEvents::killUpdate(int) {
    // SIGTERM one time in four, SIGKILL otherwise.
    const int signal = below(4) == 0 ? SIGTERM : SIGKILL;
    // Mostly within the update's own fetch and write, now and then later, in its push.
    const int delayMs = below(3) == 0 ? below(700) : below(120);
    const std::unique_ptr<ToolProcess> process = folder_.start("update");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    process->signal(signal);
    process->wait();
    return ended(
        "update, signal " + std::to_string(signal) + " after " + std::to_string(delayMs) + " ms",
        {process.get()});
}

// The journal's write lock is held while the update runs, so that it waits for the journal
// right after writing the store; it is killed there.
StepOutcome HistoryEvents::killBeforeJournal(int step) {
    // Without a journal file there is no lock to take, so this falls back to a plain timed kill.
    if (!std::filesystem::exists(folder_.journalPath())) {
        return killUpdate(step);
    }
    const int delayMs = below(30);
    // The lock lives to the end of the function, after the process is waited for, so the update
    // can never write the journal.
    const JournalWriteLock lock(folder_.journalPath());
    // The inode before the update starts; replacing the store file changes it.
    const std::uint64_t store = folder_.storeIdentity();
    const std::unique_ptr<ToolProcess> process = folder_.start("update");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 2 ms until the store is replaced, the process ends, or 60 s have passed.
    while (folder_.storeIdentity() == store && process->running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool written = folder_.storeIdentity() != store;
    // An extra 0 to 29 ms, so the kill lands at varying points while the update waits on the
    // journal.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    process->signal(SIGKILL);
    process->wait();
    return ended(std::string("update killed ") + std::to_string(delayMs) + " ms after " +
                     (written ? "the store's write, the journal locked"
                              : "no store write (it ended or hung)"),
                 {process.get()});
}

StepOutcome HistoryEvents::push(int) {
    const std::unique_ptr<ToolProcess> process = folder_.start("push");
    process->wait();
    StepOutcome outcome = ended("push", {process.get()});
    // A push is not an update, so it never counts as a completed one.
    outcome.completedUpdate = false;
    return outcome;
}

}  // namespace veltrane::testing
