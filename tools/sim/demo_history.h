// A demo filler, not part of the program: a made-up past of the simulator's shops for the
// order journal, so that a demo folder's 统计 page has days to show before the merchant has
// run a week of updates. It makes hourly updates over the days before `now` from the
// scenario's shops (their goods as the simulator generates them): orders arrive through the
// day, most groups fill some hours later, some wait until their deadline and run out. The
// journal itself judges them, exactly as it judges real updates.
//
// Order numbers follow the simulator's form (date stamp, dash, 15 digits) and never repeat
// the simulator's own waiting orders, so the first real update after the filler still finds
// those new. Shops whose logins the simulator hands out expired are left out (the demo cannot
// add them). Deterministic: the same config, now and days give the same updates. Texts GBK.
#pragma once

#include <cstdint>
#include <vector>

#include "journal/order_journal.h"
#include "tools/sim/sim_types.h"

namespace veltrane::sim {

inline constexpr int kDemoUpdateSeconds = 3600;

// The updates, oldest first, one an hour from `now` - days x 24 h up to the last full hour
// before `now`; deadlines are order time + groupHours.
std::vector<JournalUpdate> demoHistory(const SimConfig& config, std::int64_t now, int days,
                                       int groupHours);

}  // namespace veltrane::sim
