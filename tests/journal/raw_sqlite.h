#pragma once

// A plain SQLite connection beside the journal's own: the other process of the tests (a
// writer holding the lock, a tool reading) and the maker of files of older versions.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/charset.h"

namespace veltrane::testing {

class RawSqlite {
  public:
    explicit RawSqlite(const std::string& gbkPath) {
        const int rc = sqlite3_open(gbkToPath(gbkPath).c_str(), &db_);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db_);
        sqlite3_busy_timeout(db_, 30000);
    }
    ~RawSqlite() { sqlite3_close(db_); }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Runs the statements; a failure fails the test.
    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }

    // The first column of the first row as text ("" without a row).
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        std::string value;
        if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = sqlite3_column_text(statement, 0);
            value = bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "";
        }
        sqlite3_finalize(statement);
        return value;
    }

    std::int64_t integer(const std::string& sql) {
        const std::string value = text(sql);
        return value.empty() ? 0 : std::stoll(value);
    }

    // Every row, each column as text (nothing for NULL).
    std::vector<std::vector<std::optional<std::string>>> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        std::vector<std::vector<std::optional<std::string>>> result;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = result.emplace_back();
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* bytes = sqlite3_column_text(statement, column);
                row.push_back(bytes != nullptr
                                  ? std::optional<std::string>(reinterpret_cast<const char*>(bytes))
                                  : std::nullopt);
            }
        }
        sqlite3_finalize(statement);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace veltrane::testing
