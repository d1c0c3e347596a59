#include "tools/sim/sim_server.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "tools/sim/connection_reset.h"
#include "tools/sim/latency_relay.h"
#include "tools/sim/sim_back_office.h"
#include "tools/sim/sim_json.h"
#include "tools/sim/sim_pages.h"
#include "tools/sim/sim_robots.h"
#include "tools/sim/sim_tls.h"

namespace veltrane::sim {
namespace {

constexpr std::size_t kLogLimit = 20000;
constexpr std::size_t kWorkerThreads = 32;
// Requests one kept-alive connection may carry (the library's default is 5).
constexpr std::size_t kKeepAliveRequests = 100000;

// Puts the substitute's whole 200 answer in place of the endpoint's own (its cookies stay).
void substitute(SimSubstitute kind, SimAnswer& answer) {
    if (kind == SimSubstitute::None) {
        return;
    }
    answer.status = 200;
    answer.location.clear();
    if (kind == SimSubstitute::VerifyPage) {
        answer.contentType = "text/html;charset=UTF-8";
        answer.body = verificationPage();
        return;
    }
    answer.contentType = "application/json;charset=UTF-8";
    answer.body = kind == SimSubstitute::Busy ? busyAnswer() : emptyResultAnswer();
}

}  // namespace

struct SimServer::Impl {
    mutable std::mutex mutex;  // guards everything below up to `http`
    std::unique_ptr<BackOffice> office;
    std::unique_ptr<RobotDesk> robots;
    std::function<std::int64_t()> robotClock;  // Unix ms; empty: the system clock
    std::map<SimEndpoint, SimFault> faults;
    std::map<SimEndpoint, std::int64_t> visits;
    std::deque<SimRequest> log;
    std::function<void(const SimRequest&)> observer;
    std::string base;
    std::string caPath;
    std::string error;
    int port = 0;        // the port clients connect to
    int serverPort = 0;  // the port the HTTP server listens on (the same without a relay)
    std::uint64_t garbageCount = 0;

    std::unique_ptr<httplib::Server> http;  // owned by start/stop
    LatencyRelay relay;
    std::thread listener;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    using Builder = std::function<SimAnswer(BackOffice&, const SimFault&)>;

