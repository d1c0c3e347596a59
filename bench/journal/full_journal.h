// The order journal of a large merchant, for the benchmarks: 180 days x 200 shops x 65 orders a
// day (2.34 million orders) and an update every 5 minutes (51,840 updates, 10.4 million shop
// rows); 70% of the orders left in time, 25% ran out, 5% left unknown, and what had not left by
// the last update (kEnd) still waits. Shops are named "店铺000".."店铺199", 8 goods each.
// The file is made once (one transaction, prepared statements) under the temporary folder and
// kept for the next run; VELTRANE_JOURNAL_BENCH_DIR names another folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "journal/journal_days.h"
#include "journal/sqlite_connection.h"

namespace veltrane::bench {

inline constexpr int kDays = 180;
inline constexpr int kShops = 200;
inline constexpr int kOrdersPerShopDay = 65;
inline constexpr int kGoodsPerShop = 8;
inline constexpr int kUpdateSeconds = 300;
inline constexpr std::int64_t kFirstDay = 1781366400;  // 2026-06-14 00:00 China time
inline constexpr std::int64_t kEnd = kFirstDay + kDays * kDaySeconds - 3600;  // the last update

// The folder the journal is made in.
std::filesystem::path benchFolder();
// The name of shop `shop` (UTF-8), as the journal holds it.
std::string shopName(int shop);
// Ends the program with a message when `status` is a failure.
void check(const SqlStatus& status, const char* what);

// The path (GBK) of the full journal, made when it is not there yet.
const std::string& fullJournal();

}  // namespace veltrane::bench
