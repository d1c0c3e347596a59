// What a journal call gives back: its value, or why it failed. Nothing in the journal throws;
// every SQLite failure ends up here, sorted into the kinds a caller treats differently.
//
// Texts (the detail and journalFailureText) are GBK like every text of the program.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "journal/sqlite_connection.h"

namespace veltrane {

enum class JournalFailureKind {
    kMissing,     // no journal file yet, and the caller asked not to create one
    kCannotOpen,  // the file or its folder cannot be opened, created or written
    kLocked,      // another connection kept the write lock past the busy timeout
    kFull,        // the disk (or the size limit) is full
    kCorrupt,     // not a database, or a damaged one
    kTooNew,      // written by a newer version of the program (its schema is unknown here)
    kFailed,      // anything else SQLite reported (I/O error, out of memory...)
};

struct JournalFailure {
    JournalFailureKind kind = JournalFailureKind::kFailed;
    std::string detail;  // SQLite's or the system's words, GBK

    bool operator==(const JournalFailure&) const = default;
};

// The failure of an SQLite result code and message.
JournalFailure journalFailureOf(const SqlError& error);

// The same for a statement that only reads the file's header and table list (opening, the
// schema's version, the WAL switch): such a statement fails with SQLITE_ERROR only when SQLite
// cannot read the file ("unsupported file format"), so that counts as damage (kCorrupt).
JournalFailure fileReadingFailureOf(const SqlError& error);

// For calls that give nothing but success: nothing, or the failure.
using JournalStatus = std::optional<JournalFailure>;

// Nothing for nothing, else the failure of the error.
JournalStatus journalStatusOf(const SqlStatus& error);

// One line for the window or the terminal (GBK): "订单历史被占用: database is locked".
std::string journalFailureText(const JournalFailure& failure);

template <class T>
class JournalResult {
  public:
    JournalResult(T value) : content_(std::move(value)) {}
    JournalResult(JournalFailure failure) : content_(std::move(failure)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(content_); }
    const T& value() const { return std::get<0>(content_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const JournalFailure& failure() const { return std::get<1>(content_); }

  private:
    std::variant<T, JournalFailure> content_;
};

}  // namespace veltrane