    void addRoutes();
    void addRobotRoutes();
    std::int64_t robotNow() const;
    void serve(SimEndpoint endpoint, const httplib::Request& req, httplib::Response& res,
               const Builder& build);
    SimFault takeFault(SimEndpoint endpoint);
    void pause(int milliseconds);
    void record(SimRequest request);
};

SimFault SimServer::Impl::takeFault(SimEndpoint endpoint) {
    std::lock_guard lock(mutex);
    ++visits[endpoint];
    auto it = faults.find(endpoint);
    if (it == faults.end() || !it->second.active()) {
        return SimFault{};
    }
    SimFault fault = it->second;
    if (it->second.times > 0) {
        --it->second.times;
    }
    return fault;
}

void SimServer::Impl::pause(int milliseconds) {
    std::unique_lock lock(stopMutex);
    stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
}

void SimServer::Impl::record(SimRequest request) {
    std::function<void(const SimRequest&)> notify;
    {
        std::lock_guard lock(mutex);
        log.push_back(request);
        if (log.size() > kLogLimit) {
            log.pop_front();
        }
        notify = observer;
    }
    if (notify) {
        notify(request);
    }
}

void SimServer::Impl::serve(SimEndpoint endpoint, const httplib::Request& req,
                            httplib::Response& res, const Builder& build) {
    const SimFault fault = takeFault(endpoint);
    SimRequest seen{endpoint, req.method, req.target, req.get_header_value("Cookie"), req.body, 0};
    if (fault.delayMs > 0) {
        pause(fault.delayMs);
    }
    if (fault.reset) {
        int serverPort = 0;
        {
            std::lock_guard lock(mutex);
            serverPort = this->serverPort;
        }
        const int fd = req.ssl != nullptr
                           ? SSL_get_fd(req.ssl)
                           : findConnectedSocket(serverPort, req.remote_addr, req.remote_port);
        resetConnection(fd);
        res.status = 500;
        record(seen);
        return;
    }
    if (fault.status != 0) {
        res.status = fault.status;
        res.set_content(errorStatusPage(fault.status), "text/html");
        seen.status = fault.status;
        record(seen);
        return;
    }
    SimAnswer answer;
    std::uint64_t garbageSeed = 0;
    {
        std::lock_guard lock(mutex);
        answer = build(*office, fault);
        garbageSeed = office->seed() + garbageCount++;
    }
    substitute(fault.substitute, answer);
    res.status = answer.status;
    for (const std::string& line : answer.setCookies) {
        res.set_header("Set-Cookie", line);
    }
    if (!answer.location.empty()) {
        res.set_header("Location", answer.location);
    }
    std::string body = fault.garbage ? garbageBody(garbageSeed) : std::move(answer.body);
    if (fault.truncate && body.size() > 1) {
        auto shared = std::make_shared<const std::string>(std::move(body));
        res.set_content_provider(
            shared->size(), answer.contentType,
            [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                const std::size_t half = shared->size() / 2;
                if (offset >= half) {
                    return false;  // ends the connection short of the announced length
                }
                return sink.write(shared->data() + offset, half - offset);
            });
    } else {
        res.set_content(body, answer.contentType);
    }
    seen.status = res.status;
    record(seen);
}

void SimServer::Impl::addRoutes() {
    http->Get("/",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/home"); });
    http->Get("/home", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::Home, req, res, [&req](BackOffice& office, const SimFault&) {
            return office.homePage(req.get_header_value("Cookie"), req.has_param("logout"));
        });
    });
    http->Post("/home", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::Home, req, res, [&req](BackOffice& office, const SimFault&) {
            return office.homeLogin(req.get_header_value("Cookie"), req.body);
        });
    });
    http->Get("/earth/api/mallInfo/queryFinalCredentialNew", [this](const httplib::Request& req,
                                                                    httplib::Response& res) {
        serve(SimEndpoint::MallInfo, req, res, [&req](BackOffice& office, const SimFault&) {
            return office.mallInfo(req.get_header_value("Cookie"));
        });
    });
    http->Get("/chats/ungroupOrders", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::OrderList, req, res, [&req](BackOffice& office, const SimFault& fault) {
            return office.orderList(req.get_header_value("Cookie"), req.get_param_value("pageNo"),
                                    req.get_param_value("pageSize"), fault);
        });
    });
    http->Post(
        "/mars/shop/orderDetail", [this](const httplib::Request& req, httplib::Response& res) {
            serve(SimEndpoint::OrderDetail, req, res, [&req](BackOffice& office, const SimFault&) {
                return office.orderDetail(req.get_header_value("Cookie"), req.body);
            });
        });
    http->Get("/counts7720.html", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::Counter, req, res,
              [](BackOffice& office, const SimFault&) { return office.counterPage(); });
    });
    http->Get("/group310.html", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::Storefront, req, res, [&req](BackOffice& office, const SimFault&) {
            std::map<std::string, std::string> query;
            for (const auto& [key, value] : req.params) {
                query.emplace(key, value);
            }
            return office.storefrontPage(query);
        });
    });
}

std::int64_t SimServer::Impl::robotNow() const {
    if (robotClock) {
        return robotClock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The robots' endpoints (sim_robots.h) and the list of what they took. Builders run under
// `mutex`, like the back office's.
void SimServer::Impl::addRobotRoutes() {
    http->Post("/cgi-bin/webhook/send", [this](const httplib::Request& req,
                                               httplib::Response& res) {
        serve(SimEndpoint::WeComRobot, req, res, [this, &req](BackOffice&, const SimFault& fault) {
            return robots->weCom(req.target, req.body, robotNow(), fault.throttle);
        });
    });
    http->Post("/robot/send", [this](const httplib::Request& req, httplib::Response& res) {
        serve(SimEndpoint::DingTalkRobot, req, res,
              [this, &req](BackOffice&, const SimFault& fault) {
                  return robots->dingTalk(req.target, req.body, robotNow(), fault.throttle);
              });
    });
    http->Post(R"(/open-apis/bot/v2/hook/([^/?]+))", [this](const httplib::Request& req,
                                                            httplib::Response& res) {
        serve(SimEndpoint::FeishuRobot, req, res, [this, &req](BackOffice&, const SimFault& fault) {
            return robots->feishu(req.matches[1].str(), req.body, robotNow(), fault.throttle);
        });
    });
    http->Get("/sim/robots/messages", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_content(robotMessagesJson(robots->messages()), "application/json;charset=UTF-8");
    });
    http->Get("/sim/robots", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_content(robotMessagesPage(robots->messages()), "text/html;charset=UTF-8");
    });
}

