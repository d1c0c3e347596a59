/*
 * Reads, rewrites and trims the on-disk delivery queue, which holds one JSON object a line.
 * queueLine and queuedMessageOf turn a message into its line and back, converting the robot name
 * and item subjects between GBK in memory and UTF-8 on disk. edit and remove each take the file
 * lock and clear stale temporaries before reading. They then write through AtomicFileWriter, which
 * replaces the file only on commit. parseQueue keeps every unreadable line verbatim, so writeQueue
 * can put it back, unless edit has appended it to the side file first.
 */
#include "push/delivery_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "config/atomic_file.h"
#include "config/file_lock.h"
#include "push/json_text.h"
#include "text/charset.h"

namespace veltrane {
namespace {

bool writeLine(AtomicFileWriter& writer, std::string_view line) {
    return writer.write(line) && writer.write("\n");
}

// Messages are written first, in queue order, and unreadable lines after them, so a rewrite may
// move such lines but keeps each one.
bool writeQueue(const std::filesystem::path& file, const QueueContent& content) {
    AtomicFileWriter writer(file, FileAccess::kPrivate);
    for (const QueuedMessage& message : content.messages) {
        writeLine(writer, queueLine(message));
    }
    for (const std::string& line : content.unreadableLines) {
        writeLine(writer, line);
    }
    return writer.commit();
}

// Splits on '\n', and a last line without a line end is still read. Lines made only of spaces,
// tabs or '\r' are dropped, so CRLF blank lines vanish: "x\n\r\n" yields the single line "x".
QueueContent parseQueue(std::string_view bytes) {
    QueueContent content;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;
        }
        if (std::optional<QueuedMessage> message = queuedMessageOf(line)) {
            content.messages.push_back(std::move(*message));
        } else {
            content.unreadableLines.emplace_back(line);
        }
    }
    return content;
}

// Appends the lines to `file` (made 0600 when new) and flushes them to the disk.
bool appendLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    // O_APPEND keeps the lines set aside earlier; the 0600 mode applies only when the file is
    // created.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried. Any other error, or a zero-byte write, ends
        // the loop, and the short count then makes the result false.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // fsync and close run even after a short write, so the descriptor is closed on every path
    // after open; success needs all three: a full write, the sync and the close.
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced && written == text.size();
}

const std::string* stringMember(const JsonValue& object, std::string_view name) {
    const JsonValue* value = object.member(name);
    return value != nullptr && value->type == JsonValue::Type::kString ? &value->text : nullptr;
}

// An item must be exactly a two-string array [subject, reason] whose reason name is known;
// anything else makes the whole line unreadable.
std::optional<DeliveryItem> itemOf(const JsonValue& pair) {
    if (pair.type != JsonValue::Type::kArray || pair.items.size() != 2 ||
        pair.items[0].type != JsonValue::Type::kString ||
        pair.items[1].type != JsonValue::Type::kString) {
        return std::nullopt;
    }
    const std::optional<PushReason> reason = pushReasonFromName(pair.items[1].text);
    if (!reason) {
        return std::nullopt;
    }
    return DeliveryItem{utf8ToGbk(pair.items[0].text), *reason};
}

}  // namespace

// Builds the line by hand from quoted parts. Two items give "items":[[s1,r1],[s2,r2]], and no
// items give "items":[].
std::string queueLine(const QueuedMessage& message) {
    std::string items;
    for (const DeliveryItem& item : message.items) {
        items += (items.empty() ? "[" : ",[") + jsonString(gbkToUtf8(item.subject)) + "," +
                 jsonString(pushReasonName(item.reason)) + "]";
    }
    return "{\"id\":" + jsonString(message.id) +
           ",\"robot\":" + jsonString(gbkToUtf8(message.robot)) +
           ",\"kind\":" + jsonString(robotKindName(message.kind)) + ",\"items\":[" + items +
           "],\"body\":" + jsonString(message.body) + "}";
}

