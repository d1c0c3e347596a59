// veltrane-demo-history DATA_DIR SCENARIO_FILE [DAYS]: the demo's filler (scripts/demo). Writes
// a made-up week (or DAYS days) of hourly updates of the scenario's shops into the data
// folder's order journal (tools/sim/demo_history.h), so that the 统计 page has something to
// show. Only into a journal that holds no update yet: a past written behind real updates would
// contradict them. Exit 0 when written or skipped for that reason, 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "config/history_settings.h"
#include "config/order_alerts.h"
#include "core/data_directory.h"
#include "journal/journal_file.h"
#include "text/charset.h"
#include "tools/sim/demo_history.h"
#include "tools/sim/sim_scenario.h"

namespace {

int fail(const std::string& gbkText) {
    std::fprintf(stderr, "veltrane-demo-history: %s\n", veltrane::gbkToUtf8(gbkText).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace veltrane;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: veltrane-demo-history DATA_DIR SCENARIO_FILE [DAYS]\n");
        return 2;
    }
    const int days = argc == 4 ? std::atoi(argv[3]) : 7;
    if (days < 1 || days > 366) {
        return fail("DAYS must be 1..366");
    }
    sim::SimConfig config;
    std::string error;
    if (!sim::loadScenarioFile(argv[2], config, error)) {
        return fail(utf8ToGbk(error));
    }
    const AppPaths paths = prepareDataDirectory(pathToGbk(argv[1])).paths;
    JournalResult<OpenedJournal> opened = Journal::open(orderJournalPath(paths));
    if (!opened) {
        return fail(journalFailureText(opened.failure()));
    }
    Journal& journal = *opened->journal;
    SqlStatement& count = journal.database().cached("SELECT count(*) FROM updates");
    const bool empty = count.step() && count.integer(0) == 0;
    count.restart();
    if (!empty) {
        std::printf("the journal already holds updates: nothing written\n");
        return 0;
    }
    const int groupHours = loadOrderAlertSettings(paths.settingsPath).groupHours;
    const int keepDays = loadHistoryDays(paths.settingsPath);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    int written = 0;
    for (JournalUpdate& update : sim::demoHistory(config, now, days, groupHours)) {
        update.keepDays = keepDays;
        JournalResult<RecordedUpdate> recorded = journal.recordUpdate(update);
        if (!recorded) {
            return fail(journalFailureText(recorded.failure()));
        }
        ++written;
    }
    std::printf("%d past updates written\n", written);
    return 0;
}
