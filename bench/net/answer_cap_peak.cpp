// Peak memory of `veltrane-tool update` when every worker is fed an answer at or past the
// answer cap at once: 32 shops on 32 workers (the most 同时更新店铺数 allows), the tool run as
// a child process of a small launcher and its peak resident size read from wait4. Four set-ups:
//  1. the ordinary list pages (a few KB each), for comparison: what 32 live workers cost;
//  2. every list page padded to just under the cap (accepted, then read and cut);
//  3. every list page padded to 4 MB, announced by Content-Length (refused, 714);
//  4. every list page an 8 MB chunked stream without a stated length (refused, 714);
//  5. every list page a hostile one under the cap: 40,000 bare order numbers and an endless
//     total (the shop fails, listing too large, at its first page).
// In 1 to 3 and 5 the simulated back office holds every answer back until all 32 requests
// are in; in 4 the stream server starts no answer before all 32 connections are open.
// Goal: every peak under 200 MB. Usage: bench_answer_cap [veltrane-tool path]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/profile_file.h"
#include "core/app_context.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "net/http_request.h"
#include "net/shop_capture.h"
#include "orders/order_store_file.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

constexpr int kShops = 32;
constexpr std::size_t kStreamBytes = std::size_t{8} << 20;

// Answers every request with a chunked body of kStreamBytes, once kShops connections are open
// (or a few seconds passed), one thread per connection.
class StreamServer {
  public:
    StreamServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~StreamServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
        ::close(listener_);
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    void acceptAll() {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) {
                {
                    std::lock_guard lock(mutex_);
                    ++open_;
                }
                allOpen_.notify_all();
                connections_.emplace_back([this, fd] { serve(fd); });
            }
        }
    }

    void serve(int fd) {
        char buffer[4096];
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(fd);
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        {
            std::unique_lock lock(mutex_);
            allOpen_.wait_for(lock, std::chrono::seconds(5), [this] { return open_ >= kShops; });
        }
        const std::string chunk(64 * 1024, 'x');
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        std::string out =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        bool ok = sendAll(fd, out);
        for (std::size_t sent = 0; ok && sent < kStreamBytes; sent += chunk.size()) {
            ok = sendAll(fd, size) && sendAll(fd, chunk) && sendAll(fd, "\r\n");
        }
        if (ok) {
            sendAll(fd, "0\r\n\r\n");
        }
        ::close(fd);
    }

    static bool sendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable allOpen_;
    int open_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

// The argument that makes this program the launcher of one tool run.
constexpr const char* kRunTool = "--run-tool";

struct Outcome {
    long peakKb = 0;
    int exitCode = -1;  // -1: ended by a signal
};

// The simulated back office with kShops shops and a data folder holding their logins.
class Bed {
  public:
    Bed()
        : folder_(std::filesystem::temp_directory_path() /
                  ("veltrane-cap-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data");
        sim::SimConfig config;
        for (int i = 0; i < kShops; ++i) {
            sim::SimShopSpec spec;
            spec.name = "shop-" + std::to_string(i);
            spec.orderCount = 5;
            config.shops.push_back(spec);
        }
        base_ = server_.start(config);
        dataDir_ = (folder_ / "data").string();
        paths_ = prepareDataDirectory(pathToGbk(dataDir_)).paths;
        createOrderStoreIfMissing(paths_.orderStorePath);
        MemoryWindowState window;
        FakeServices fakes;
        AppContext context(window, fakes.services());
        context.setPaths(paths_);
        pointAt(base_);
        writeProfileValue(paths_.settingsPath, "综合配置", "同时更新店铺数",
                          std::to_string(kShops));
        for (const sim::SimShopSpec& spec : config.shops) {
            storeCapturedShop(context, server_.login(spec.name));
        }
    }
    ~Bed() {
        server_.stop();
        std::filesystem::remove_all(folder_);
    }