std::optional<QueuedMessage> queuedMessageOf(std::string_view line) {
    const std::optional<JsonValue> object = parseJson(line);
    if (!object) {
        return std::nullopt;
    }
    const std::string* id = stringMember(*object, "id");
    const std::string* robot = stringMember(*object, "robot");
    const std::string* kindName = stringMember(*object, "kind");
    const std::string* body = stringMember(*object, "body");
    const JsonValue* items = object->member("items");
    const std::optional<RobotKind> kind =
        kindName != nullptr ? robotKindFromName(*kindName) : std::nullopt;
    // A missing or wrongly typed member, an unknown kind or an empty id all make the line
    // unreadable, so it is kept aside rather than sent.
    if (id == nullptr || id->empty() || robot == nullptr || !kind || body == nullptr ||
        items == nullptr || items->type != JsonValue::Type::kArray) {
        return std::nullopt;
    }
    QueuedMessage message{*id, utf8ToGbk(*robot), *kind, *body, {}};
    for (const JsonValue& pair : items->items) {
        std::optional<DeliveryItem> item = itemOf(pair);
        // One bad item rejects the whole message, so a message never goes out with only part of
        // its items.
        if (!item) {
            return std::nullopt;
        }
        message.items.push_back(std::move(*item));
    }
    return message;
}

std::string unreadableQueuePath(const std::string& queuePath) {
    return queuePath + ".unreadable";
}

std::optional<QueueState> queueState(const std::string& queuePath) {
    const std::optional<QueueContent> content = DeliveryQueue(queuePath).load();
    // A missing side file is not a failure; only a Failed read gives nothing. Set-aside lines are
    // counted by '\n', which appendLines writes after each line.
    const FileContent aside = readWholeFile(gbkToPath(unreadableQueuePath(queuePath)));
    if (!content || aside.status == FileReadStatus::Failed) {
        return std::nullopt;
    }
    return QueueState{static_cast<int>(content->messages.size()),
                      static_cast<int>(content->unreadableLines.size()),
                      static_cast<int>(std::count(aside.bytes.begin(), aside.bytes.end(), '\n'))};
}

DeliveryQueue::DeliveryQueue(std::string path) : path_(std::move(path)) {}

std::optional<QueueContent> DeliveryQueue::load() const {
    const FileContent file = readWholeFile(gbkToPath(path_));
    if (file.status == FileReadStatus::Failed) {
        return std::nullopt;
    }
    return parseQueue(file.bytes);
}

bool DeliveryQueue::edit(const std::function<bool(QueueContent&)>& change,
                         SetAsideLines* setAside) {
    const std::filesystem::path file = gbkToPath(path_);
    // The lock spans the read, the setting aside and the write, so no other thread or process can
    // change the file between them.
    FileLock lock(file);
    if (lock.stopped()) {
        return false;
    }
    removeStaleTemporaries(file);
    QueueContent content;
    {
        const FileContent read = readWholeFile(file);
        if (read.status == FileReadStatus::Failed) {
            return false;
        }
        content = parseQueue(read.bytes);
    }
    // On a successful append the lines leave the content, so `change` must return true for the
    // file to lose them. On failure they stay in the content, `failed` is set, and the edit still
    // goes on.
    if (setAside != nullptr && !content.unreadableLines.empty()) {
        if (appendLines(gbkToPath(unreadableQueuePath(path_)), content.unreadableLines)) {
            setAside->lines += static_cast<int>(content.unreadableLines.size());
            content.unreadableLines.clear();
        } else {
            setAside->failed = true;
        }
    }
    // When `change` gives false nothing is written and the call still answers true.
    return !change(content) || writeQueue(file, content);
}

bool DeliveryQueue::remove(const std::function<bool(const QueuedMessage&)>& drop) {
    const std::filesystem::path file = gbkToPath(path_);
    FileLock lock(file);
    if (lock.stopped()) {
        return false;
    }
    removeStaleTemporaries(file);
    // A missing file means there is nothing to drop and answers true. A file that exists but
    // cannot be opened, or an error from exists(), answers false.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code error;
        return !std::filesystem::exists(file, error) && !error;  // no queue: nothing to drop
    }
    AtomicFileWriter writer(file, FileAccess::kPrivate);
    std::string line;
    bool dropped = false;
    // Each kept line is copied to the writer as it is read, so the queue is never held whole.
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        const std::optional<QueuedMessage> message = queuedMessageOf(line);
        if (message && drop(*message)) {
            dropped = true;
            continue;
        }
        // Kept lines, unreadable ones included, are written back byte for byte rather than
        // re-serialised; getline strips the '\n' and writeLine adds it back, while a trailing '\r'
        // is kept.
        writeLine(writer, line);
    }
    // A read error returns before commit, so the old file stays in place.
    if (in.bad()) {
        return false;
    }
    // The writer is committed only if something was dropped, so an unchanged queue is never
    // replaced.
    return !dropped || writer.commit();
}

}  // namespace veltrane
