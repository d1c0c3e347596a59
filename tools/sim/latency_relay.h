// A model of a slow wire in front of the simulated back office: a TCP relay on 127.0.0.1 that
// forwards every connection to the server and holds every chunk it passes on, in either
// direction, for half the round-trip time. A new connection also waits one round trip before
// its first byte goes through, as a TCP handshake would cost. So a TLS handshake costs its
// real round trips and each request at least one; the bytes themselves are not slowed down.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::sim {

class LatencyRelay {
  public:
    LatencyRelay() = default;
    ~LatencyRelay();  // stops
    LatencyRelay(const LatencyRelay&) = delete;
    LatencyRelay& operator=(const LatencyRelay&) = delete;

    // Listens on 127.0.0.1:port (0: any free port) and relays to 127.0.0.1:targetPort.
    // Gives the port listened on, or 0 with `error` set.
    int start(int port, int targetPort, int roundTripMs, std::string& error);

    // Closes the listener and every relayed connection, and joins their threads.
    void stop();

  private:
    void acceptLoop();
    void relay(int client, int server);

    int listener_ = -1;
    int targetPort_ = 0;
    int roundTripMs_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;  // guards connections_
    std::vector<std::thread> connections_;
};

}  // namespace veltrane::sim
