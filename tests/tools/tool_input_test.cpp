// veltrane-tool on bad input: unreadable or endless files, wrong command lines, texts with
// control characters, pictures too small for their symbol. Clear messages and exit 1 or 2;
// never an abort, never a file half-written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "order_formats.h"
#include "terminal_text.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_run.h"

namespace veltrane {
namespace {

using testing::ToolRun;

class ToolInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrane-tool-input-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "db");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static ToolRun tool(const std::vector<std::string>& args) {
        return testing::runToolCommand(args);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(ToolInputTest, CookieFilesThatCannotBeUsedAreRefusedWithTheirReason) {
    std::ofstream(file("two-lines.txt")) << "a=1\nb=2\n";
    std::ofstream(file("blank.txt")) << " \r\n";
    std::ofstream(file("huge.txt")) << std::string(1024 * 1024 + 1, 'a');
    struct Case {
        std::string cookieFile;
        std::string reason;
    };
    const Case cases[] = {
        {dir_.string(), "is a folder"},
        {file("missing.txt"), "cannot read"},
        {"/dev/zero", "larger than 1048576 bytes"},
        {file("huge.txt"), "larger than 1048576 bytes"},
        {file("two-lines.txt"), "on one line"},
        {file("blank.txt"), "on one line"},
    };
    for (const Case& c : cases) {
        const ToolRun run = tool({"add-shop", dir_.string(), "--cookie-file", c.cookieFile});
        EXPECT_EQ(run.exitCode, 1) << c.cookieFile;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "db" / gbkToPath("店铺.cfg")));
}

TEST_F(ToolInputTest, WrongCommandLinesGiveTheUsageAndExitTwo) {
    const std::vector<std::vector<std::string>> lines = {
        {"add-shop"},
        {"add-shop", dir_.string()},
        {"add-shop", dir_.string(), "--cookie-file"},
        {"add-shop", dir_.string(), "--cookie-file", "a", "--cookie-file", "b"},
        {"add-shop", dir_.string(), "--cookies", "PASS_ID=x"},
        {"shops", dir_.string(), "extra"},
        {"orders", dir_.string(), "--everything"},
        {"update", "--now"},
        {"qr", "abc", "-o", file("a.bmp"), "--width", "-"},
        {"no-such-command"},
    };
    for (const std::vector<std::string>& line : lines) {
        const ToolRun run = tool(line);
        EXPECT_EQ(run.exitCode, 2) << line[0] << " " << line.size();
        EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
    }
}

TEST(TerminalText, ControlCharactersAreShownEscaped) {
    struct Case {
        std::string text;
        bool keepLineBreaks;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1b]0;owned\x07shop", false, "\\x1b]0;owned\\x07shop"},
        {"a\x7f\x01z", false, "a\\x7f\\x01z"},
        {"\xc2\x9b"
         "31m\xc2\x85",
         false, "\\u009b31m\\u0085"},                             // C1: CSI and NEL
        {"\xc2\xa0\xe5\xba\x97", false, "\xc2\xa0\xe5\xba\x97"},  // no-break space, 店
        {"line\r\nnext\tcell\rover", true, "line\r\nnext\tcell\\x0dover"},
        {"line\nnext", false, "line\\x0anext"},
        {"\xff\xc2", false, "\\xff\\xc2"},  // not UTF-8
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tool::escapeControls(c.text, c.keepLineBreaks), c.shown) << c.shown;
    }
}

TEST(TerminalText, EveryFormatKeepsTheSameHostileRecordsControlsOffTheTerminal) {
    tool::OrderColumns record;
    record.fill("店");
    record[0] = "\x1b]0;owned\x07店";     // ESC, BEL (GBK: ASCII as is)
    record[6] = "\x1b[2J收件人\n第二行";  // a line break stays inside the quotes
    const std::string c1 =
        "\xc2\x9b"
        "31m\xc2\x85";  // CSI, NEL (UTF-8, as JSON texts are)
    const struct {
        const char* form;
        std::string written;
    } forms[] = {
        {"csv",
         [&] {
             std::ostringstream out;
             tool::writeCsvRow(record, out);
             return out.str() + tool::csvText(c1);
         }()},
        {"json",
         [&] {
             std::ostringstream out;
             tool::writeJsonRow(record, out);
             return out.str() + tool::jsonString(c1);
         }()},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        for (const std::string raw : {"\x1b", "\x07", "\xc2\x9b", "\xc2\x85"}) {
            EXPECT_EQ(f.written.find(raw), std::string::npos) << f.written;
        }
        EXPECT_NE(f.written.find(gbkToUtf8("收件人")), std::string::npos);
    }
}

TEST_F(ToolInputTest, ShopNamesFromTheServerReachTheTerminalEscaped) {
    const std::string registry = pathToGbk(dir_ / "db") + "/店铺.cfg";
    ASSERT_TRUE(writeProfileValue(registry, "\x1b]0;x\x07店", "店铺编号", "1\x1b[2J"));
    const ToolRun run = tool({"shops", dir_.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.rfind(gbkToUtf8("\\x1b]0;x\\x07店\t1\\x1b[2J\t"), 0), 0u) << run.out;
}

TEST_F(ToolInputTest, APictureSmallerThanTheSymbolIsRefused) {
    struct Case {
        std::vector<std::string> sizes;
        int exitCode;
    };
    // "abc" is version 1: 21 modules, 25 with the quiet zone.
    const Case cases[] = {
        {{"--width", "24", "--height", "100"}, 1},
        {{"--width", "100", "--height", "10"}, 1},
        {{"--width", "25", "--height", "25"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file("q.bmp"));
        std::vector<std::string> args{"qr", "abc", "-o", file("q.bmp")};
        args.insert(args.end(), c.sizes.begin(), c.sizes.end());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(std::filesystem::exists(file("q.bmp")), c.exitCode == 0);
        if (c.exitCode != 0) {
            EXPECT_NE(run.err.find("smaller than the symbol with its quiet zone (25 modules)"),
                      std::string::npos)
                << run.err;
        }
    }
}

}  // namespace
}  // namespace veltrane
