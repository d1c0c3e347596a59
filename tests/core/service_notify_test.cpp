// The service manager's notification protocol, against sockets the test binds itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/service_notify.h"
#include "tests/core/notify_listener.h"

namespace veltrane {
namespace {

using testing::ListeningSocket;

std::string socketFilePath() {
    return (std::filesystem::temp_directory_path() /
            ("veltrane-notify-" + std::to_string(::getpid()) + ".sock"))
        .string();
}

TEST(ServiceNotifier, SendsEachMessageAsOneDatagramToAFileOrAnAbstractSocket) {
    const std::string addresses[] = {socketFilePath(),
                                     "@veltrane-notify-test-" + std::to_string(::getpid())};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        ListeningSocket manager(address);
        ASSERT_TRUE(manager.bound());
        const ServiceNotifier notifier(address);
        EXPECT_TRUE(notifier.enabled());
        EXPECT_TRUE(notifier.send("READY=1"));
        EXPECT_TRUE(notifier.send("STATUS=update: shops=2 orders=77 new=3\nWATCHDOG=1"));
        EXPECT_EQ(manager.receive(), "READY=1");
        EXPECT_EQ(manager.receive(), "STATUS=update: shops=2 orders=77 new=3\nWATCHDOG=1");
    }
}

TEST(ServiceNotifier, AnAddressThatReachesNoSocketIsAFailureNotACrash) {
    const struct {
        const char* why;
        std::string address;
    } cases[] = {
        {"not started by a service manager", ""},
        {"a relative path", "run/notify"},
        {"an address of another kind", "vsock:2:1234"},
        {"nobody listening", socketFilePath() + ".missing"},
        {"too long for a Unix socket", "/" + std::string(200, 'a')},
        {"an abstract name too long", "@" + std::string(200, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(ServiceNotifier(c.address).send("READY=1"));
    }
    EXPECT_FALSE(ServiceNotifier("").enabled());
}

TEST(WatchdogPingPeriod, HalfWhatTheManagerAsksAndOnlyForThisProcess) {
    using std::chrono::microseconds;
    const struct {
        const char* usec;
        const char* pid;
        std::optional<microseconds> ping;
    } cases[] = {
        {"30000000", nullptr, microseconds(15000000)},
        {"30000000", "4242", microseconds(15000000)},
        {"30000000", "4243", std::nullopt},  // meant for another process
        {"30000000", "", std::nullopt},
        {"1", nullptr, microseconds(1)},
        {nullptr, nullptr, std::nullopt},
        {"", nullptr, std::nullopt},
        {"0", nullptr, std::nullopt},
        {"-30000000", nullptr, std::nullopt},
        {" 30000000", nullptr, std::nullopt},
        {"30s", nullptr, std::nullopt},
        {"99999999999999999999999", nullptr, std::nullopt},
        {"18446744073709551615", nullptr, microseconds(9223372036854775807LL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.usec != nullptr ? c.usec : "(unset)") + " pid " +
                     (c.pid != nullptr ? c.pid : "(unset)"));
        EXPECT_EQ(watchdogPingPeriod(c.usec, c.pid, 4242), c.ping);
    }
}

}  // namespace
}  // namespace veltrane
