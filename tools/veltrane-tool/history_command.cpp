// veltrane-tool history: the figures of the order journal (db/订单历史.sqlite) over the last N
// days of China time (default 7, today included), a row per day and shop (--by day, the
// default) or per goods and shop over the whole period (--by goods), each adding up as
// waiting_at_start + seen = left_in_time + ran_out + unknown + waiting_at_end: the orders
// waiting when the day (period) began, those first seen in it, those that left in time, ran
// out or left unknown how, and those waiting when it ended; then the share that ran out (3
// decimals) and the median hours to leave (2 decimals), both empty (json: null) when there is
// nothing to count. Goods never read are an empty goods. --shop NAME keeps one shop's rows.
//   tsv (default): a header line of the column names, tab-separated lines below it (tabs and
//                  line breaks of a name turned into spaces)
//   csv:           as `orders` writes it (byte-order mark, every field quoted, CRLF)
//   json:          one object per line with the keys day (or goods), shop, waiting_at_start,
//                  seen, left_in_time, ran_out, unknown, waiting_at_end, ran_out_share,
//                  median_hours_to_leave
// The journal is only read: a folder without one prints the header alone and says so on
// standard error; a journal that cannot be read (locked past the wait, damaged, from a newer
// version) is an error (exit 1) and is left as it is.
#include <array>
#include <charconv>
#include <ctime>
#include <optional>
#include <string>

#include "core/data_directory.h"
#include "journal/journal_figures.h"
#include "journal/journal_file.h"
#include "monitor_folder.h"
#include "order_formats.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage =
    "history [DATA_DIR] [--days N] [--shop NAME] [--by day|goods] [--format tsv|csv|json]";
constexpr int kDefaultDays = 7;
constexpr int kMostDays = 3650;
constexpr int kColumnCount = 10;
constexpr int kTextColumns = 2;  // the key and the shop; the rest are numbers

enum class Form { kTsv, kCsv, kJson };

struct HistoryOptions {
    std::optional<std::string> folder;
    int days = kDefaultDays;
    std::optional<std::string> shop;  // GBK
    bool byGoods = false;
    Form form = Form::kTsv;
};

// The options, or nothing for a command line that is wrong.
std::optional<HistoryOptions> parseOptions(std::span<const std::string> args) {
    HistoryOptions options;
    bool daysGiven = false;
    bool byGiven = false;
    bool formGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--days" && !daysGiven && hasValue) {
            const std::string& text = args[++i];
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), options.days);
            if (error != std::errc() || end != text.data() + text.size() || options.days < 1 ||
                options.days > kMostDays) {
                return std::nullopt;
            }
            daysGiven = true;
        } else if (arg == "--shop" && !options.shop && hasValue) {
            options.shop = utf8ToGbk(args[++i]);
        } else if (arg == "--by" && !byGiven && hasValue &&
                   (args[i + 1] == "day" || args[i + 1] == "goods")) {
            options.byGoods = args[++i] == "goods";
            byGiven = true;
        } else if (arg == "--format" && !formGiven && hasValue) {
            const std::string& name = args[++i];
            if (name != "tsv" && name != "csv" && name != "json") {
                return std::nullopt;
            }
            options.form = name == "csv" ? Form::kCsv : name == "json" ? Form::kJson : Form::kTsv;
            formGiven = true;
        } else if (!options.folder && !arg.starts_with("-")) {
            options.folder = arg;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::string fixed(const std::optional<double>& value, int decimals) {
    if (!value) {
        return "";
    }
    std::array<char, 64> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), *value,
                                            std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text.data(), end) : std::string();
}

// A row's fields as UTF-8 texts, numbers written out ("" for none).
using Columns = std::array<std::string, kColumnCount>;

Columns columnsOf(const LeaveFigures& row) {
    return Columns{gbkToUtf8(row.key),
                   gbkToUtf8(row.shop),
                   std::to_string(row.waitingAtStart),
                   std::to_string(row.seen),
                   std::to_string(row.leftInTime),
                   std::to_string(row.ranOut),
                   std::to_string(row.unknown),
                   std::to_string(row.waitingAtEnd),
                   fixed(row.ranOutShare, 3),
                   fixed(row.medianHoursToLeave, 2)};
}

Columns columnNames(bool byGoods) {
    return Columns{byGoods ? "goods" : "day",
                   "shop",
                   "waiting_at_start",
                   "seen",
                   "left_in_time",
                   "ran_out",
                   "unknown",
                   "waiting_at_end",
                   "ran_out_share",
                   "median_hours_to_leave"};
}

void writeRow(const Columns& columns, Form form, const Columns& names, std::ostream& out) {
    for (int i = 0; i < kColumnCount; ++i) {
        const std::string& field = columns[static_cast<std::size_t>(i)];
        if (form == Form::kTsv) {
            out << (i > 0 ? "\t" : "") << terminalField(utf8ToGbk(field));
        } else if (form == Form::kCsv) {
            out << (i > 0 ? "," : "") << csvText(field);
        } else {
            out << (i > 0 ? "," : "{") << "\"" << names[static_cast<std::size_t>(i)] << "\":"
                << (i < kTextColumns ? jsonString(field)
                    : field.empty()  ? "null"
                                     : field);
        }
    }
    out << (form == Form::kCsv ? "\r\n" : form == Form::kJson ? "}\n" : "\n");
}

void writeHeader(const Columns& names, Form form, std::ostream& out) {
    if (form == Form::kCsv) {
        out << "\xEF\xBB\xBF";
    }
    if (form != Form::kJson) {
        writeRow(names, form, names, out);
    }
}

}  // namespace

int runHistoryCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const std::optional<HistoryOptions> options = parseOptions(args);
    if (!options) {
        return usageError(err, kUsage);
    }
    const auto folder = resolveToolDataFolder(options->folder, false, err);
    if (!folder) {
        return kExitFailure;
    }
    JournalOptions reader;
    reader.create = false;
    JournalResult<OpenedJournal> opened =
        Journal::open(orderJournalPath(makeAppPaths(pathToGbk(*folder))), reader);
    const Columns names = columnNames(options->byGoods);
    if (!opened && opened.failure().kind == JournalFailureKind::kMissing) {
        writeHeader(names, options->form, out);
        err << "veltrane-tool: no order history yet (the first update starts it)\n";
        return kExitOk;
    }
    if (!opened) {
        err << "veltrane-tool: " << gbkToUtf8(journalFailureText(opened.failure())) << "\n";
        return kExitFailure;
    }
    FigureQuery query = lastDays(options->days, static_cast<std::int64_t>(std::time(nullptr)));
    query.shop = options->shop;
    const JournalResult<PeriodFigures> figures = periodFigures(*opened->journal, query);
    if (!figures) {
        err << "veltrane-tool: " << gbkToUtf8(journalFailureText(figures.failure())) << "\n";
        return kExitFailure;
    }
    writeHeader(names, options->form, out);
    for (const LeaveFigures& row :
         options->byGoods ? figures->byGoodsAndShop : figures->byDayAndShop) {
        writeRow(columnsOf(row), options->form, names, out);
    }
    return kExitOk;
}

}  // namespace veltrane::tool
