// The journal's file on disk: where it lives, that it is private, and how a damaged one is
// put aside so that a new one can start.
//
// SQLite keeps two companions beside the file in WAL mode, "<file>-wal" (committed changes not
// yet copied into the file) and "<file>-shm" (the index of the WAL, rebuilt when missing).
// SQLite gives both the permission bits of the file itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_context.h"

namespace veltrane {

inline constexpr std::string_view kJournalFileName = "订单历史.sqlite";

// dataDirectory + "/db/订单历史.sqlite" (GBK), beside the order store.
std::string orderJournalPath(const AppPaths& paths);

// Creates the file empty with mode 0600 when it is missing (an empty file is an empty
// database), and takes the group's and others' bits from an existing one. False when the file
// can neither be created nor is there.
bool preparePrivateFile(const std::string& gbkPath);

// Renames the file (and its WAL) to "<file>.corrupt-YYYYMMDD-HHMM" at the local time `now`
// (Unix seconds), "-2", "-3"... added when that name is taken, and removes its WAL index.
// Gives the new name's file part (GBK), or nothing when the file could not be moved.
std::optional<std::string> moveAsideDamaged(const std::string& gbkPath, std::int64_t now);

}  // namespace veltrane
