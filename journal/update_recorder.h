// The writes of one update into the journal (order_journal.h has the rules), inside a
// transaction the caller holds: the update's row, per shop its row and its orders, and the
// judging of the orders a complete listing no longer holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_result.h"
#include "journal/order_journal.h"
#include "journal/sqlite_connection.h"

namespace veltrane {

// Writes `update`; appends the numbers never seen before (GBK) to `newNumbers`.
JournalStatus writeUpdate(SqlDatabase& db, const JournalUpdate& update,
                          std::vector<std::string>& newNumbers);

// Writes only the orders of `update` that leave the store (JournalOrder::dropped): remembered,
// announced when they never were, owed to the robots; appends the numbers announced.
JournalStatus writeDropped(SqlDatabase& db, const JournalUpdate& update,
                           std::vector<std::string>& newNumbers);

// The id of a shop or goods text (UTF-8), added when missing.
JournalResult<std::int64_t> shopIdOf(SqlDatabase& db, const std::string& utf8Name);
JournalResult<std::int64_t> goodsIdOf(SqlDatabase& db, const std::string& utf8Text);

}  // namespace veltrane
