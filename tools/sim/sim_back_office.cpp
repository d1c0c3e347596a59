#include "tools/sim/sim_back_office.h"

#include <algorithm>
#include <cstdlib>

#include "tools/sim/sim_data.h"
#include "tools/sim/sim_form.h"
#include "tools/sim/sim_json.h"
#include "tools/sim/sim_pages.h"

namespace veltrane::sim {
namespace {

constexpr const char* kJsonType = "application/json;charset=UTF-8";
constexpr const char* kHtmlType = "text/html;charset=UTF-8";
constexpr int kDefaultPageSize = 30;
constexpr int kMaxPageSize = 100;
// Reported by the endless-total fault: never a multiple of a full page, so no count of
// listed numbers can reach it.
constexpr std::int64_t kEndlessTotal = 999999997;

std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : formPairs(body)) {
        fields.emplace(std::move(name), std::move(value));
    }
    return fields;
}

// A page parameter: decimal digits only, otherwise the fallback.
int pageParameter(const std::string& text, int fallback, int low, int high) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fallback;
    }
    return std::clamp(std::atoi(text.c_str()), low, high);
}

}  // namespace

BackOffice::BackOffice(const SimConfig& config)
    : seed_(config.seed),
      baseTime_(config.baseTime),
      sessionSeconds_(config.sessionSeconds),
      counter_(config.counterStart) {
    for (const SimShopSpec& spec : config.shops.empty() ? defaultShops() : config.shops) {
        addShop(spec);
    }
}

bool BackOffice::addShop(const SimShopSpec& spec) {
    if (spec.name.empty() || entryByName(spec.name) != nullptr) {
        return false;
    }
    ShopEntry entry;
    entry.shop = makeShop(spec, seed_, baseTime_);
    entry.sessionExpired = spec.sessionExpired;
    entry.generated = spec.orderCount;
    // Keep order numbers unique across shops; a clash of generated numbers is all but
    // impossible, but a caller's own numbers may collide.
    std::erase_if(entry.shop.orders,
                  [this](const SimOrder& order) { return orderOwner_.count(order.orderSn) != 0; });
    shops_.push_back(entry);
    indexShop(shops_.back());
    return true;
}

void BackOffice::indexShop(const ShopEntry& entry) {
    for (const SimOrder& order : entry.shop.orders) {
        orderOwner_[order.orderSn] = entry.shop.name;
    }
}

std::vector<SimOrder> BackOffice::addOrders(const std::string& shopName, int count) {
    std::vector<SimOrder> added;
    ShopEntry* entry = entryByName(shopName);
    if (entry == nullptr) {
        return added;
    }
    for (int i = 0; i < count; ++i) {
        SimOrder order = makeOrder(seed_, shopName, entry->generated++, baseTime_);
        if (orderOwner_.emplace(order.orderSn, shopName).second) {
            entry->shop.orders.push_back(order);
            added.push_back(order);
        }
    }
    return added;
}

bool BackOffice::addOrder(const std::string& shopName, const SimOrder& order) {
    ShopEntry* entry = entryByName(shopName);
    if (entry == nullptr || order.orderSn.empty() ||
        !orderOwner_.emplace(order.orderSn, shopName).second) {
        return false;
    }
    entry->shop.orders.push_back(order);
    return true;
}

bool BackOffice::removeOrder(const std::string& orderSn) {
    ShopEntry* owner = nullptr;
    if (orderBySn(orderSn, &owner) == nullptr) {
        return false;
    }
    std::erase_if(owner->shop.orders,
                  [&orderSn](const SimOrder& order) { return order.orderSn == orderSn; });
    orderOwner_.erase(orderSn);
    return true;
}

bool BackOffice::setDescribable(const std::string& orderSn, bool describable) {
    SimOrder* order = orderBySn(orderSn);
    if (order == nullptr) {
        return false;
    }
    order->describable = describable;
    return true;
}

