// veltrane-tool history over a journal of known content (yesterday and today, China time): the
// tsv text as written, the csv and json forms read back by Python's csv and json modules, the
// shop filter, and the command line and journal faults it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/order_journal.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_run.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using testing::ToolRun;

// Reads a literal as this source holds it, as GBK, and gives UTF-8, the encoding the tool's output
// is compared in.
std::string u8text(const char* gbk) {
    return gbkToUtf8(gbk);
}

// 00:00 China time of yesterday, and its date and today's, worked out here from the clock.
struct Days {
    // A Unix time, while the two texts are China dates.
    std::int64_t yesterday = 0;
    std::string yesterdayText;
    std::string todayText;
};

Days currentDays() {
    // Adding 8 hours makes China's midnight fall on a multiple of 86400: at Unix 57600 china is
    // 86400, today is 86400 and yesterday is -28800, the real moment of China's midnight a day
    // earlier.
    const std::int64_t china = static_cast<std::int64_t>(std::time(nullptr)) + 8 * 3600;
    const std::int64_t today = china - china % 86400;
    const auto text = [](std::int64_t chinaMidnight) {
        const std::time_t time = static_cast<std::time_t>(chinaMidnight);
        std::tm tm{};
        gmtime_r(&time, &tm);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
        return std::string(date);
    };
    // The texts are formatted from the shifted values with gmtime_r, so they read as China dates
    // whatever the machine's zone.
    return Days{today - 86400 - 8 * 3600, text(today - 86400), text(today)};
}

JournalOrder placed(const std::string& number, std::int64_t time, const std::string& goods) {
    // The order's group id is "G" plus its number, and its last time is 24 hours after the order
    // time, which makes b1 (01:00) still listed at hours(25) and gone at hours(26).
    return JournalOrder{number, "G" + number, goods, "", time, time + 24 * 3600};
}

class HistoryCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests from sharing a
        // folder.
        folder_ = fs::temp_directory_path() /
                  ("veltrane-history-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "db");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string journalPath() const { return pathToGbk(folder_) + "/db/订单历史.sqlite"; }

    // 店A: a1 (00:30) and a2 (00:00) left in time at 03:00; "=店B": b1 (01:00) ran out today.
    void writeJournal() {
        const std::int64_t d = days_.yesterday;
        // hours(h) is h hours after yesterday's China midnight; values of 24 and more fall on
        // today.
        const auto hours = [d](double h) { return d + static_cast<std::int64_t>(h * 3600); };
        // The comma and the quotes make the csv writer quote and escape this goods text.
        const std::string pear = "202[梨, \"特价\"]";
        JournalResult<OpenedJournal> opened = Journal::open(journalPath());
        ASSERT_TRUE(opened);
        Journal& journal = *opened->journal;
        const auto record = [&](std::int64_t time, std::vector<JournalShop> shops) {
            ASSERT_TRUE(journal.recordUpdate(JournalUpdate{time, std::move(shops), 180, {}}));
        };
        // A shop name starting with = exercises csv's guard against formulas.
        record(hours(1),
               {{"店A",
                 ShopListing::kComplete,
                 2,
                 0,
                 {placed("a1", hours(0.5), "101[苹果]"), placed("a2", hours(0), pear)}},
                {"=店B", ShopListing::kComplete, 1, 0, {placed("b1", hours(1), "101[苹果]")}}});
        // 店A is listed empty at 03:00, so a1 leaves after 2.5 hours and a2 after 3, both in time.
        record(hours(3),
               {{"店A", ShopListing::kComplete, 0, 0, {}},
                {"=店B", ShopListing::kComplete, 1, 0, {placed("b1", hours(1), "101[苹果]")}}});
        // Still listed at its deadline, gone after it: it ran out.
        record(hours(25),
               {{"=店B", ShopListing::kComplete, 1, 0, {placed("b1", hours(1), "101[苹果]")}}});
        record(hours(26), {{"=店B", ShopListing::kComplete, 0, 0, {}}});
    }

    ToolRun history(std::vector<std::string> args) {
        // The folder goes in as UTF-8, the form the command line takes.
        args.insert(args.begin(), {"history", gbkToUtf8(pathToGbk(folder_))});
        return testing::runToolCommand(args);
    }

    // The rows, UTF-8, tab-separated; csv writes a leading ' before a field that starts with =.
    std::string byDay(bool csv) const {
        const std::string b = csv ? "'=" : "=";
        // 店A's median 2.75 is the middle of 2.5 and 3 hours; 店B yesterday was seen and is still
        // waiting at the end, so its share and median are empty, and today it starts waiting and
        // runs out, a share of 1.000.
        return days_.yesterdayText + "\t" + b + u8text("店B") + "\t0\t1\t0\t0\t0\t1\t\t\n" +
               days_.yesterdayText + "\t" + u8text("店A") + "\t0\t2\t2\t0\t0\t0\t0.000\t2.75\n" +
               days_.todayText + "\t" + b + u8text("店B") + "\t1\t0\t0\t1\t0\t0\t1.000\t\n";
    }
    std::string byGoods(bool csv) const {
        const std::string b = csv ? "'=" : "=";
        // Goods rows span both days, so b1 is seen and runs out in one row, and each of 店A's goods
        // keeps its own median.
        return u8text("101[苹果]") + "\t" + b + u8text("店B") + "\t0\t1\t0\t1\t0\t0\t1.000\t\n" +
               u8text("101[苹果]\t店A") + "\t0\t1\t1\t0\t0\t0\t0.000\t2.50\n" +
               u8text("202[梨, \"特价\"]\t店A") + "\t0\t1\t1\t0\t0\t0\t0.000\t3.00\n";
    }

    fs::path folder_;
    Days days_ = currentDays();
};

