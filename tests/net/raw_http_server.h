// A loopback HTTP server for the engine's tests that works on raw bytes: it
// records every request exactly as it came over the wire and answers with the
// bytes a test scripts, or not at all.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::test {

class RawHttpServer {
  public:
    // What the server sends for a request: the bytes, after which it closes the
    // connection, or keeps it open without another word until it stops.
    struct Reply {
        Reply(std::string bytes) : bytes(std::move(bytes)) {}
        Reply(const char* bytes) : bytes(bytes) {}
        std::string bytes;
        bool holdOpen = false;
        // Above 0: after the bytes, one more byte ("x") this often until the client leaves.
        int dripMilliseconds = 0;
    };
    // The reply to a request (its head and body as received).
    using Responder = std::function<Reply(const std::string& request)>;

    // Sends nothing at all; with bytes, sends them and then stalls.
    static Reply silent(std::string bytes = {});

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // Every request received so far, in order.
    std::vector<std::string> requests() const;
    std::string lastRequest() const;

    // An answer with the given status line tail, header lines (each ended by
    // CR LF) and body; "Content-Length" and "Connection: close" are added.
    static std::string answer(const std::string& status, const std::string& headerLines,
                              const std::string& body);

  private:
    void serve();
    void handle(int connection);

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback port that is bound but never listens, so connections to it are
// refused, for as long as the object lives.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace veltrane::test
