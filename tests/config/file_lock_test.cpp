// The stoppable wait of a file lock held across slow work (a whole order update).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

#include "config/file_lock.h"
#include "config/profile_file.h"
#include "config/profile_lock.h"
#include "core/wait_stop.h"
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

// A process that ends on a signal (the watcher) installs its stop for every wait on another
// process: a plain FileLock, and a ProfileLock through it, give up the wait at that stop
// instead of waiting for a holder that may never let go (a program stopped with Ctrl-Z), and
// say so; a profile write then fails and leaves the file as the other process has it.
TEST(FileLockWaitStop, APlainWaitForAnotherHoldersLockEndsAtTheProcesssStopWithoutTheLock) {
    const TestFolder folder;
    const std::filesystem::path file = folder.folder() / "shops.cfg";
    const struct {
        const char* what;
        bool (*take)(const std::filesystem::path& file);  // true: ended stopped, unlocked
    } cases[] = {
        {"a file lock",
         [](const std::filesystem::path& f) {
             const FileLock lock(f);
             return lock.stopped() && !lock.held();
         }},
        {"a profile lock",
         [](const std::filesystem::path& f) { return ProfileLock(f.string()).stopped(); }},
        {"a profile write",
         [](const std::filesystem::path& f) {
             return !writeProfileValue(f.string(), "店", "键", "值") && !std::filesystem::exists(f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto holder = std::make_unique<FileLock>(file);  // another process, as flock sees it
        ASSERT_TRUE(holder->held());
        std::stop_source processStop;
        const WaitStopScope scope(processStop.get_token());
        std::atomic<bool> done{false};
        std::atomic<bool> endedStopped{false};
        std::jthread waiter([&] {
            endedStopped = c.take(file);
            done = true;
        });
        processStop.request_stop();
        EXPECT_TRUE(eventually([&] { return done.load(); }));
        EXPECT_TRUE(endedStopped.load());
        holder.reset();  // lets a wait that ignored the stop end too
    }
}

// What an ending process still writes after its stop (an update that decided before it) takes
// a lock nobody holds as usual.
TEST(FileLockWaitStop, AFreeLockIsTakenEvenAfterTheStop) {
    const TestFolder folder;
    const std::filesystem::path file = folder.folder() / "shops.cfg";
    std::stop_source processStop;
    const WaitStopScope scope(processStop.get_token());
    processStop.request_stop();
    const FileLock lock(file);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.stopped());
}

TEST(FileLockWaitStop, WithoutAStopRequestedAPlainWaitTakesTheLockOnceItIsFree) {
    const TestFolder folder;
    const std::filesystem::path file = folder.folder() / "shops.cfg";
    auto holder = std::make_unique<FileLock>(file);
    std::stop_source processStop;
    const WaitStopScope scope(processStop.get_token());
    std::atomic<bool> done{false};
    std::atomic<bool> held{false};
    std::jthread waiter([&] {
        held = FileLock(file).held();
        done = true;
    });
    holder.reset();
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    EXPECT_TRUE(held.load());
}

}  // namespace
}  // namespace veltrane
