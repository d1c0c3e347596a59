/*
 * Turns a push batch into up to three titled plans: new orders, then orders running out, then
 * expired logins. Each order or shop is first offered to the filter. Orders that pass are grouped
 * into a section per shop, found by a linear search in order of first appearance, and headings get
 * their counts only after all entries are placed. GBK fields pass through lineText, so no control
 * byte from them can break a line or pose as the time-left mark that orderText appends later.
 */
#include "push/message_plan.h"

#include <string_view>
#include <utility>

#include "text/charset.h"

namespace veltrane {
namespace {

std::string utf8Of(std::u8string_view text) {
    // The u8 literals are char8_t text; their bytes are copied unchanged into a std::string.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A GBK field as one line of UTF-8 text.
std::string lineText(std::string_view gbk) {
    std::string text = gbkToUtf8(gbk);
    for (char& c : text) {
        // Only ASCII control bytes match, since every byte of a multi-byte UTF-8 character is 0x80
        // or above, so Chinese text passes untouched.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

std::string orderText(const PushOrder& order) {
    std::string text = lineText(order.goods);
    if (!order.variant.empty()) {
        text += utf8Of(u8"｜") + lineText(order.variant);
    }
    // A known run-out time wins over the timeLeft text; the mark is appended after lineText, so
    // its control bytes survive.
    if (order.runsOutAt) {
        text += utf8Of(u8"｜剩余 ") + timeLeftMark(*order.runsOutAt);  // told when it goes
    } else if (!order.timeLeft.empty()) {
        text += utf8Of(u8"｜剩余 ") + lineText(order.timeLeft);
    }
    return text;
}

// A section per shop in order of first appearance, an entry per order.
MessagePlan ordersPlan(std::u8string_view title, const std::vector<PushOrder>& orders,
                       PushReason reason, const PlanFilter& include) {
    MessagePlan plan{utf8Of(title), {}};
    std::vector<std::string> shops;
    for (const PushOrder& order : orders) {
        if (!include(order.orderSn, reason)) {
            continue;
        }
        std::size_t at = 0;
        while (at < shops.size() && shops[at] != order.shop) {
            ++at;
        }
        if (at == shops.size()) {
            shops.push_back(order.shop);
            plan.sections.emplace_back();
        }
        plan.sections[at].entries.push_back(
            MessageEntry{orderText(order), order.link, {{order.orderSn, reason}}});
    }
    // Counts are taken after the loop: orders from shops A, B, A give the headings "A 2单" and "B
    // 1单".
    for (std::size_t i = 0; i < shops.size(); ++i) {
        plan.sections[i].heading = lineText(shops[i]) + " " +
                                   std::to_string(plan.sections[i].entries.size()) + utf8Of(u8"单");
    }
    return plan;
}

MessagePlan expiredPlan(const std::vector<std::string>& shops, const PlanFilter& include) {
    // The single section has an empty heading, so no heading line; when the filter rejects every
    // shop it stays empty and keep drops the plan.
    MessagePlan plan{utf8Of(u8"待成团店铺登录失效"), {MessageSection{}}};
    for (const std::string& shop : shops) {
        if (!include(shop, PushReason::kLoginExpired)) {
            continue;
        }
        plan.sections[0].entries.push_back(
            MessageEntry{lineText(shop) + utf8Of(u8"：登录已失效，请重新登录"),
                         {},
                         {{shop, PushReason::kLoginExpired}}});
    }
    return plan;
}

}  // namespace

std::string continuedMark() {
    return utf8Of(u8"（续）");
}

std::vector<MessagePlan> planMessages(const PushBatch& batch) {
    return planMessages(batch, [](const std::string&, PushReason) { return true; });
}

std::vector<MessagePlan> planMessages(const PushBatch& batch, const PlanFilter& include) {
    std::vector<MessagePlan> plans;
    const auto keep = [&plans](MessagePlan plan) {
        // Checking only the front section is enough: ordersPlan adds a section only together with
        // an entry, and expiredPlan has just one.
        if (!plan.sections.empty() && !plan.sections.front().entries.empty()) {
            plans.push_back(std::move(plan));
        }
    };
    keep(ordersPlan(u8"待成团新订单", batch.newOrders, PushReason::kNewOrder, include));
    keep(ordersPlan(u8"待成团订单即将超时", batch.runningOut, PushReason::kRunningOut, include));
    keep(expiredPlan(batch.expiredShops, include));
    return plans;
}

}  // namespace veltrane
