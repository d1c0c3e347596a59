// The stoppable wait of a file lock held across slow work (a whole order update).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

#include "config/file_lock.h"
#include "profile_test_folder.h"
#include "tests/core/eventually.h"

namespace veltrane {
namespace {

using testing::eventually;
using testing::TestFolder;

// A second FileLock on the file, taken with a stop token on a thread of its own.
struct Waiter {
    std::atomic<int> toldWaiting{0};
    std::atomic<bool> done{false};
    std::atomic<bool> held{false};
    std::jthread thread;

    explicit Waiter(const std::filesystem::path& file)
        : thread([this, file](std::stop_token stop) {
              const FileLock lock(file, stop, [this] { ++toldWaiting; });
              held = lock.held();
              done = true;
          }) {}
};

TEST(StoppableFileLock, AFreeLockIsTakenAtOnceWithoutWaiting) {
    const TestFolder folder;
    int toldWaiting = 0;
    const FileLock lock(folder.folder() / "更新", {}, [&] { ++toldWaiting; });
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(toldWaiting, 0);
}

TEST(StoppableFileLock, ASecondHolderIsToldOnceAndWaitsUntilTheFirstLetsGo) {
    const TestFolder folder;
    const std::filesystem::path file = folder.folder() / "更新";
    auto first = std::make_unique<FileLock>(file);
    ASSERT_TRUE(first->held());
    Waiter second(file);
    ASSERT_TRUE(eventually([&] { return second.toldWaiting.load() == 1; }));
    EXPECT_FALSE(second.done.load());

    first.reset();
    ASSERT_TRUE(eventually([&] { return second.done.load(); }));
    EXPECT_TRUE(second.held.load());
    EXPECT_EQ(second.toldWaiting.load(), 1);
}

TEST(StoppableFileLock, AStopEndsTheWaitWithoutTheLock) {
    const TestFolder folder;
    const std::filesystem::path file = folder.folder() / "更新";
    const FileLock first(file);
    Waiter second(file);
    ASSERT_TRUE(eventually([&] { return second.toldWaiting.load() == 1; }));

    second.thread.request_stop();
    ASSERT_TRUE(eventually([&] { return second.done.load(); }));
    EXPECT_FALSE(second.held.load());

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(FileLock(file, stopped.get_token(), {}).held());
}

}  // namespace
}  // namespace veltrane
