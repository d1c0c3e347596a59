// The messages an update's batch makes, before any platform's format: a title, sections with
// an optional heading (one per shop) and entries (one per order or shop), each entry with the
// delivery items it tells about. robot_message renders a plan in a platform's format and
// splits it where it would pass the platform's limits.
//
// Plans are UTF-8 (the robots' wire form): the batch's GBK texts are converted here, with
// line breaks, tabs and other control characters turned into spaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "push/push_content.h"

namespace veltrane {

struct MessageEntry {
    std::string text;  // plain text, no markup
    std::string link;  // an address shown as a link after the text; may be empty
    std::vector<DeliveryItem> items;
};

struct MessageSection {
    std::string heading;  // plain text; empty: no heading line
    std::vector<MessageEntry> entries;
};

struct MessagePlan {
    std::string title;
    std::vector<MessageSection> sections;
};

// Up to three plans, in this order and only when they have entries:
//   "待成团新订单": a section per shop (in order of first appearance) headed "店铺 N单", an entry
//                  per new order "商品｜套餐｜剩余 5时12分" with its share link;
//   "待成团订单即将超时": the same for the orders running out;
//   "待成团店铺登录失效": one entry per shop, "店铺：登录已失效，请重新登录".
// Every title holds "待成团", a keyword robots with a keyword check can be set to.
std::vector<MessagePlan> planMessages(const PushBatch& batch);

// Decides whether an order number or shop goes into the plans for a reason; asked once per
// order or shop of the batch, in the batch's order (new orders, running out, expired shops).
using PlanFilter = std::function<bool(const std::string& subject, PushReason reason)>;

// The plans of only the orders and shops `include` takes, as planMessages gives them for a
// batch that holds only those, without a filtered copy of the batch.
std::vector<MessagePlan> planMessages(const PushBatch& batch, const PlanFilter& include);

// The suffix of a title or heading whose message continues an earlier one: "（续）".
std::string continuedMark();

}  // namespace veltrane
