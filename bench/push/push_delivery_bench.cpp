// 200 shops × 10 new orders each, pushed to one robot of each kind (the simulator's, with the
// platforms' rates enforced on the same clock the sender paces by). Reports per robot the
// messages, the minutes its paced schedule takes, its busiest minute (and second), and whether
// every order arrived exactly once; the wall time is the work of queuing, signing, sending and
// confirming with the waits taken out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "push/delivery_ledger.h"
#include "push/push_delivery.h"
#include "push/push_enqueue.h"
#include "push/robot_admin.h"
#include "tests/push/fake_push_clock.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

constexpr int kShops = 200;
constexpr int kOrdersPerShop = 10;

PushBatch bigBatch() {
    PushBatch batch;
    for (int s = 0; s < kShops; ++s) {
        for (int i = 0; i < kOrdersPerShop; ++i) {
            const int number = s * kOrdersPerShop + i;
            batch.newOrders.push_back(PushOrder{
                "小鹿生鲜旗舰店" + std::to_string(s),
                "240610-" + std::to_string(500000000 + number),
                std::string("新鲜红富士苹果 脆甜多汁 当季水果 A") + std::to_string(number),
                "5斤装 大果", "23时5分",
                "https://mobile.yangkeduo.com/group310.html?refer_share_uid=445566778"
                "&refer_share_channel=&uid=445566778&group_order_id=" +
                    std::to_string(3000000000LL + number)});
        }
    }
    return batch;
}

int busiest(const std::vector<std::int64_t>& times, std::int64_t windowMs) {
    int most = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto count = std::count_if(times.begin(), times.end(), [&](std::int64_t at) {
            return at <= times[i] && at > times[i] - windowMs;
        });
        most = std::max(most, static_cast<int>(count));
    }
    return most;
}

void BM_PushTwoThousandOrdersToThreeRobots(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("veltrane-push-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "db");
        const PushPaths paths = pushPathsIn(pathToGbk(folder));
        testing::FakePushClock clock;
        MemoryDeliveryLedger ledger;
        sim::SimServer robots;
        robots.setRobotClock([&clock] { return clock.unixMs(); });
        robots.start(sim::SimConfig{});
        for (const sim::SimRobotSpec& robot : robots.robots()) {
            addRobot(paths, robot.name, robots.robotAddress(robot.name),
                     robotKindFromName(sim::robotKindName(robot.kind)), robot.secret);
        }
        const PushBatch batch = bigBatch();
        state.ResumeTiming();

        enqueuePush(paths, batch, ledger, clock.unixMs());
        const PushRunReport report = deliverQueued(paths, clock, ledger, {});

        state.PauseTiming();
        std::map<std::string, std::vector<std::int64_t>> times;
        std::map<std::string, std::map<std::string, int>> seen;
        for (const sim::SimRobotMessage& message : robots.robotMessages()) {
            times[message.robot].push_back(message.unixMs);
            for (const PushOrder& order : batch.newOrders) {
                const std::string link = order.link.substr(order.link.rfind('=') + 1);
                if (message.body.find("group_order_id=" + link + "\"") != std::string::npos ||
                    message.body.find("group_order_id=" + link + ")") != std::string::npos) {
                    ++seen[message.robot][order.orderSn];
                }
            }
        }
        for (const auto& [robot, at] : times) {
            const bool once = seen[robot].size() == batch.newOrders.size() &&
                              std::all_of(seen[robot].begin(), seen[robot].end(),
                                          [](const auto& entry) { return entry.second == 1; });
            state.counters[robot + "_messages"] = static_cast<double>(at.size());
            state.counters[robot + "_minutes"] = (at.back() - at.front()) / 60000.0;
            state.counters[robot + "_busiest_minute"] = busiest(at, 60000);
            state.counters[robot + "_busiest_second"] = busiest(at, 1000);
            state.counters[robot + "_each_order_once"] = once ? 1 : 0;
        }
        state.counters["report_ok"] = report.ok() ? 1 : 0;
        state.counters["schedule_minutes"] = clock.steadyMs() / 60000.0;
        robots.stop();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PushTwoThousandOrdersToThreeRobots)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace veltrane
