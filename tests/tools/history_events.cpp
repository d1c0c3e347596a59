/*
 * Draws the test's random events and applies them. randomStep picks one event method by weight
 * from the seeded generator. Most events change the simulator first and tell the model only once
 * the simulator took the change. below and anyOf turn the generator into bounded choices, and
 * pickListed chooses among listed orders by whether their deadline is still ahead. madeOrders_
 * counts the orders made here, so each gets a distinct number. Every event returns a StepOutcome
 * whose log line says what happened.
 */
#include "history_events.h"

#include <array>
#include <ctime>

namespace veltrane::testing {

namespace {

// Wall-clock seconds, so deadline-based picks depend on when the step runs as well as on the seed.
std::int64_t unixNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Left-pads with zeros and never cuts: padded(42, 5) is "00042", padded(123456, 3) stays "123456".
std::string padded(int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// Only the numbers and the order time vary with the arguments; every other field is fixed. For
// made 7, orderSn ends in thirteen zeros and a 7, and groupOrderId is "8", fourteen zeros and a 7.
sim::SimOrder madeOrder(int made, std::int64_t orderTime) {
    sim::SimOrder order;
    order.orderSn = "260101-9" + padded(made, 14);
    order.groupOrderId = "8" + padded(made, 15);
    order.goodsId = 770001;
    order.goodsName = "试吃装坚果礼盒";
    order.orderTime = orderTime;
    order.receiveName = "林小姐";
    order.buyerMobile = "139****2046";
    order.provinceName = "浙江省";
    order.cityName = "杭州市";
    order.districtName = "西湖区";
    order.shippingAddress = "文三路 18 号";
    return order;
}

}  // namespace

HistoryEvents::HistoryEvents(std::uint64_t seed, sim::SimServer& sim, HistoryFolder& folder,
                             HistoryModel& model)
    : random_(seed), sim_(sim), folder_(folder), model_(model) {}

StepOutcome HistoryEvents::randomStep(int step) {
    using Event = StepOutcome (HistoryEvents::*)(int);
    // The weights sum to 96, so an ordinary update is drawn 22 times in 96.
    static constexpr std::array<std::pair<int, Event>, 14> kEvents{{
        {11, &HistoryEvents::arriveNearDeadline},
        {5, &HistoryEvents::arriveOrdinary},
        {11, &HistoryEvents::leave},
        {6, &HistoryEvents::failDetails},
        {4, &HistoryEvents::failListing},
        {3, &HistoryEvents::goneDetail},
        {3, &HistoryEvents::expireLogin},
        {4, &HistoryEvents::reloginAny},
        {2, &HistoryEvents::outage},
        {22, &HistoryEvents::update},
        {5, &HistoryEvents::twoUpdates},
        {8, &HistoryEvents::killUpdate},
        {6, &HistoryEvents::killBeforeJournal},
        {6, &HistoryEvents::push},
    }};
    int total = 0;
    for (const auto& [weight, event] : kEvents) {
        total += weight;
    }
    // Cumulative walk over the weights: for draw 30, it goes past arriveNearDeadline (30-11=19),
    // then arriveOrdinary (19-5=14), then leave (14-11=3), and 3 < 6 selects failDetails.
    int draw = below(total);
    for (const auto& [weight, event] : kEvents) {
        if (draw < weight) {
            return (this->*event)(step);
        }
        draw -= weight;
    }
    // Not reached, since draw is always below total.
    return update(step);
}

int HistoryEvents::below(int bound) {
    // A bound of 0 or 1 gives 0 without drawing, so it does not advance the generator's sequence.
    return bound <= 1 ? 0 : static_cast<int>(random_() % static_cast<std::uint64_t>(bound));
}

std::string HistoryEvents::anyOf(const std::vector<std::string>& texts) {
    // An empty list gives the empty text and draws nothing.
    return texts.empty() ? ""
                         : texts[static_cast<std::size_t>(below(static_cast<int>(texts.size())))];
}

// A listed order, preferring one whose deadline is still ahead (or passed) when asked; empty
// when the simulator lists none.
std::string HistoryEvents::pickListed(bool beforeDeadline) {
    std::vector<std::string> listed;
    std::vector<std::string> preferred;
    for (const ModelOrder* order : model_.orders()) {
        if (order->listed()) {
            listed.push_back(order->number);
            // Compares the two booleans, so false picks orders whose deadline is now or already
            // past.
            if ((order->deadline() > unixNow()) == beforeDeadline) {
                preferred.push_back(order->number);
            }
        }
    }
    // Falls back to any listed order when none matches the preference.
    return anyOf(preferred.empty() ? listed : preferred);
}

StepOutcome HistoryEvents::arriveNearDeadline(int) {
    const std::string shop = anyOf(model_.shops());
    const std::int64_t ahead = below(81) - 20;  // the deadline from 20 s ago to a minute ahead
    // The order time is set so that its deadline, orderTime + kGroupSeconds, falls at now + ahead.
    // For ahead 30, orderTime is now - 3570. The pre-increment numbers the first made order 1.
    const sim::SimOrder order = madeOrder(++madeOrders_, unixNow() - kGroupSeconds + ahead);
    // The model learns of the order only if the simulator accepted it.
    if (!sim_.addOrder(shop, order)) {
        return {"order " + order.orderSn + " not taken by the simulator", false};
    }
    model_.addOrder(shop, order.orderSn, order.groupOrderId, order.orderTime);
    return {
        "arrive " + order.orderSn + " at " + shop + ", deadline in " + std::to_string(ahead) + " s",
        false};
}

StepOutcome HistoryEvents::arriveOrdinary(int) {
    const std::string shop = anyOf(model_.shops());
    std::string log = "arrive at " + shop + ":";
    // The simulator makes 1 to 3 orders itself, and each one it returns is recorded in the model.
    for (const sim::SimOrder& order : sim_.addOrders(shop, 1 + below(3))) {
        model_.addOrder(shop, order.orderSn, order.groupOrderId, order.orderTime);
        log += " " + order.orderSn;
    }
    return {log, false};
}

StepOutcome HistoryEvents::leave(int step) {
    // Half the time it prefers an order whose deadline is still ahead, half the time one whose
    // deadline has passed.
    const std::string number = pickListed(below(2) == 0);
    if (number.empty() || !sim_.removeOrder(number)) {
        return {"nothing to remove", false};
    }
    model_.removeOrder(number, step);
    // The number came from the model, so order() finds it. A negative result means the deadline
    // has already passed.
    const std::int64_t ahead = model_.order(number)->deadline() - unixNow();
    return {"remove " + number + ", deadline in " + std::to_string(ahead) + " s", false};
}

StepOutcome HistoryEvents::failDetails(int) {
    return failAnswers(sim::SimEndpoint::OrderDetail, "details", 4);
}

StepOutcome HistoryEvents::failListing(int) {
    return failAnswers(sim::SimEndpoint::OrderList, "list pages", 2);
}

StepOutcome HistoryEvents::failAnswers(sim::SimEndpoint endpoint, const std::string& what,
                                       int mostTimes) {
    sim::SimFault fault;
    // Either a 503 status or a connection reset, each half the time.
    if (below(2) == 0) {
        fault.status = 503;
    } else {
        fault.reset = true;
    }
    // Details fail for 1 to 4 answers, list pages for 1 to 2.
    fault.times = 1 + below(mostTimes);
    sim_.setFault(endpoint, fault);
    return {what + " fail (" + (fault.reset ? "reset" : "503") + ") for " +
                std::to_string(fault.times) + " answers",
            false};
}

StepOutcome HistoryEvents::goneDetail(int step) {
    const std::string number = pickListed(below(2) == 0);
    if (number.empty() || !sim_.setDescribable(number, false)) {
        return {"no order whose detail could go", false};
    }
    // makeGone keeps the first step if the order was already gone.
    model_.makeGone(number, step);
    return {"detail of " + number + " says gone", false};
}

StepOutcome HistoryEvents::expireLogin(int step) {
    const std::string shop = anyOf(model_.shops());
    sim_.expireSessions(shop);
    // The model is told at this step without checking what expireSessions did.
    model_.setLoginValid(shop, false, step);
    return {"login of " + shop + " expires", false};
}

StepOutcome HistoryEvents::reloginAny(int step) {
    // Prefers shops whose latest login change is expired; with none, it logs in again a shop that
    // is still valid.
    std::vector<std::string> shops = model_.expiredShops();
    if (shops.empty()) {
        shops = model_.shops();
    }
    return relogin(anyOf(shops), step);
}

StepOutcome HistoryEvents::relogin(const std::string& shop, int step) {
    // The simulator's login text is stored through add-shop, and the model counts the login valid
    // only when that command succeeded.
    const std::string problem = folder_.addShop(sim_.login(shop));
    if (!problem.empty()) {
        return {"login of " + shop + " not stored: " + problem, false};
    }
    model_.setLoginValid(shop, true, step);
    return {"login of " + shop + " stored afresh", false};
}

StepOutcome HistoryEvents::outage(int) {
    // Every endpoint resets for the same 1 or 2 answers.
    const int times = 1 + below(2);
    for (const sim::SimEndpoint endpoint : sim::kAllEndpoints) {
        sim_.setFault(endpoint, sim::SimFault{.reset = true, .times = times});
    }
    return {"outage: every endpoint resets " + std::to_string(times) + " answers", false};
}

}  // namespace veltrane::testing
