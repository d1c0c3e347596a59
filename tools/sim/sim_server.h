// The simulated merchant back office: a loopback HTTP(S) server that answers the back-office
// paths the program uses, the counter page and the storefront group page.
//
// Every text that goes in or out of this class is UTF-8 (shop names, order values, cookie
// texts). Callers whose texts are GBK convert at this boundary.
//
// The server binds 127.0.0.1 only. All members are thread-safe; requests are served on the
// server's own worker threads while the test changes shops, sessions and faults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/sim_types.h"

namespace veltrane::sim {

class SimServer {
  public:
    SimServer();
    ~SimServer();  // stops the server
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Builds the shops of `config` (the default scenario when it names none) and starts
    // serving. Returns the base address "http://127.0.0.1:PORT" ("https://…" with a TLS
    // folder), or the empty text on failure (see lastError()). A running server is stopped
    // first. HTTPS mode ignores SIGPIPE in the process when it is at its default (OpenSSL
    // writes to sockets with write()).
    std::string start(const SimConfig& config);

    // Stops serving and waits for the worker threads; delayed answers are cut short.
    void stop();

    bool running() const;
    std::string baseAddress() const;
    int port() const;
    // The CA certificate to verify the HTTPS server with; empty in HTTP mode.
    std::string caCertPath() const;
    std::string lastError() const;

    // --- faults ---
    void setFault(SimEndpoint endpoint, const SimFault& fault);
    void clearFault(SimEndpoint endpoint);
    void clearFaults();

    // --- shops and orders ---
    // Adds a shop with its generated orders; false when the name is taken.
    bool addShop(const SimShopSpec& spec);
    // Appends `count` generated orders to the shop's list and returns them.
    std::vector<SimOrder> addOrders(const std::string& shopName, int count);
    // Appends an order of the caller's making; false for an unknown shop or a taken number.
    bool addOrder(const std::string& shopName, const SimOrder& order);
    bool removeOrder(const std::string& orderSn);
    // false: the order's detail answers "result":null.
    bool setDescribable(const std::string& orderSn, bool describable);
    // Changes the shop name the back office reports; sessions stay with the shop.
    bool renameShop(const std::string& from, const std::string& to);
    std::vector<std::string> shopNames() const;
    std::optional<SimShop> shop(const std::string& name) const;

    // --- sessions ---
    // Logs a shop in without the login form and returns its cookie text
    // ("PASS_ID=…; api_uid=…; _nano_fp=…; _bee=…; login_flow=1"), empty for an unknown shop.
    // For a shop whose spec says sessionExpired the session starts expired.
    std::string login(const std::string& shopName);
    void expireSessions(const std::string& shopName);
    void expireAllSessions();

    // --- team-chat robots (sim_robots.h) ---
    // The address of the robot of that name ("http://127.0.0.1:PORT/cgi-bin/webhook/send?key=…",
    // "…/robot/send?access_token=…", "…/open-apis/bot/v2/hook/…"); empty for an unknown name
    // or a server that is not running.
    std::string robotAddress(const std::string& name) const;
    std::vector<SimRobotSpec> robots() const;
    // False when a robot of that kind already has the credential.
    bool addRobot(const SimRobotSpec& spec);
    // The messages the robots took, oldest first (also served as JSON at GET
    // /sim/robots/messages and as a page at GET /sim/robots).
    std::vector<SimRobotMessage> robotMessages() const;
    void clearRobotMessages();
    // The robots' clock, Unix milliseconds, for their timestamp checks and rates; the system
    // clock by default. A test that paces its sender on a clock of its own hands it in here.
    // Called with the server's lock held: it must not call back into the server.
    void setRobotClock(std::function<std::int64_t()> unixMs);

    // --- observation ---
    std::int64_t visits(SimEndpoint endpoint) const;  // requests received, faults included
    std::int64_t counterValue() const;                // the count the counter page shows next
    std::vector<SimRequest> requests() const;         // the latest requests, oldest first
    void clearRequests();
    // Called on a server thread after each request (not with the server's lock held).
    void setRequestObserver(std::function<void(const SimRequest&)> observer);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane::sim