bool BackOffice::renameShop(const std::string& from, const std::string& to) {
    ShopEntry* entry = entryByName(from);
    if (entry == nullptr || to.empty() || entryByName(to) != nullptr) {
        return false;
    }
    entry->shop.name = to;
    sessions_.renameShop(from, to);
    indexShop(*entry);
    return true;
}

std::vector<std::string> BackOffice::shopNames() const {
    std::vector<std::string> names;
    for (const ShopEntry& entry : shops_) {
        names.push_back(entry.shop.name);
    }
    return names;
}

const SimShop* BackOffice::findShop(const std::string& name) const {
    for (const ShopEntry& entry : shops_) {
        if (entry.shop.name == name) {
            return &entry.shop;
        }
    }
    return nullptr;
}

BackOffice::ShopEntry* BackOffice::entryByName(const std::string& name) {
    for (ShopEntry& entry : shops_) {
        if (entry.shop.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

SimOrder* BackOffice::orderBySn(const std::string& orderSn, ShopEntry** owner) {
    auto it = orderOwner_.find(orderSn);
    if (it == orderOwner_.end()) {
        return nullptr;
    }
    ShopEntry* entry = entryByName(it->second);
    if (entry == nullptr) {
        return nullptr;
    }
    for (SimOrder& order : entry->shop.orders) {
        if (order.orderSn == orderSn) {
            if (owner != nullptr) {
                *owner = entry;
            }
            return &order;
        }
    }
    return nullptr;
}

std::string BackOffice::login(const std::string& shopName) {
    ShopEntry* entry = entryByName(shopName);
    if (entry == nullptr) {
        return {};
    }
    const std::string id = sessions_.create(shopName, sessionSeconds_, entry->sessionExpired);
    std::string cookieText;
    loginCookies(id, sessionSeconds_, cookieText);
    return cookieText;
}

BackOffice::SessionView BackOffice::session(const std::string& cookieHeader) {
    SessionView view;
    view.cookies = parseCookieHeader(cookieHeader);
    auto it = view.cookies.find(kSessionCookie);
    if (it == view.cookies.end()) {
        return view;
    }
    view.id = it->second;
    std::string shopName;
    view.state = sessions_.lookup(view.id, shopName);
    if (view.state == SessionState::Valid) {
        view.entry = entryByName(shopName);
        if (view.entry == nullptr) {
            view.state = SessionState::Expired;  // the shop is gone
        }
    }
    return view;
}

SimAnswer BackOffice::json(const SessionView& view, std::string body) const {
    SimAnswer answer;
    answer.contentType = kJsonType;
    answer.body = std::move(body);
    answer.setCookies = answerCookies(view.cookies, view.state, view.id, sessionSeconds_).lines;
    return answer;
}

SimAnswer BackOffice::homePage(const std::string& cookieHeader, bool logout) {
    SessionView view = session(cookieHeader);
    SimAnswer answer;
    answer.contentType = kHtmlType;
    answer.setCookies = answerCookies(view.cookies, view.state, view.id, sessionSeconds_).lines;
    if (logout) {
        if (!view.id.empty()) {
            sessions_.forget(view.id);
        }
        answer.status = 302;
        answer.location = "/home";
        answer.setCookies = {deletedCookie(kSessionCookie)};
        return answer;
    }
    if (view.state == SessionState::Valid) {
        answer.body = loggedInPage(view.entry->shop);
        return answer;
    }
    std::vector<SimShop> shops;
    for (const ShopEntry& entry : shops_) {
        shops.push_back(entry.shop);
    }
    answer.body =
        loginPage(shops, view.state == SessionState::Expired ? "登录已过期，请重新登录" : "");
    return answer;
}

SimAnswer BackOffice::homeLogin(const std::string& cookieHeader, const std::string& formBody) {
    const std::map<std::string, std::string> form = parseForm(formBody);
    auto field = [&form](const char* name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string mall = field("mall");
    ShopEntry* chosen = nullptr;
    for (ShopEntry& entry : shops_) {
        if (std::to_string(entry.shop.mallId) == mall) {
            chosen = &entry;
        }
    }
    if (chosen == nullptr || field("password").empty()) {
        SessionView view = session(cookieHeader);
        std::vector<SimShop> shops;
        for (const ShopEntry& entry : shops_) {
            shops.push_back(entry.shop);
        }
        SimAnswer answer;
        answer.contentType = kHtmlType;
        answer.body = loginPage(shops, chosen == nullptr ? "请选择店铺" : "请输入密码");
        answer.setCookies = answerCookies(view.cookies, view.state, view.id, sessionSeconds_).lines;
        return answer;
    }
    // A login through the form always holds: it is how an expired login is renewed.
    const std::string id = sessions_.create(chosen->shop.name, sessionSeconds_, false);
    std::string cookieText;
    SimAnswer answer;
    answer.status = 302;
    answer.location = "/home";
    answer.contentType = kHtmlType;
    answer.setCookies = loginCookies(id, sessionSeconds_, cookieText).lines;
    return answer;
}

SimAnswer BackOffice::mallInfo(const std::string& cookieHeader) {
    SessionView view = session(cookieHeader);
    if (view.state != SessionState::Valid) {
        return json(view, notLoggedInAnswer(view.state == SessionState::Expired));
    }
    return json(view, mallInfoAnswer(view.entry->shop));
}

SimAnswer BackOffice::orderList(const std::string& cookieHeader, const std::string& pageNoText,
                                const std::string& pageSizeText, const SimFault& fault) {
    SessionView view = session(cookieHeader);
    if (view.state != SessionState::Valid) {
        return json(view, notLoggedInAnswer(view.state == SessionState::Expired));
    }
    const int pageNo = pageParameter(pageNoText, 1, 1, 100000000);
    const int pageSize = pageParameter(pageSizeText, kDefaultPageSize, 1, kMaxPageSize);
    const std::vector<SimOrder>& orders = view.entry->shop.orders;
    const std::size_t first = static_cast<std::size_t>(pageNo - 1) * pageSize;
    std::vector<const SimOrder*> page;
    for (std::size_t i = first; i < orders.size() && page.size() < std::size_t(pageSize); ++i) {
        page.push_back(&orders[i]);
    }
    std::vector<std::string> fillers;
    std::int64_t total = static_cast<std::int64_t>(orders.size());
    const bool hostile = fault.pageOrders > 0;
    if (fault.endlessTotal || hostile) {
        total = kEndlessTotal;
        const int slots = hostile ? fault.pageOrders : pageSize;
        for (int slot = hostile ? 0 : static_cast<int>(page.size()); slot < slots; ++slot) {
            // A hostile page's numbers are short, so that the most fit under a size cap.
            fillers.push_back(
                hostile ? std::to_string(pageNo) + "-" + std::to_string(slot)
                        : fillerOrderSn(seed_, view.entry->shop.name, pageNo, slot, baseTime_));
        }
    }
    if (hostile) {
        page.clear();
    }
    if (fault.statedTotal >= 0) {
        total = fault.statedTotal;
    }
    return json(view,
                orderListAnswer(total, pageNo, pageSize, page, fillers, fault.padBytes, hostile));
}

SimAnswer BackOffice::orderDetail(const std::string& cookieHeader, const std::string& body) {
    SessionView view = session(cookieHeader);
    if (view.state != SessionState::Valid) {
        return json(view, notLoggedInAnswer(view.state == SessionState::Expired));
    }
    ShopEntry* owner = nullptr;
    const SimOrder* order = orderBySn(orderSnFromBody(body), &owner);
    if (order == nullptr || owner != view.entry || !order->describable) {
        return json(view, orderDetailMissingAnswer());
    }
    return json(view, orderDetailAnswer(*order, owner->shop.mallId));
}

SimAnswer BackOffice::counterPage() {
    SimAnswer answer;
    answer.contentType = kHtmlType;
    answer.body = sim::counterPage(counter_++);
    return answer;
}

SimAnswer BackOffice::storefrontPage(const std::map<std::string, std::string>& query) {
    SimAnswer answer;
    answer.contentType = kHtmlType;
    answer.body = sim::storefrontPage(query);
    return answer;
}

}  // namespace veltrane::sim