    void pointAt(const std::string& backOffice) {
        writeProfileValue(paths_.settingsPath, "服务地址", "商家后台", backOffice);
    }
    void pointAtSim() { pointAt(base_); }
    sim::SimServer& sim() { return server_; }

    // Runs the tool through a fresh copy of this program (see runTool), whose small size is
    // all the tool inherits.
    Outcome update(const char* tool) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return {};
        }
        std::fflush(stdout);
        const pid_t launcher = ::fork();
        if (launcher == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::execl("/proc/self/exe", "bench_answer_cap", kRunTool, tool, dataDir_.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        char line[64] = {};
        const ssize_t got = ::read(pipeEnds[0], line, sizeof line - 1);
        ::close(pipeEnds[0]);
        ::waitpid(launcher, nullptr, 0);
        Outcome outcome;
        if (got <= 0 || std::sscanf(line, "%ld %d", &outcome.peakKb, &outcome.exitCode) != 2) {
            return {};
        }
        return outcome;
    }

  private:
    std::filesystem::path folder_;
    sim::SimServer server_;
    std::string base_;
    std::string dataDir_;
    AppPaths paths_;
};

bool report(const char* what, const Outcome& outcome, int expectedExit) {
    const double mb = static_cast<double>(outcome.peakKb) / 1024;
    const bool ok = outcome.exitCode == expectedExit && mb < 200;
    const std::string verdict =
        ok ? "" : "  (FAILED: goal is exit " + std::to_string(expectedExit) + " under 200 MB)";
    std::printf("%-48s peak %7.1f MB  exit %d%s\n", what, mb, outcome.exitCode, verdict.c_str());
    return ok;
}

// Every list page padded to `bytes`, each held back until all shops asked.
sim::SimFault paddedLists(std::size_t bytes) {
    sim::SimFault fault;
    fault.padBytes = bytes;
    fault.delayMs = 1500;
    return fault;
}

// The launcher: runs `tool update dataDir` and prints the tool's peak (KB) and exit code. A
// forked child's peak counts what it shared with its parent before exec (Linux keeps the
// high-water mark across exec), so the tool must not be forked from the process that holds
// the simulated back office and its padded answers.
int runTool(const char* tool, const char* dataDir) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(tool, tool, "update", dataDir, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    using namespace veltrane;
    if (argc == 4 && std::string(argv[1]) == kRunTool) {
        return runTool(argv[2], argv[3]);
    }
    const char* tool = argc > 1 ? argv[1] : VELTRANE_TOOL_PATH;
    std::printf("answer cap %zu KB, %d shops on %d workers\n", kDefaultMaxAnswerBytes / 1024,
                kShops, kShops);
    Bed bed;
    bed.sim().setFault(sim::SimEndpoint::OrderList, paddedLists(0));
    bool ok = report("ordinary list pages (5 orders), all at once", bed.update(tool), 0);

    bed.sim().setFault(sim::SimEndpoint::OrderList,
                       paddedLists(kDefaultMaxAnswerBytes - 64 * 1024));
    ok = report("list pages just under the cap (accepted)", bed.update(tool), 0) && ok;

    bed.sim().setFault(sim::SimEndpoint::OrderList, paddedLists(std::size_t{4} << 20));
    ok = report("list pages of 4 MB, announced (refused)", bed.update(tool), 1) && ok;
    bed.sim().clearFaults();

    {
        StreamServer stream;
        bed.pointAt(stream.baseUrl());
        ok = report("list pages of 8 MB, chunked stream (refused)", bed.update(tool), 1) && ok;
        bed.pointAtSim();
    }

    sim::SimFault hostile = paddedLists(0);
    hostile.pageOrders = 40000;
    bed.sim().setFault(sim::SimEndpoint::OrderList, hostile);
    ok = report("pages of 40,000 orders under the cap (refused)", bed.update(tool), 1) && ok;
    bed.sim().clearFaults();
    return ok ? 0 : 1;
}
