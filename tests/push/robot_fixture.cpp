/*
 * Prepares a data folder and a simulator whose robots are added to that folder under their own
 * names. The constructor creates db/ and derives the push paths. startRobots starts the simulator
 * through startSim, which first ties the simulated robots to the fixture's fake clock, and then
 * adds each robot with its address, kind and secret. newOrders builds numbered orders whose goods
 * names, made by goodsName, let receivedCounts count how often each order reached a robot.
 */
#include "robot_fixture.h"

#include <cstdio>
#include <filesystem>

#include "push/robot_admin.h"
#include "text/charset.h"

namespace veltrane::testing {

RobotFixture::RobotFixture() {
    std::filesystem::create_directories(folder.folder() / "db");
    paths = pushPathsIn(pathToGbk(folder.folder()));
}

RobotFixture::~RobotFixture() {
    sim.stop();
}

void RobotFixture::startRobots(std::vector<sim::SimRobotSpec> robots, bool rates) {
    sim::SimConfig config;
    config.robots = std::move(robots);
    config.robotRates = rates;
    // An empty base address means the simulator did not start, and the test stops with its last
    // error.
    ASSERT_FALSE(startSim(config).empty()) << sim.lastError();
    for (const sim::SimRobotSpec& robot : sim.robots()) {
        // The simulator's kind is matched to the tool's RobotKind by name.
        const std::optional<RobotKind> kind = robotKindFromName(sim::robotKindName(robot.kind));
        const RobotAddition added = addRobot(paths, utf8ToGbk(robot.name),
                                             sim.robotAddress(robot.name), kind, robot.secret);
        ASSERT_TRUE(added.robot) << gbkToUtf8(added.problem);
    }
}

std::string RobotFixture::startSim(const sim::SimConfig& config) {
    // The clock is set before start, so the robots read the fixture's clock from their first
    // request on.
    sim.setRobotClock([this] { return clock.unixMs(); });
    return sim.start(config);
}

std::string RobotFixture::goodsName(int number) {
    char digits[8];
    // "%04d" pads to four digits, so 7 becomes "0007". Below 10000 no goods name is found inside
    // another.
    std::snprintf(digits, sizeof digits, "%04d", number);
    return "商品A" + std::string(digits);
}

PushBatch RobotFixture::newOrders(int shops, int perShop) {
    PushBatch batch;
    for (int s = 0; s < shops; ++s) {
        for (int i = 0; i < perShop; ++i) {
            // Numbers run on across shops. With 3 shops of 4, shop 2's first order is number 8, so
            // order numbers, goods names and group ids stay unique.
            const int number = s * perShop + i;
            batch.newOrders.push_back(PushOrder{
                "店铺" + std::to_string(s), "240610-" + std::to_string(100000 + number),
                goodsName(number), "默认", "23时5分",
                "https://mobile.example.com/group310.html?refer_share_uid=445566&group_order_id=" +
                    std::to_string(900000 + number)});
        }
    }
    return batch;
}

std::vector<int> RobotFixture::receivedCounts(const std::string& name, int count) const {
    std::vector<int> counts(static_cast<std::size_t>(count), 0);
    for (const sim::SimRobotMessage& message : sim.robotMessages()) {
        if (message.robot != name) {
            continue;
        }
        for (int number = 0; number < count; ++number) {
            const std::string goods = gbkToUtf8(goodsName(number));
            // Every occurrence counts, not just the first, so an order sent twice, even within one
            // message, shows up as 2.
            for (std::size_t at = message.text.find(goods); at != std::string::npos;
                 at = message.text.find(goods, at + 1)) {
                ++counts[static_cast<std::size_t>(number)];
            }
        }
    }
    return counts;
}

}  // namespace veltrane::testing
