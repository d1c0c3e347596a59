// The order update as a merchant runs it: `veltrane-tool update` as a child process against
// the simulated back office, in four set-ups, each measured in this one run:
//  1. 10 shops x 65 orders on loopback, HTTPS against HTTP (goal: ratio <= 1.3);
//  2. 4 shops x 20 orders behind a 40 ms round trip (veltrane-sim --rtt-ms 40), one shop at a
//     time (同时更新店铺数=1), against the floor of one round trip per request (goal <= 1.2);
//  3. 200 shops x 65 orders behind 40 ms with the default 6 shops at once, against the floor
//     of one round trip per request shared by six (goal <= 1.2), with the tool's peak memory.
//  4. 200 shops x 65 orders on loopback, with the order journal against without it (its path
//     taken by a folder, so the update cannot open it and says so; goal: ratio <= 1.05). The
//     journal already holds the orders from a first update, as it does for every update but
//     the first; the two kinds of run take turns.
// Each update's time is the best of `repeats` runs (1 for the 200-shop one behind 40 ms); the
// requests are counted at the server. `bench_update_wire TOOL REPEATS journal` runs only 4.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "config/profile_file.h"
#include "core/app_context.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "journal/journal_file.h"
#include "net/shop_capture.h"
#include "orders/order_store_file.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Outcome {
    double seconds = 0;
    long long requests = 0;
    long peakKb = 0;
    bool ok = false;
};

// A simulated back office with `shops` x `orders`, a data folder holding their logins.
class Bed {
  public:
    Bed(const std::string& tag, int shops, int orders, int rttMs, bool tls, int workers)
        : folder_(std::filesystem::temp_directory_path() /
                  ("veltrane-wire-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data");
        sim::SimConfig config;
        config.rttMs = rttMs;
        if (tls) {
            config.tlsDir = (folder_ / "tls").string();
        }
        for (int i = 0; i < shops; ++i) {
            sim::SimShopSpec spec;
            spec.name = "shop-" + std::to_string(i);
            spec.orderCount = orders;
            config.shops.push_back(spec);
        }
        const std::string base = server_.start(config);
        dataDir_ = (folder_ / "data").string();
        const AppPaths paths = prepareDataDirectory(pathToGbk(dataDir_)).paths;
        createOrderStoreIfMissing(paths.orderStorePath);
        MemoryWindowState window;
        FakeServices fakes;
        AppContext context(window, fakes.services());
        context.setPaths(paths);
        writeProfileValue(paths.settingsPath, "服务地址", "商家后台", base);
        writeProfileValue(paths.settingsPath, "服务地址", "证书文件", server_.caCertPath());
        if (workers > 0) {
            writeProfileValue(paths.settingsPath, "综合配置", "同时更新店铺数",
                              std::to_string(workers));
        }
        for (const sim::SimShopSpec& spec : config.shops) {
            storeCapturedShop(context, server_.login(spec.name));
        }
        expected_ = static_cast<long long>(shops) * orders;
    }
    ~Bed() {
        server_.stop();
        std::filesystem::remove_all(folder_);
    }

    // Without: a folder where the journal's file would be; with: no folder, the file as the
    // last update left it.
    void blockJournal(bool blocked) {
        const std::filesystem::path journal =
            std::filesystem::path(dataDir_) / "db" / gbkToPath(kJournalFileName);
        if (blocked) {
            std::filesystem::remove(journal);
            std::filesystem::remove(journal.string() + "-wal");
            std::filesystem::remove(journal.string() + "-shm");
            std::filesystem::create_directories(journal);
        } else if (std::filesystem::is_directory(journal)) {
            std::filesystem::remove(journal);
        }
    }

