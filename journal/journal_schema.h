// The journal's tables and how a file of any earlier version is brought up to date.
//
// PRAGMA user_version is the schema version; PRAGMA application_id marks the file as an order
// journal. Version 0 is an empty file (a new journal); each step to the next version runs in
// its own transaction together with the new user_version, so a file is always at one whole
// version. A file of a version above kJournalVersion comes from a newer program: it is left
// alone (kTooNew). A file that holds tables but is not marked as a journal is foreign: it is
// reported as corrupt, never written into.
//
// Version 1: the updates and the orders.
//   meta(key, value)                       housekeeping: last_prune_day
//   shops(id, name UNIQUE, last_listed)    last_listed: time of the shop's last complete listing
//   goods(id, text UNIQUE)                 the goods text as listed, "id[name]"
//   updates(id, time, waiting, hidden, failed_shops)     one row per update, totals of its shops
//   shop_updates(shop_id, update_id, waiting, hidden, listing)   per update per shop
//   orders(id, number UNIQUE, shop_id, group_id, goods_id, variant, order_time, deadline,
//          first_seen, seen_day, last_seen, left_at, left_day, outcome, wait)
//     seen_day, left_day: the China-time days (journal_days.h) of first_seen and left_at,
//     which the figures count by and retention removes by; wait: seconds from the order time
//     to left_at of an order that left in time (the figures' medians)
// Version 2: what was delivered to which team-chat robot.
//   deliveries(robot, reason, subject, queued_at, delivered_at)
// Version 3: orders.announced_at, the time of the update that first stored the order with its
//   record and so announced it new (NULL: never announced); orders_waiting covers it.
//
// Times are Unix seconds (UTC). Texts are UTF-8, so the file reads the same in any SQLite tool.
#pragma once

#include "journal/journal_result.h"
#include "journal/sqlite_connection.h"

namespace veltrane {

inline constexpr int kJournalVersion = 3;
inline constexpr int kJournalApplicationId = 0x56544A4E;  // "VTJN"

// The schema's version of the file: user_version, after checking the file is a journal.
JournalResult<int> journalVersion(SqlDatabase& db);

// Brings the file to kJournalVersion (nothing to do when it is there), then checks that it
// holds every table and index of that version and no trigger or view: a file that does not
// is damaged (kCorrupt).
JournalStatus migrateJournal(SqlDatabase& db);

// Whether a file at kJournalVersion holds every table and index of that version and no trigger
// or view (kCorrupt otherwise); changes nothing.
JournalStatus checkJournalSchema(SqlDatabase& db);

}  // namespace veltrane