SimServer::SimServer() : impl_(std::make_unique<Impl>()) {}

SimServer::~SimServer() {
    stop();
}

std::string SimServer::start(const SimConfig& config) {
    stop();
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        impl.office = std::make_unique<BackOffice>(config);
        impl.robots = std::make_unique<RobotDesk>(
            config.robots.empty() ? defaultRobots() : config.robots, config.robotRates);
        impl.faults = config.faults;
        impl.visits.clear();
        impl.log.clear();
        impl.error.clear();
        impl.base.clear();
        impl.caPath.clear();
        impl.port = 0;
        impl.serverPort = 0;
    }
    std::string error;
    TlsFiles tls;
    if (!config.tlsDir.empty()) {
        if (!writeTlsFiles(config.tlsDir, tls, error)) {
            std::lock_guard lock(impl.mutex);
            impl.error = error;
            return {};
        }
        // OpenSSL writes to its sockets with write(): a client that hangs up while a delayed
        // answer is written would raise SIGPIPE and end the process.
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGPIPE, SIG_IGN);
        }
        impl.http =
            std::make_unique<httplib::SSLServer>(tls.serverCert.c_str(), tls.serverKey.c_str());
    } else {
        impl.http = std::make_unique<httplib::Server>();
    }
    if (!impl.http->is_valid()) {
        impl.http.reset();
        std::lock_guard lock(impl.mutex);
        impl.error = "cannot set up the TLS server";
        return {};
    }
    impl.http->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    impl.http->set_keep_alive_max_count(kKeepAliveRequests);
    // Answers leave at once instead of waiting for the client's delayed ACK (Nagle), which on
    // a kept-alive connection would hold every answer for tens of milliseconds.
    impl.http->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second server share the
    // port and take half of its connections. A taken port must fail instead.
    impl.http->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    impl.addRoutes();
    impl.addRobotRoutes();
    const char* host = "127.0.0.1";
    const bool relayed = config.rttMs > 0;
    const int serverPort = config.port == 0 || relayed
                               ? impl.http->bind_to_any_port(host)
                               : (impl.http->bind_to_port(host, config.port) ? config.port : -1);
    int port = serverPort;
    if (relayed && serverPort > 0) {
        port = impl.relay.start(config.port, serverPort, config.rttMs, error);
    }
    if (port <= 0) {
        impl.http.reset();
        std::lock_guard lock(impl.mutex);
        impl.error = "cannot listen on 127.0.0.1:" + std::to_string(config.port);
        return {};
    }
    {
        std::lock_guard lock(impl.stopMutex);
        impl.stopping = false;
    }
    {
        std::lock_guard lock(impl.mutex);
        impl.port = port;
        impl.serverPort = serverPort;
    }
    httplib::Server* server = impl.http.get();
    impl.listener = std::thread([server] { server->listen_after_bind(); });
    // stop() only reaches a server that runs; wait for it to get there.
    for (int i = 0; i < 5000 && !server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(impl.mutex);
    impl.base = std::string(config.tlsDir.empty() ? "http" : "https") +
                "://127.0.0.1:" + std::to_string(port);
    impl.caPath = tls.caCert;
    return impl.base;
}

void SimServer::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.stopMutex);
        impl.stopping = true;
    }
    impl.stopSignal.notify_all();
    if (impl.http) {
        impl.http->stop();
    }
    if (impl.listener.joinable()) {
        impl.listener.join();
    }
    impl.relay.stop();
    impl.http.reset();
    std::lock_guard lock(impl.mutex);
    impl.base.clear();
}