    Outcome update(const char* tool, int expectedExit = 0) {
        const long long before = visits();
        Outcome outcome;
        const double start = monotonicSeconds();
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            ::execl(tool, tool, "update", dataDir_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        outcome.seconds = monotonicSeconds() - start;
        outcome.requests = visits() - before;
        outcome.peakKb = usage.ru_maxrss;
        outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == expectedExit &&
                     outcome.requests >= expected_;
        return outcome;
    }

    Outcome best(const char* tool, int repeats) {
        Outcome best;
        for (int i = 0; i < repeats; ++i) {
            const Outcome one = update(tool);
            if (i == 0 || one.seconds < best.seconds) {
                best = one;
            }
            best.ok = best.ok && one.ok;
        }
        return best;
    }

  private:
    long long visits() const {
        return server_.visits(sim::SimEndpoint::OrderList) +
               server_.visits(sim::SimEndpoint::OrderDetail);
    }

    std::filesystem::path folder_;
    sim::SimServer server_;
    std::string dataDir_;
    long long expected_ = 0;
};

void report(const char* what, const Outcome& outcome) {
    std::printf("%-44s %8.3f s  %6lld requests  peak %ld KB%s\n", what, outcome.seconds,
                outcome.requests, outcome.peakKb, outcome.ok ? "" : "  (FAILED)");
}

void keepBest(Outcome& best, const Outcome& one, bool first) {
    const bool ok = best.ok || first;
    if (first || one.seconds < best.seconds) {
        best = one;
    }
    best.ok = ok && one.ok;
}

// Set-up 4: the journal's cost on a large update on loopback. Gives whether every run went
// as expected (exit 0 with the journal, 1 without it).
bool measureJournalCost(const char* tool, int repeats) {
    Bed bed("journal", 200, 65, 0, false, 0);
    Outcome with;
    Outcome without;
    bool ok = bed.update(tool).ok;  // the journal learns every order once
    for (int i = 0; i < repeats; ++i) {
        bed.blockJournal(true);
        keepBest(without, bed.update(tool, 1), i == 0);
        bed.blockJournal(false);
        keepBest(with, bed.update(tool), i == 0);
    }
    report("200x65 loopback, without the journal", without);
    report("200x65 loopback, with the journal", with);
    std::printf("ratio with / without: %.3f (goal <= 1.05)\n", with.seconds / without.seconds);
    return ok && with.ok && without.ok;
}

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    using veltrane::Bed;
    using veltrane::Outcome;
    const char* tool = argc > 1 ? argv[1] : VELTRANE_TOOL_PATH;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc > 3 && std::string(argv[3]) == "journal") {
        return veltrane::measureJournalCost(tool, repeats) ? 0 : 1;
    }

    Outcome http;
    Outcome https;
    {
        Bed plain("http", 10, 65, 0, false, 0);
        http = plain.best(tool, repeats);
    }
    {
        Bed secure("https", 10, 65, 0, true, 0);
        https = secure.best(tool, repeats);
    }
    veltrane::report("10x65 loopback, HTTP", http);
    veltrane::report("10x65 loopback, HTTPS", https);
    std::printf("ratio HTTPS / HTTP: %.3f (goal <= 1.3)\n\n", https.seconds / http.seconds);

    Outcome small;
    {
        Bed slow("rtt-small", 4, 20, 40, false, 1);
        small = slow.best(tool, repeats);
    }
    veltrane::report("4x20 behind 40 ms, one shop at a time", small);
    const double smallFloor = static_cast<double>(small.requests) * 0.040;
    std::printf("floor %.3f s (requests x 40 ms); ratio %.3f (goal <= 1.2)\n\n", smallFloor,
                small.seconds / smallFloor);

    Outcome large;
    {
        Bed slow("rtt-large", 200, 65, 40, false, 0);
        large = slow.best(tool, 1);
    }
    veltrane::report("200x65 behind 40 ms, default 6 at once", large);
    const double largeFloor = static_cast<double>(large.requests) * 0.040 / 6;
    std::printf("floor %.3f s (requests x 40 ms / 6); ratio %.3f (goal <= 1.2); peak %.1f MB\n",
                largeFloor, large.seconds / largeFloor, static_cast<double>(large.peakKb) / 1024);
    std::printf("\n");
    const bool journal = veltrane::measureJournalCost(tool, repeats);
    return http.ok && https.ok && small.ok && large.ok && journal ? 0 : 1;
}
