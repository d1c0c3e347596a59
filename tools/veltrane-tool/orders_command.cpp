// veltrane-tool orders: the stored orders of a data folder, the seven fields, the share link
// and the time left (剩余时间, at the system's time under the settings' limits) of each. tsv (the
// default): tab-separated lines under a header, tabs and line breaks of a field turned into spaces;
// csv and json: see order_formats.h. The receiver feature of the settings hides orders as in the
// order list, unless --all is given.
#include <optional>
#include <string>
#include <vector>

#include "links/share_link.h"
#include "monitor_folder.h"
#include "order_formats.h"
#include "orders/order_store_file.h"
#include "orders/order_time_left.h"
#include "text/charset.h"
#include "text/text_cut.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr int kLinkColumn = 7;
constexpr int kTimeLeftColumn = 8;

constexpr const char* kUsage = "orders [DATA_DIR] [--all] [--format tsv|csv|json]";

enum class OrderFormat { kTsv, kCsv, kJson };

std::optional<OrderFormat> parseFormat(const std::string& name) {
    if (name == "tsv") {
        return OrderFormat::kTsv;
    }
    if (name == "csv") {
        return OrderFormat::kCsv;
    }
    if (name == "json") {
        return OrderFormat::kJson;
    }
    return std::nullopt;
}

void writeTsvRow(const OrderColumns& columns, std::ostream& out) {
    for (int i = 0; i < kOrderColumnCount; ++i) {
        out << (i > 0 ? "\t" : "") << terminalField(columns[i]);
    }
    out << "\n";
}

// The rows to print. The store (and its lock, which an update of any process waits for) is
// released before the first byte goes out: a reader that pauses never holds up an update.
std::optional<std::vector<OrderColumns>> readOrderRows(AppContext& context, bool all) {
    const std::string feature = all ? "" : context.window.text(TextControl::kUpdateFeature);
    const ShareLinkBuilder links(context);
    const GroupTimeLimits limits = groupTimeLimits(context.settingsPath());
    const std::int64_t now = context.clock.unixTime();
    // One short span of the store.
    const std::optional<std::vector<OrderRecord>> records =
        readOrderRecords(context.orderStorePath(), &context.locks.orderStore);
    if (!records) {
        return std::nullopt;
    }
    std::vector<OrderColumns> rows;
    for (const OrderRecord& record : *records) {
        if (!feature.empty() && findGbk(record.receiver, feature) != std::string_view::npos) {
            continue;
        }
        OrderColumns& columns = rows.emplace_back();
        for (int field = 1; field <= OrderRecord::kFieldCount; ++field) {
            columns[field - 1] = record.field(field);
        }
        OrderRow row;
        row.shopName = record.shopName;
        row.groupId = record.groupId;
        columns[kLinkColumn] = links.linkOf(row);
        columns[kTimeLeftColumn] = timeLeftOf(record.time, now, limits).text;
    }
    return rows;
}

void writeOrderRows(const std::vector<OrderColumns>& rows, OrderFormat form, std::ostream& out) {
    if (form == OrderFormat::kTsv) {
        writeTsvRow(orderColumnTitles(), out);
    } else if (form == OrderFormat::kCsv) {
        writeCsvStart(out);
    }
    for (const OrderColumns& columns : rows) {
        if (form == OrderFormat::kTsv) {
            writeTsvRow(columns, out);
        } else if (form == OrderFormat::kCsv) {
            writeCsvRow(columns, out);
        } else {
            writeJsonRow(columns, out);
        }
    }
}

}  // namespace

int runOrdersCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> folder;
    std::optional<OrderFormat> format;
    bool all = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--all" && !all) {
            all = true;
        } else if (arg == "--format" && !format && i + 1 < args.size()) {
            format = parseFormat(args[++i]);
            if (!format) {
                return usageError(err, kUsage);
            }
        } else if (!folder && !arg.starts_with("-")) {
            folder = arg;
        } else {
            return usageError(err, kUsage);
        }
    }
    std::unique_ptr<MonitorFolder> data = MonitorFolder::open(folder, false, err);
    if (!data) {
        return kExitFailure;
    }
    const std::optional<std::vector<OrderColumns>> rows = readOrderRows(data->context(), all);
    if (!rows) {
        err << "veltrane-tool: the order store cannot be opened\n";
        return kExitFailure;
    }
    writeOrderRows(*rows, format.value_or(OrderFormat::kTsv), out);
    return kExitOk;
}

}  // namespace veltrane::tool
