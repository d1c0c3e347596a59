// A seeded random history of order updates on one data folder, against the simulated back
// office and its robots: orders arrive and leave around their deadlines, answers fail, logins
// expire, updates run alone, two at once or are killed (also between the store's write and
// the journal's commit), pushes send what waits. After every step the folder is held to the
// rules of history_checks.h. VELTRANE_HISTORY_SEED and VELTRANE_HISTORY_EVENTS choose the run
// (scripts/history-soak runs many); a failure prints the seed and the event log to replay it,
// and keeps the data folder when VELTRANE_HISTORY_KEEP is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "history_checks.h"
#include "history_events.h"
#include "history_folder.h"
#include "history_model.h"
#include "tools/sim/sim_server.h"

namespace veltrane::testing {
namespace {

constexpr std::uint64_t kDefaultSeed = 20240611;
constexpr int kDefaultEvents = 300;
constexpr std::size_t kExamplesPerRule = 6;

std::uint64_t environmentNumber(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

class UpdateHistoryTest : public ::testing::Test {
  protected:
    // The simulator with 3 or 4 shops of a few orders each, a WeCom and a DingTalk robot
    // without rate limits; the folder pointed at it, its shops logged in and its robots added.
    void SetUp() override {
        sim::SimConfig config;
        config.seed = seed_;
        config.baseTime = static_cast<std::int64_t>(std::time(nullptr));
        config.robotRates = false;
        const char* names[] = {"小鹿生鲜旗舰店", "云朵家居专营店", "橙子数码官方店", "甜心零食铺"};
        for (std::uint64_t i = 0; i < 3 + seed_ % 2; ++i) {
            auto& shop = config.shops.emplace_back();
            shop.name = names[i];
            shop.orderCount = 2 + static_cast<int>(i);
        }
        for (const auto& robot : sim::defaultRobots()) {
            if (robot.kind != sim::SimRobotKind::Feishu) {
                config.robots.push_back(robot);
            }
        }
        const std::string base = sim_.start(config);
        ASSERT_FALSE(base.empty()) << sim_.lastError();
        ASSERT_EQ(folder_.configure(base), "");
        for (const auto& shop : config.shops) {
            ASSERT_EQ(folder_.addShop(sim_.login(shop.name)), "");
            model_.addShop(shop.name);
            const std::optional<sim::SimShop> listed = sim_.shop(shop.name);
            ASSERT_TRUE(listed);
            for (const sim::SimOrder& order : listed->orders) {
                model_.addOrder(shop.name, order.orderSn, order.groupOrderId, order.orderTime);
            }
        }
        for (const auto& robot : config.robots) {
            robots_.push_back(robot.name);
            ASSERT_EQ(folder_.addRobot(robot.name + "群", sim_.robotAddress(robot.name),
                                       sim::robotKindName(robot.kind), robot.secret),
                      "");
        }
    }

    void record(int step, const StepOutcome& outcome) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
        log_.push_back("step " + std::to_string(step) + " [" + std::to_string(seconds) + " s] " +
                       outcome.log);
        checks_.afterStep(step, outcome.completedUpdate, outcome.hung);
    }

    // The end: faults cleared, refused logins stored afresh, an update, and pushes until
    // nothing waits.
    int finish(int step) {
        sim_.clearFaults();
        for (const std::string& shop : model_.expiredShops()) {
            ++step;
            record(step, events_.relogin(shop, step));
        }
        ++step;
        record(step, events_.update(step));
        for (int tries = 0; tries < 3; ++tries) {
            ++step;
            const StepOutcome pushed = events_.push(step);
            record(step, pushed);
            if (pushed.succeeded) {
                break;
            }
        }
        return step;
    }

    void report() {
        const std::vector<Violation>& violations = checks_.violations();
        for (int rule = 1; rule <= 4; ++rule) {
            std::string examples;
            std::size_t count = 0;
            for (const Violation& violation : violations) {
                if (violation.rule == rule && ++count <= kExamplesPerRule) {
                    examples +=
                        "\n  step " + std::to_string(violation.step) + ": " + violation.text;
                }
            }
            if (count > 0) {
                ADD_FAILURE() << "rule " << rule << " broken " << count << " times (seed " << seed_
                              << "):" << examples;
            }
        }
        if (!violations.empty()) {
            std::cout << "replay: VELTRANE_HISTORY_SEED=" << seed_
                      << " VELTRANE_HISTORY_EVENTS=" << events_count_ << "\n";
            for (const Violation& violation : violations) {
                std::cout << "rule " << violation.rule << ", step " << violation.step << ": "
                          << violation.text << "\n";
            }
            for (const std::string& line : log_) {
                std::cout << line << "\n";
            }
        }
        if (!violations.empty() && std::getenv("VELTRANE_HISTORY_KEEP") != nullptr) {
            folder_.keep();
            std::cout << "data folder kept: " << folder_.path() << "\n";
        }
    }

    const std::uint64_t seed_ = environmentNumber("VELTRANE_HISTORY_SEED", kDefaultSeed);
    const int events_count_ =
        static_cast<int>(environmentNumber("VELTRANE_HISTORY_EVENTS", kDefaultEvents));
    sim::SimServer sim_;
    HistoryFolder folder_{VELTRANE_TOOL_PROGRAM};
    HistoryModel model_;
    HistoryChecks checks_{folder_, model_};
    HistoryEvents events_{seed_, sim_, folder_, model_};
    std::vector<std::string> robots_;
    std::vector<std::string> log_;
    const std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

TEST_F(UpdateHistoryTest, EveryStoredOrderIsAnnouncedOnceKeptWhileListedAndJudgedByWhatWasSeen) {
    std::cout << "seed " << seed_ << ", " << events_count_ << " events\n";
    checks_.afterStep(0, false);
    int step = 0;
    while (step < events_count_) {
        ++step;
        record(step, events_.randomStep(step));
    }
    step = finish(step);
    std::cout << checks_.atEnd(step, robots_, sim_.robotMessages()) << "\n";
    report();
}

}  // namespace
}  // namespace veltrane::testing
