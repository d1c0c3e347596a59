// JSON answer bodies of the simulated back office (UTF-8).
//
// Members come in the order the real service sends them, so that values can be cut out
// between fixed markers: "total":N," / "orderSn":"X" in the list; "mallId":N," and
// "mallName":"X", in the mall information; "order_sn":"X", "spec":"X", "goods_id":N,"
// "goods_name":"X", "group_order_id":"X", "order_time":N," and the six address members
// each followed by "," in the order detail. An answer that describes nothing carries
// "result":null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/sim_types.h"

namespace veltrane::sim {

// A JSON string body: quotes, backslashes and control characters escaped; other UTF-8 bytes
// (Chinese text, emoji) stay as they are.
std::string jsonEscape(const std::string& text);

std::string mallInfoAnswer(const SimShop& shop);

// Any answer of an API endpoint without a valid login.
std::string notLoggedInAnswer(bool expired);

// One list page. `orderSns` are the numbers of the page; `padBytes` pads the answer with a
// notice member until the body holds at least that many bytes. `bareFillers` writes each
// filler as {"orderSn":"..."} alone (a hostile page packing the most numbers into its bytes).
std::string orderListAnswer(std::int64_t total, int pageNo, int pageSize,
                            const std::vector<const SimOrder*>& orders,
                            const std::vector<std::string>& fillerOrderSns, std::size_t padBytes,
                            bool bareFillers = false);

std::string orderDetailAnswer(const SimOrder& order, std::int64_t mallId);

// The detail of an order that cannot be described ("result":null).
std::string orderDetailMissingAnswer();

// The refusal of a back office too busy to answer, and an answer whose result is empty.
std::string busyAnswer();
std::string emptyResultAnswer();

// Bytes that are no JSON: zero bytes, invalid UTF-8, broken percent escapes.
std::string garbageBody(std::uint64_t seed);

// Reads the order number out of a detail request body {"orderSn":"X"} (spaces allowed).
std::string orderSnFromBody(const std::string& body);

}  // namespace veltrane::sim