bool SimServer::running() const {
    std::lock_guard lock(impl_->mutex);
    return !impl_->base.empty();
}

std::string SimServer::baseAddress() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->base;
}

int SimServer::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string SimServer::caCertPath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->caPath;
}

std::string SimServer::lastError() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

void SimServer::setFault(SimEndpoint endpoint, const SimFault& fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[endpoint] = fault;
}

void SimServer::clearFault(SimEndpoint endpoint) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.erase(endpoint);
}

void SimServer::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

bool SimServer::addShop(const SimShopSpec& spec) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office && impl_->office->addShop(spec);
}

std::vector<SimOrder> SimServer::addOrders(const std::string& shopName, int count) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office ? impl_->office->addOrders(shopName, count) : std::vector<SimOrder>{};
}

bool SimServer::addOrder(const std::string& shopName, const SimOrder& order) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office && impl_->office->addOrder(shopName, order);
}

bool SimServer::removeOrder(const std::string& orderSn) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office && impl_->office->removeOrder(orderSn);
}

bool SimServer::setDescribable(const std::string& orderSn, bool describable) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office && impl_->office->setDescribable(orderSn, describable);
}

bool SimServer::renameShop(const std::string& from, const std::string& to) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office && impl_->office->renameShop(from, to);
}

std::vector<std::string> SimServer::shopNames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->office ? impl_->office->shopNames() : std::vector<std::string>{};
}

std::optional<SimShop> SimServer::shop(const std::string& name) const {
    std::lock_guard lock(impl_->mutex);
    const SimShop* found = impl_->office ? impl_->office->findShop(name) : nullptr;
    if (found == nullptr) {
        return std::nullopt;
    }
    return *found;
}

std::string SimServer::login(const std::string& shopName) {
    std::lock_guard lock(impl_->mutex);
    return impl_->office ? impl_->office->login(shopName) : std::string();
}

void SimServer::expireSessions(const std::string& shopName) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->office) {
        impl_->office->expireSessions(shopName);
    }
}

void SimServer::expireAllSessions() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->office) {
        impl_->office->expireAllSessions();
    }
}

std::int64_t SimServer::visits(SimEndpoint endpoint) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->visits.find(endpoint);
    return it == impl_->visits.end() ? 0 : it->second;
}

std::int64_t SimServer::counterValue() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->office ? impl_->office->counterValue() : 0;
}

std::vector<SimRequest> SimServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

void SimServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

std::string SimServer::robotAddress(const std::string& name) const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->robots || impl_->base.empty()) {
        return {};
    }
    for (const SimRobotSpec& robot : impl_->robots->robots()) {
        if (robot.name != name) {
            continue;
        }
        switch (robot.kind) {
            case SimRobotKind::WeCom:
                return impl_->base + "/cgi-bin/webhook/send?key=" + robot.credential;
            case SimRobotKind::DingTalk:
                return impl_->base + "/robot/send?access_token=" + robot.credential;
            case SimRobotKind::Feishu:
                return impl_->base + "/open-apis/bot/v2/hook/" + robot.credential;
        }
    }
    return {};
}

std::vector<SimRobotSpec> SimServer::robots() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->robots ? impl_->robots->robots() : std::vector<SimRobotSpec>{};
}

bool SimServer::addRobot(const SimRobotSpec& spec) {
    std::lock_guard lock(impl_->mutex);
    return impl_->robots && impl_->robots->addRobot(spec);
}

std::vector<SimRobotMessage> SimServer::robotMessages() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->robots) {
        return {};
    }
    return {impl_->robots->messages().begin(), impl_->robots->messages().end()};
}

void SimServer::clearRobotMessages() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->robots) {
        impl_->robots->clearMessages();
    }
}

void SimServer::setRobotClock(std::function<std::int64_t()> unixMs) {
    std::lock_guard lock(impl_->mutex);
    impl_->robotClock = std::move(unixMs);
}

void SimServer::setRequestObserver(std::function<void(const SimRequest&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

}  // namespace veltrane::sim
