// Telling the service manager how a long-running process is doing: systemd's notification
// protocol, spoken directly. A unit of Type=notify hands its process an address in
// $NOTIFY_SOCKET; each message ("READY=1", "WATCHDOG=1", "STATUS=…", "STOPPING=1") is one
// datagram on a Unix socket there. An address starting with '/' is a socket file; one starting
// with '@' names a socket in the abstract namespace (the '@' stands for a leading zero byte).
// Without $NOTIFY_SOCKET (started by hand) every message is dropped and nothing fails.
//
// $WATCHDOG_USEC asks for "WATCHDOG=1" more often than that many microseconds; when
// $WATCHDOG_PID is set too, the request is only for the process of that number.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrane {

class ServiceNotifier {
  public:
    // `address` as $NOTIFY_SOCKET gives it; empty: messages are dropped.
    explicit ServiceNotifier(std::string address) : address_(std::move(address)) {}
    // From $NOTIFY_SOCKET.
    static ServiceNotifier fromEnvironment();

    // Whether there is an address to send to.
    bool enabled() const { return !address_.empty(); }

    // Sends one message (lines "KEY=VALUE" joined by '\n'). True when the datagram went out,
    // false when it could not (no such socket, an address of an unknown kind, a path too long)
    // or when there is no address. Never blocks on a full socket queue.
    bool send(std::string_view message) const;

  private:
    std::string address_;
};

// How often to send "WATCHDOG=1": half the period the service manager asked for, so that a
// ping is never late. Nothing when no watchdog is asked for this process: `usec` missing,
// not a positive number, or `pid` set and not `ownPid`.
std::optional<std::chrono::microseconds> watchdogPingPeriod(const char* usec, const char* pid,
                                                            long ownPid);

// The same from $WATCHDOG_USEC and $WATCHDOG_PID, for this process.
std::optional<std::chrono::microseconds> watchdogPingPeriodFromEnvironment();

}  // namespace veltrane
