// What the simulated back office knows and answers, apart from the transport: shops, orders,
// sessions and the counter, and the answer of each path. Not thread-safe by itself: the server
// holds its lock around every call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/sim/sim_sessions.h"
#include "tools/sim/sim_types.h"

namespace veltrane::sim {

struct SimAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::string> setCookies;  // whole Set-Cookie values
    std::string location;                 // redirect target, when non-empty
};

class BackOffice {
  public:
    // Builds the shops of `config` (the default scenario when it names none).
    explicit BackOffice(const SimConfig& config);

    // The answers. `cookieHeader` is the request's Cookie header.
    SimAnswer homePage(const std::string& cookieHeader, bool logout);
    SimAnswer homeLogin(const std::string& cookieHeader, const std::string& formBody);
    SimAnswer mallInfo(const std::string& cookieHeader);
    // The list faults of `fault` act on it: endlessTotal, padBytes, statedTotal, pageOrders.
    SimAnswer orderList(const std::string& cookieHeader, const std::string& pageNoText,
                        const std::string& pageSizeText, const SimFault& fault = {});
    SimAnswer orderDetail(const std::string& cookieHeader, const std::string& body);
    SimAnswer counterPage();
    SimAnswer storefrontPage(const std::map<std::string, std::string>& query);

    bool addShop(const SimShopSpec& spec);
    std::vector<SimOrder> addOrders(const std::string& shopName, int count);
    bool addOrder(const std::string& shopName, const SimOrder& order);
    bool removeOrder(const std::string& orderSn);
    bool setDescribable(const std::string& orderSn, bool describable);
    bool renameShop(const std::string& from, const std::string& to);
    std::vector<std::string> shopNames() const;
    const SimShop* findShop(const std::string& name) const;

    std::string login(const std::string& shopName);
    void expireSessions(const std::string& shopName) { sessions_.expireShop(shopName); }
    void expireAllSessions() { sessions_.expireAll(); }

    std::int64_t counterValue() const { return counter_; }
    std::uint64_t seed() const { return seed_; }

  private:
    struct ShopEntry {
        SimShop shop;
        bool sessionExpired = false;
        int generated = 0;  // orders made by the generator so far
    };
    struct SessionView {
        SessionState state = SessionState::Unknown;
        std::string id;
        ShopEntry* entry = nullptr;
        std::map<std::string, std::string> cookies;
    };

    SessionView session(const std::string& cookieHeader);
    SimAnswer json(const SessionView& view, std::string body) const;
    ShopEntry* entryByName(const std::string& name);
    SimOrder* orderBySn(const std::string& orderSn, ShopEntry** owner = nullptr);
    void indexShop(const ShopEntry& entry);

    std::uint64_t seed_;
    std::int64_t baseTime_;
    int sessionSeconds_;
    std::int64_t counter_;
    std::vector<ShopEntry> shops_;
    std::unordered_map<std::string, std::string> orderOwner_;  // order number → shop name
    SessionStore sessions_;
};

}  // namespace veltrane::sim
