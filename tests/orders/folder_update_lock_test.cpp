// Two programs on one data folder (two contexts, each with its own window, as the window and
// the watcher are): their order updates take turns instead of interleaving store writes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "config/shop_registry.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "orders/folder_update_lock.h"
#include "orders/order_update.h"
#include "tests/orders/monitor_fixture.h"
#include "tests/orders/request_gate.h"

namespace veltrane {
namespace {

using testing::eventually;
using testing::RequestGate;

// Another program working on the fixture's data folder.
struct OtherProgram {
    explicit OtherProgram(const AppPaths& paths) {
        context.setPaths(paths);
        reloadShopList(context);
    }
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context{window, fakes.services()};
};

class FolderUpdateLockTest : public MonitorFixture {
  protected:
    // One shop with three orders; the fixture's own update runs on a thread of its own and is
    // held with its first listing request in flight, the folder's update lock taken.
    void startHeldUpdate() {
        startSim({shopSpec("甲店", 3)});
        registerShop("甲店");
        gate_ = RequestGate::install(sim(), sim::SimEndpoint::OrderList);
        first_ = std::jthread([this] { runOrderUpdate(context()); });
        ASSERT_TRUE(gate_->waitForArrivals(1));
    }

    // Lets the held update finish.
    void finishHeldUpdate() {
        gate_->release();
        first_.join();
    }

    // The other program's update, on a thread of its own.
    template <typename Run>
    OtherProgram& startOtherUpdate(Run run) {
        other_ = std::make_unique<OtherProgram>(paths());
        second_ = std::jthread(run);
        return *other_;
    }

    void TearDown() override {
        if (gate_) {
            gate_->release();  // so that the threads below end even after a failure
        }
    }

    std::shared_ptr<RequestGate> gate_;
    std::unique_ptr<OtherProgram> other_;
    std::jthread first_;
    std::jthread second_;
    std::atomic<bool> secondDone_{false};
};

TEST_F(FolderUpdateLockTest, ASecondProgramsUpdateWaitsSayingSoThenRunsOnTheFirstsResult) {
    ASSERT_NO_FATAL_FAILURE(startHeldUpdate());
    OtherProgram& other = startOtherUpdate([this] {
        runOrderUpdate(other_->context);
        secondDone_ = true;
    });
    ASSERT_TRUE(eventually(
        [&] { return other.window.text(TextControl::kCountdown) == "等待另一个进程的更新结束…"; }));
    EXPECT_EQ(gate_->arrivals(), 1);  // the waiting update asked the back office nothing
    EXPECT_FALSE(secondDone_.load());

    finishHeldUpdate();
    second_.join();
    EXPECT_EQ(window().newOrderNumbers().size(), 3u);
    // The second loaded the store only after the first had written it.
    EXPECT_EQ(other.context.previousOrderCount.load(), 3);
    EXPECT_TRUE(other.window.newOrderNumbers().empty());
    EXPECT_EQ(storedOrders().size(), 3u);
    EXPECT_TRUE(other.window.isEnabled(Button::kUpdateOrders));
}

TEST_F(FolderUpdateLockTest, AStopEndsTheWaitAndLeavesTheStoreToTheRunningUpdate) {
    ASSERT_NO_FATAL_FAILURE(startHeldUpdate());
    OtherProgram& other = startOtherUpdate([this](std::stop_token stop) {
        runOrderUpdate(other_->context, stop);
        secondDone_ = true;
    });
    ASSERT_TRUE(eventually(
        [&] { return other.window.text(TextControl::kCountdown) == "等待另一个进程的更新结束…"; }));

    second_.request_stop();
    ASSERT_TRUE(eventually([&] { return secondDone_.load(); }));
    EXPECT_EQ(gate_->arrivals(), 1);
    EXPECT_TRUE(storedOrders().empty());  // the first still runs and has not written yet

    finishHeldUpdate();
    EXPECT_EQ(storedOrders().size(), 3u);
    EXPECT_EQ(other.context.previousOrderCount.load(), 0);
}

}  // namespace
}  // namespace veltrane