TEST_F(HistoryCommandTest, PrintsARowPerDayOrGoodsAndShop) {
    writeJournal();
    const std::string header =
        "waiting_at_start\tseen\tleft_in_time\tran_out\tunknown\twaiting_at_end\t"
        "ran_out_share\tmedian_hours_to_leave\n";
    ToolRun run = history({"--days", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "day\tshop\t" + header + byDay(false));
    run = history({"--days", "2", "--by", "goods"});
    EXPECT_EQ(run.out, "goods\tshop\t" + header + byGoods(false));
    // Today alone, starting with what yesterday left waiting; one shop.
    run = history({"--days", "1"});
    EXPECT_EQ(run.out, "day\tshop\t" + header + days_.todayText + "\t=" + u8text("店B") +
                           "\t1\t0\t0\t1\t0\t0\t1.000\t\n");
    run = history({"--days", "2", "--shop", u8text("店A"), "--by", "goods", "--format", "tsv"});
    EXPECT_EQ(run.out, "goods\tshop\t" + header + u8text("101[苹果]\t店A") +
                           "\t0\t1\t1\t0\t0\t0\t0.000\t2.50\n" + u8text("202[梨, \"特价\"]\t店A") +
                           "\t0\t1\t1\t0\t0\t0\t0.000\t3.00\n");
    // An unknown shop leaves the header alone, with no error.
    EXPECT_EQ(history({"--days", "2", "--shop", u8text("没有")}).out, "day\tshop\t" + header);
}

TEST_F(HistoryCommandTest, CsvAndJsonReadBackByPythonsOwnParsers) {
    writeJournal();
    const fs::path python = VELTRANE_PYTHON;
    // An empty VELTRANE_PYTHON means none was found, so the parser check is skipped.
    if (python.empty()) {
        GTEST_SKIP() << "no python3";
    }
    for (const std::string by : {"day", "goods"}) {
        for (const std::string form : {"csv", "json"}) {
            SCOPED_TRACE(by + " " + form);
            const ToolRun run = history({"--days", "2", "--by", by, "--format", form});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const fs::path output = folder_ / ("out." + form);
            const fs::path expected = folder_ / ("expected." + form);
            std::ofstream(output, std::ios::binary) << run.out;
            const bool csv = form == "csv";
            std::ofstream(expected, std::ios::binary) << (by == "day" ? byDay(csv) : byGoods(csv));
            // Each path is put in single quotes for the shell; the checker gets the form, the
            // grouping, the output and the expected rows.
            const std::string command = "'" + python.string() +
                                        "' '" VELTRANE_HISTORY_CHECKER "' " + form + " " + by +
                                        " '" + output.string() + "' '" + expected.string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << run.out;
        }
    }
}

TEST_F(HistoryCommandTest, RefusesWrongCommandLinesAndReportsJournalsItCannotRead) {
    // Out-of-range and non-numeric days, missing values, unknown groupings and formats, a repeated
    // option and an unknown option must each exit 2 with the usage text.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--days", "0"},
                                               {"--days", "3651"},
                                               {"--days", "7x"},
                                               {"--days"},
                                               {"--by", "week"},
                                               {"--format", "xml"},
                                               {"--days", "2", "--days", "3"},
                                               {"--shop"},
                                               {"--all"}}) {
        const ToolRun run = history(args);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }

    // No journal yet: the header alone, and a word on standard error.
    ToolRun run = history({"--format", "csv"});
    EXPECT_EQ(run.exitCode, 0);
    // csv starts with a UTF-8 byte order mark, quotes every field and ends lines with CRLF.
    EXPECT_EQ(run.out,
              "\xEF\xBB\xBF\"day\",\"shop\",\"waiting_at_start\",\"seen\",\"left_in_time\","
              "\"ran_out\",\"unknown\",\"waiting_at_end\",\"ran_out_share\","
              "\"median_hours_to_leave\"\r\n");
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(fs::exists(gbkToPath(journalPath()))) << "reading creates nothing";

    // A damaged journal: exit 1, the file left as it is for the update to put aside.
    std::ofstream(gbkToPath(journalPath()), std::ios::binary) << std::string(3000, 'x');
    run = history({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(u8text("订单历史已损坏")), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(gbkToPath(journalPath())), 3000u);
}

}  // namespace
}  // namespace veltrane
