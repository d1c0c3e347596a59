#pragma once

// A data folder with the simulator's three robots configured (WeCom unsigned, DingTalk and
// Feishu signed), the simulator's robots on the same fake clock as the sender, and batches of
// orders whose goods names tell them apart in what the robots received.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_push_clock.h"
#include "profile_test_folder.h"
#include "push/delivery_ledger.h"
#include "push/push_content.h"
#include "push/push_paths.h"
#include "tools/sim/sim_server.h"

namespace veltrane::testing {

class RobotFixture : public ::testing::Test {
  protected:
    RobotFixture();
    ~RobotFixture() override;

    // Starts the simulator with `robots` (empty: its default three) and adds each to the data
    // folder under the same name, with its secret.
    void startRobots(std::vector<sim::SimRobotSpec> robots = {}, bool rates = true);
    // Starts (or restarts) the simulator on the fake clock; its base address.
    std::string startSim(const sim::SimConfig& config);

    // `shops` shops of `perShop` new orders; goods names "商品A0001"… in order.
    static PushBatch newOrders(int shops, int perShop);
    // Goods name of order `number` (GBK) and as the robots show it (UTF-8).
    static std::string goodsName(int number);

    // How often each goods name of orders 0..count-1 appears in what robot `name` took.
    std::vector<int> receivedCounts(const std::string& name, int count) const;
    // Requests the simulator saw at a robot endpoint.
    std::int64_t requestsAt(sim::SimEndpoint endpoint) const { return sim.visits(endpoint); }

    TestFolder folder;
    PushPaths paths;
    FakePushClock clock;
    MemoryDeliveryLedger ledger;
    sim::SimServer sim;
};

}  // namespace veltrane::testing
