/*
 * Sorts SQLite result codes into the journal's failure kinds and renders a failure as one GBK
 * line. Only the primary code is looked at, so any extended code falls into its primary code's
 * kind, and any code not listed stays kFailed.
 */
#include "journal/journal_result.h"

#include "text/charset.h"

namespace veltrane {

JournalFailure journalFailureOf(const SqlError& error) {
    JournalFailureKind kind = JournalFailureKind::kFailed;
    switch (error.primaryCode()) {
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            kind = JournalFailureKind::kCannotOpen;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            kind = JournalFailureKind::kLocked;
            break;
        case SQLITE_FULL:
            kind = JournalFailureKind::kFull;
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            kind = JournalFailureKind::kCorrupt;
            break;
        default:
            break;
    }
    // SQLite's message is UTF-8 and is converted so that every failure detail is GBK.
    return JournalFailure{kind, utf8ToGbk(error.message)};
}

JournalFailure fileReadingFailureOf(const SqlError& error) {
    JournalFailure failure = journalFailureOf(error);
    if (error.primaryCode() == SQLITE_ERROR) {
        // Only SQLITE_ERROR is upgraded; every other code keeps the kind journalFailureOf gave it,
        // so a locked or full file is never treated as damaged.
        failure.kind = JournalFailureKind::kCorrupt;
    }
    return failure;
}

JournalStatus journalStatusOf(const SqlStatus& error) {
    // An SqlStatus holding no error means success and maps to an empty JournalStatus.
    if (error) {
        return journalFailureOf(*error);
    }
    return std::nullopt;
}

std::string journalFailureText(const JournalFailure& failure) {
    std::string text;
    switch (failure.kind) {
        case JournalFailureKind::kMissing:
            text = "还没有订单历史";
            break;
        case JournalFailureKind::kCannotOpen:
            text = "订单历史无法打开或写入";
            break;
        case JournalFailureKind::kLocked:
            text = "订单历史被占用";
            break;
        case JournalFailureKind::kFull:
            text = "磁盘已满,订单历史未能写入";
            break;
        case JournalFailureKind::kCorrupt:
            text = "订单历史已损坏";
            break;
        case JournalFailureKind::kTooNew:
            text = "订单历史来自更新版本的程序";
            break;
        case JournalFailureKind::kFailed:
            text = "订单历史读写失败";
            break;
    }
    // The detail is added only when there is one; for kMissing it is the journal's path, so the
    // line names the file.
    if (!failure.detail.empty()) {
        text += ": " + failure.detail;
    }
    return text;
}

}  // namespace veltrane
