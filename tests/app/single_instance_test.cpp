/*
 * Tests the single-instance guard in two parts. SingleInstanceLock takes a per-name lock file in a
 * given folder and reports one of three results: taken, held by another holder, or impossible to
 * make. The window call lets a later start connect to a local socket keyed by the same name and
 * folder, so that the running MainWindow is shown again. The lock tests use temporary folders and
 * fresh lock objects. The window-call test starts a listener on a real window, calls it from
 * another thread, and then sends a foreign line to show that only the real call reaches the
 * window.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/timed_message_box.h"
#include "app/window_call.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

const QString kName = QStringLiteral("QWSDFGUIO6021937+");

// Every acquire here uses the same name and folder, so each one contends with the holders before
// it. A second acquire by the current holder still reports kTaken, not a conflict.
TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstGoes) {
    QTemporaryDir folder;
    auto first = std::make_unique<SingleInstanceLock>();
    ASSERT_EQ(first->acquire(kName, folder.path()), InstanceLock::kTaken);
    EXPECT_EQ(first->acquire(kName, folder.path()), InstanceLock::kTaken) << "held already";
    SingleInstanceLock second;
    EXPECT_EQ(second.acquire(kName, folder.path()), InstanceLock::kHeldByAnother);
    // Being held by another holder is not a failure, so no problem text is set. The kCannotBeMade
    // cases further down must fill problem() instead.
    EXPECT_TRUE(second.problem().isEmpty());
    // Another name is another lock.
    SingleInstanceLock other;
    EXPECT_EQ(other.acquire(kName + u'2', folder.path()), InstanceLock::kTaken);
    // The lock file stays behind, as after a crash; it does not block the next holder.
    first.reset();
    EXPECT_TRUE(QFile::exists(SingleInstanceLock::lockPath(kName, folder.path())));
    EXPECT_EQ(second.acquire(kName, folder.path()), InstanceLock::kTaken);
}

// Each case gives a folder where the lock file cannot be created: an empty path, a missing folder,
// a regular file in the folder's place, and a directory at the lock file's own path. Each must
// report kCannotBeMade with a problem text, never kHeldByAnother.
TEST(SingleInstanceLock, ALockThatCannotBeMadeIsNotAnotherCopy) {
    QTemporaryDir root;
    QFile plain(root.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // This makes a directory at exactly the path lockPath gives inside root, which is what the
    // fourth case depends on.
    ASSERT_TRUE(QDir(root.path()).mkpath(SingleInstanceLock::lockPath(kName, root.path())));
    const struct {
        const char* what;
        QString folder;
    } cases[] = {
        {"no folder at all", QString()},
        {"no such folder", root.filePath(QStringLiteral("missing"))},
        {"a file where the folder belongs", plain.fileName()},
        {"a folder where the lock file belongs", root.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstanceLock lock;
        EXPECT_EQ(lock.acquire(kName, c.folder), InstanceLock::kCannotBeMade);
        EXPECT_FALSE(lock.problem().isEmpty());
    }
}

TEST(SingleInstanceLock, NamesWithSlashesStayInTheLockFolder) {
    // Each slash in the name becomes an underscore before .lock is added. So a/../b turns into a
    // single file name in /run/x and cannot climb out of the lock folder.
    EXPECT_EQ(SingleInstanceLock::lockPath(QStringLiteral("a/../b"), QStringLiteral("/run/x")),
              QStringLiteral("/run/x/a_.._b.lock"));
    QTemporaryDir folder;
    SingleInstanceLock lock;
    ASSERT_EQ(lock.acquire(QStringLiteral("../escaped"), folder.path()), InstanceLock::kTaken);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral(".._escaped.lock"))));
}

TEST(WindowCall, ASecondStartBringsTheRunningWindowBackFromTheTray) {
    QTemporaryDir folder;
    EXPECT_FALSE(callRunningWindow(kName, folder.path(), 200)) << "nobody listens yet";
    // A socket left by a copy that crashed does not keep the next one from listening.
    QFile stale(windowCallPath(kName, folder.path()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    TimedMessenger messages;
    MainWindow window(messages);
    // Minimizing hides the window, which the wait confirms. The later call must therefore both
    // show the window and take it out of the minimized state.
    window.showMinimized();
    ASSERT_TRUE(testing::waitUntil([&] { return !window.isVisible(); }));
    const auto listener = listenForWindowCalls(window, kName, folder.path());
    ASSERT_TRUE(listener->listening()) << listener->problem().toStdString();

    // The second copy calls from its own process; a thread stands in for it here.
    bool called = false;
    // callRunningWindow waits for its connection, so it runs on a thread. Meanwhile this thread's
    // waitUntil keeps processing the events the listener needs in order to answer.
    std::thread second([&] { called = callRunningWindow(kName, folder.path()); });
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }, 30000));
    // The thread is joined before called is read, so its write is visible here.
    second.join();
    EXPECT_TRUE(called);
    EXPECT_FALSE(window.isMinimized());

    // Anything but the call changes nothing.
    QSignalSpy calls(listener.get(), &WindowCallListener::showWindowCalled);
    QLocalSocket other;
    other.connectToServer(windowCallPath(kName, folder.path()));
    ASSERT_TRUE(other.waitForConnected(5000));
    other.write("hide\n");
    other.waitForBytesWritten(5000);
    // Waiting until the listener closes the connection shows the line was read and judged before
    // the count is checked.
    ASSERT_TRUE(
        testing::waitUntil([&] { return other.state() == QLocalSocket::UnconnectedState; }, 30000));
    EXPECT_EQ(calls.count(), 0);
    messages.shutDown();
}

}  // namespace
}  // namespace veltrane
