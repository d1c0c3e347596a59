// veltrane-tool config (the settings file from a UTF-8 terminal), the orders command's three
// forms read back by real csv and json parsers, --data-dir, and the default data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/settings.h"
#include "orders/order_record.h"
#include "orders/order_store_file.h"
#include "orders/time_left.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_run.h"

namespace veltrane {
namespace {

using testing::ToolRun;

// Narrow literals here are GBK; the terminal speaks UTF-8.
std::string u8text(const char* gbk) {
    return gbkToUtf8(gbk);
}

class DataCommandsTest : public MonitorFixture {
  protected:
    ToolRun tool(const std::vector<std::string>& args) { return testing::runToolCommand(args); }

    std::string folder() { return gbkToUtf8(paths().dataDirectory); }
    std::string settingsBytes() { return fileBytes(paths().settingsPath); }
    std::filesystem::path file(const std::string& name) {
        return gbkToPath(paths().dataDirectory) / name;
    }
};

TEST_F(DataCommandsTest, ConfigRoundTripsChineseAndEmojiThroughTheGbkFile) {
    const std::string feature = u8text("张三 \"引号\", 逗号 ") + "\xF0\x9F\x98\x80";  // + 😀
    const std::string feature2 = u8text("李四");
    const std::string key = u8text("综合配置/更新特征");
    ASSERT_EQ(tool({"config", folder(), key, feature}).exitCode, 0);
    ASSERT_EQ(
        tool({"config", folder(), u8text("服务地址/商家后台"), "http://127.0.0.1:1"}).exitCode, 0);

    // The program's own reading sees the GBK (GB18030) text.
    EXPECT_EQ(readProfileValue(paths().settingsPath, kSettingsSection, kFeatureKey),
              utf8ToGbk(feature));
    loadSettings(context());
    EXPECT_EQ(window().text(TextControl::kUpdateFeature), utf8ToGbk(feature));
    EXPECT_NE(settingsBytes().find("\r\n"), std::string::npos) << "CRLF like every profile file";

    EXPECT_EQ(tool({"config", folder(), key}).out, feature + "\n");
    ASSERT_EQ(tool({"config", folder(), key, feature2}).exitCode, 0);
    const ToolRun listed = tool({"config", folder()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find(key + "\t" + feature2 + "\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(u8text("服务地址/商家后台") + "\thttp://127.0.0.1:1\n"),
              std::string::npos)
        << "other keys stay";
    EXPECT_NE(listed.out.find(u8text("综合配置/更新间隔") + "\t5\n"), std::string::npos)
        << "defaults are listed";
}

TEST_F(DataCommandsTest, ConfigListsTheSettingsOfTheTableWithTheirDefaults) {
    const ToolRun listed = tool({"config", folder()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, u8text("综合配置/更新间隔\t5\n"
                                 "综合配置/同时更新店铺数\t6\n"
                                 "综合配置/更新特征\t\n"
                                 "综合配置/成团时限\t24\n"
                                 "综合配置/提醒时限\t2\n"
                                 "综合配置/更新提示\t假\n"
                                 "综合配置/新单通知\t真\n"
                                 "综合配置/历史保留天数\t180\n"
                                 "服务地址/商家后台\thttps://mms.pinduoduo.com\n"
                                 "服务地址/移动商城\thttps://mobile.yangkeduo.com\n"
                                 "服务地址/计数页面\t\n"
                                 "服务地址/联系作者\t\n"
                                 "服务地址/证书文件\t\n"));
}

TEST_F(DataCommandsTest, ConfigRefusesWhatTheProgramWouldRefuseAndChangesNothing) {
    ASSERT_EQ(tool({"config", folder(), u8text("综合配置/更新间隔"), "10"}).exitCode, 0);
    const std::string before = settingsBytes();
    struct Refusal {
        std::vector<std::string> args;
        std::string why;  // after "veltrane-tool: SECTION/KEY: "; empty: a usage error (exit 2)
    };
    const std::string tooShort = u8text("短时间内更新不能过于频繁,必须大于5分钟");
    const std::string interval = u8text("更新间隔必须是5到1440之间的整数(分钟)");
    const std::string notStorable = u8text("更新特征无法保存:不能含有换行,也不能超过10239字节");
    const std::string shops = u8text("同时更新店铺数必须是1到32之间的整数(个)");
    const std::string groupHours = u8text("成团时限必须是1到8760之间的整数(小时)");
    const std::string warnHours = u8text("提醒时限必须是0到8760之间的整数(小时)");
    const std::string days = u8text("历史保留天数必须是1到3650之间的整数(天)");
    const std::vector<Refusal> refusals = {
        {{u8text("综合配置/更新间隔"), "4"}, tooShort},
        {{u8text("综合配置/更新间隔"), "abc"}, interval},
        {{u8text("综合配置/更新间隔"), "2000000000"}, interval},
        {{u8text("综合配置/更新间隔"), "99999999999999999999"}, interval},
        {{u8text("综合配置/更新间隔"), "5abc"}, interval},
        {{u8text("综合配置/更新间隔"), " 7"}, interval},
        {{u8text("综合配置/更新间隔"), "10abc"}, interval},
        {{u8text("综合配置/更新间隔"), "-1"}, interval},
        {{u8text("综合配置/同时更新店铺数"), "-1"}, shops},
        {{u8text("综合配置/更新提示"), "yes"}, u8text("更新提示只能是\"真\"或\"假\"")},
        {{u8text("综合配置/同时更新店铺数"), "0"}, shops},
        {{u8text("综合配置/同时更新店铺数"), "33"}, shops},
        {{u8text("综合配置/更新特征"), "a\nb"}, notStorable},
        {{u8text("综合配置/更新特征"), "a\rb"}, notStorable},
        {{u8text("综合配置/更新特征"), "bad \xFF utf-8"}, "the value is not valid UTF-8"},
        {{u8text("综合配置/更新特征"), std::string(kProfileValueLimit + 1, 'a')}, notStorable},
        {{u8text("综合配置/成团时限"), "0"}, groupHours},
        {{u8text("综合配置/成团时限"), "1.5"}, groupHours},
        {{u8text("综合配置/提醒时限"), "8761"}, warnHours},
        {{u8text("综合配置/提醒时限"), "2h"}, warnHours},
        {{u8text("综合配置/新单通知"), "1"}, u8text("新单通知只能是\"真\"或\"假\"")},
        {{u8text("综合配置/历史保留天数"), "0"}, days},
        {{u8text("综合配置/历史保留天数"), "3651"}, days},
        {{u8text("综合配置/历史保留天数"), u8text("30天")}, days},
        {{u8text("服务地址/商家后台"), "mms.example.com"},
         u8text("商家后台必须是以 http:// 或 https:// 开头的网址")},
        {{u8text("服务地址/证书文件"), "/nonexistent/ca.pem"},
         u8text("证书文件必须是一个存在且可以读取的文件")},
        {{u8text("综合配置/别的"), "1"}, ""},
        {{u8text("综合配置/更新特征"), "a", "b"}, ""},
        {{"--all"}, ""},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args{"config", folder()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const ToolRun run = tool(args);
        if (r.why.empty()) {
            EXPECT_EQ(run.exitCode, 2) << r.args[0] << run.err;
            EXPECT_FALSE(run.err.empty());
        } else {
            EXPECT_EQ(run.exitCode, 1) << r.args[0] << " " << r.args.back();
            EXPECT_EQ(run.err, "veltrane-tool: " + r.args[0] + ": " + r.why + "; nothing stored\n");
        }
    }
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_EQ(tool({"config", folder(), u8text("综合配置/更新提示"), u8text("真")}).exitCode, 0);
    ASSERT_EQ(tool({"config", folder(), u8text("综合配置/同时更新店铺数"), "1"}).exitCode, 0);
    EXPECT_EQ(parallelShopCount(paths().settingsPath), 1);
    EXPECT_NE(tool({"config", folder()}).out.find(u8text("综合配置/历史保留天数") + "\t180\n"),
              std::string::npos)
        << "its default is listed";
    EXPECT_EQ(tool({"config", folder() + "/missing"}).exitCode, 1);
    for (const auto& [key, value] :
         {std::pair{"综合配置/成团时限", "36"}, std::pair{"综合配置/提醒时限", "0"},
          std::pair{"综合配置/新单通知", "假"}, std::pair{"综合配置/历史保留天数", "3650"}}) {
        EXPECT_EQ(tool({"config", folder(), u8text(key), u8text(value)}).exitCode, 0) << key;
        EXPECT_EQ(tool({"config", folder(), u8text(key)}).out, u8text(value) + "\n");
    }
}

// What `config` shows is what the program uses: a value written by hand that the program does
// not accept is shown with the value used in its place and marked; a value given to `config`
// is stored in the table's form.
TEST_F(DataCommandsTest, ConfigShowsTheValuesInUseAndMarksAStoredValueNotAccepted) {
    const std::string& path = paths().settingsPath;
    writeProfileValue(path, kSettingsSection, kParallelShopsKey, "0");
    writeProfileValue(path, "服务地址", "商家后台", "");
    writeProfileValue(path, kSettingsSection, kIntervalKey, "0010");
    const std::string shops = u8text("综合配置/同时更新店铺数");
    const std::string note =
        u8text("stored \"0\" is not accepted: 同时更新店铺数必须是1到32之间的整数(个)");

    const ToolRun listed = tool({"config", folder()});
    EXPECT_NE(listed.out.find(shops + "\t6  (" + note + ")\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(u8text("服务地址/商家后台\thttps://mms.pinduoduo.com\n")),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find(u8text("综合配置/更新间隔\t10\n")), std::string::npos) << listed.out;
    const ToolRun one = tool({"config", folder(), shops});
    EXPECT_EQ(one.out, "6\n");
    EXPECT_EQ(one.err, "veltrane-tool: " + shops + ": " + note + "\n");

    ASSERT_EQ(tool({"config", folder(), shops, "0007"}).exitCode, 0);
    EXPECT_EQ(readProfileValue(path, kSettingsSection, kParallelShopsKey), "7");
}

// A 设置.cfg that exists but cannot be read (a pipe, which must not hold a command up; a
// folder) is a failure that names the file. The folder has no shop: were the file taken for
// missing, the update would ask the built-in back office, which no test may reach.
TEST_F(DataCommandsTest, ASettingsFileThatCannotBeReadFailsEveryCommandWithoutWaiting) {
    const std::filesystem::path settings = gbkToPath(paths().settingsPath);
    for (const bool pipe : {true, false}) {
        std::filesystem::remove_all(settings);
        if (pipe) {
            ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(settings);
        }
        const ToolRun update = tool({"update", folder()});
        EXPECT_EQ(update.exitCode, 1) << pipe;
        EXPECT_NE(update.err.find(settings.string()), std::string::npos) << update.err;
        EXPECT_EQ(update.out, "") << pipe;
        const ToolRun config = tool({"config", folder()});
        EXPECT_EQ(config.exitCode, 1) << pipe;
        EXPECT_NE(config.err.find(settings.string()), std::string::npos) << config.err;
    }
}

TEST_F(DataCommandsTest, DataDirOptionNamesTheFolderForEverySubcommand) {
    const std::string key = u8text("综合配置/更新特征");
    ASSERT_EQ(tool({"config", "--data-dir", folder(), key, "x"}).exitCode, 0);
    EXPECT_EQ(tool({"config", key, "--data-dir=" + folder()}).out, "x\n");
    EXPECT_EQ(tool({"shops", "--data-dir", folder()}).exitCode, 0);
    EXPECT_EQ(tool({"--data-dir", folder(), "config", key}).out, "x\n");
    EXPECT_EQ(tool({"--data-dir=" + folder(), "config", key}).out, "x\n");
    EXPECT_EQ(tool({"--data-dir", folder()}).exitCode, 2);
    EXPECT_EQ(tool({"orders", "--format", "json", "--data-dir", folder()}).exitCode, 0);
    EXPECT_EQ(tool({"orders", folder(), "--data-dir", folder()}).exitCode, 2) << "both given";
    EXPECT_EQ(tool({"orders", "--data-dir"}).exitCode, 2);
    EXPECT_EQ(tool({"orders", folder(), "--format", "xml"}).exitCode, 2);
    EXPECT_EQ(tool({"--version"}).out, "veltrane-tool " VELTRANE_TEST_VERSION "\n");
}

OrderRecord order(std::string shop, std::string variant, std::string goods, std::string group,
                  std::string receiver) {
    OrderRecord r;
    r.shopName = utf8ToGbk(shop);
    r.orderSn = "240610-1";
    r.variant = utf8ToGbk(variant);
    r.goods = utf8ToGbk(goods);
    r.groupId = group;
    r.time = "1717999496";
    r.receiver = utf8ToGbk(receiver);
    return r;
}

std::string hexRow(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) {
            line += ' ';
        }
        if (field.empty()) {
            line += '-';
        }
        for (unsigned char c : field) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            line += hex;
        }
    }
    return line + "\n";
}

TEST_F(DataCommandsTest, OrderFormatsReadBackWithRealCsvAndJsonParsers) {
    const std::string emoji = "\xF0\x9F\x94\xA5";  // 🔥
    const std::vector<OrderRecord> records = {
        order(u8text("甲店"), u8text("白色, \"标准\"版"), "1[" + emoji + u8text("耳机]"), "111",
              u8text("朱芳→174****8329→江苏省→苏州市→吴中区→解放路\n2号")),
        order(u8text("乙店"), "=1+1", "tab\there\r\nCRLF", "222", "ctrl\x01\x1f end\\"),
        order(u8text("乙店"), "", "-5", "333", "@x"),
        order(u8text("丙店"), "+86", "\tgoods", "444", "\rx"),
    };
    writeStore(records);
    const std::string tsvOut = tool({"orders", folder()}).out;

    // What the parsers must give back: the fields as stored (UTF-8) and the link.
    std::vector<std::vector<std::string>> rows;
    for (const OrderRecord& r : records) {
        std::vector<std::string> row;
        for (int f = 1; f <= OrderRecord::kFieldCount; ++f) {
            row.push_back(gbkToUtf8(r.field(f)));
        }
        row.push_back("");                       // the share link, below
        row.push_back(gbkToUtf8(kExpiredText));  // orders of 2024: their groups ran out
        rows.push_back(row);
    }
    // The share links, from the tsv form (its column before the last, never changed there).
    std::istringstream tsv(tsvOut);
    std::string line;
    std::getline(tsv, line);  // header
    for (auto& row : rows) {
        ASSERT_TRUE(std::getline(tsv, line));
        const std::size_t lastTab = line.rfind('\t');
        ASSERT_NE(lastTab, std::string::npos);
        EXPECT_EQ(line.substr(lastTab + 1), row.back());
        const std::size_t linkTab = line.rfind('\t', lastTab - 1);
        std::string& link = row[row.size() - 2];
        link = line.substr(linkTab + 1, lastTab - linkTab - 1);
        EXPECT_NE(link.find("group_order_id=" + row[4]), std::string::npos) << link;
    }
    EXPECT_FALSE(std::getline(tsv, line)) << "one tsv line per order: " << line;

    const std::filesystem::path python = VELTRANE_PYTHON;
    if (python.empty()) {
        GTEST_SKIP() << "no python3";
    }
    // In csv a leading ' keeps a spreadsheet from taking these fields for formulas.
    std::vector<std::vector<std::string>> csvRows = rows;
    csvRows[1][2] = "'=1+1";
    csvRows[2][3] = "'-5";
    csvRows[2][6] = "'@x";
    csvRows[3][2] = "'+86";
    csvRows[3][3] = "'\tgoods";
    // Control characters other than line breaks and tabs reach no terminal raw: escaped as the
    // tsv form escapes them (a lone CR too).
    csvRows[1][6] = "ctrl\\x01\\x1f end\\";
    csvRows[3][6] = "\\x0dx";
    for (const std::string form : {"csv", "json"}) {
        std::string expected;
        for (const std::vector<std::string>& row : form == "csv" ? csvRows : rows) {
            expected += hexRow(row);
        }
        const ToolRun run = tool({"orders", folder(), "--format", form});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::ofstream(file("out." + form), std::ios::binary) << run.out;
        std::ofstream(file("expected." + form), std::ios::binary) << expected;
        const std::string command = "'" + python.string() + "' '" VELTRANE_FORMAT_CHECKER "' " +
                                    form + " '" + file("out." + form).string() + "' '" +
                                    file("expected." + form).string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << form << ":\n" << run.out;
    }
}

// What a tool run started with its standard output into a pipe writes there. The pipe is made
// as small as the system allows, so that a few rows fill it.
class PipedTool {
  public:
    explicit PipedTool(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        capacity_ = ::fcntl(fds[1], F_GETPIPE_SZ);
        std::vector<char*> argv;
        std::vector<std::string> words{"veltrane-tool"};
        words.insert(words.end(), args.begin(), args.end());
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (::posix_spawn(&pid_, VELTRANE_TOOL_PROGRAM, &actions, nullptr, argv.data(), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        read_ = fds[0];
    }
    ~PipedTool() {
        readAll();
        ::close(read_);
    }

    bool started() const { return pid_ > 0; }
    int capacity() const { return capacity_; }

    // Waits until the tool has written something, without reading it.
    bool waitForOutput() const {
        pollfd readable{read_, POLLIN, 0};
        return ::poll(&readable, 1, 60000) == 1;
    }

    // Reads everything up to the end and gives the tool's exit code.
    int readAll() {
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) != 0;) {
            if (n > 0) {
                output_.append(buffer, static_cast<std::size_t>(n));
            } else if (errno != EINTR) {
                break;
            }
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitCode_;
    }
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int read_ = -1;
    int capacity_ = 0;
    int exitCode_ = -1;
    std::string output_;
};

TEST_F(DataCommandsTest, OrdersIntoAReaderThatDoesNotReadLeaveTheStoreToOthers) {
    const std::vector<OrderRecord> records(
        400, order(u8text("甲店"), u8text("白色"), u8text("1[耳机]"), "111",
                   u8text("朱芳→174****8329→江苏省→苏州市→吴中区→解放路2号")));
    writeStore(records);
    PipedTool orders({"orders", folder()});
    ASSERT_TRUE(orders.started());
    ASSERT_TRUE(orders.waitForOutput());

    // While the rows wait in the pipe, another span takes the store: an update's.
    auto opened = std::async(std::launch::async, [this] {
        OrderStoreFile store;
        return store.open(paths().orderStorePath);
    });
    const bool tookItWhileBlocked =
        opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_EQ(orders.readAll(), 0);
    EXPECT_TRUE(tookItWhileBlocked) << "the store stayed locked while the rows waited";
    EXPECT_TRUE(opened.get());
    // Every row came out, and there were more than the pipe holds.
    EXPECT_EQ(std::count(orders.output().begin(), orders.output().end(), '\n'), 401);
    EXPECT_GT(orders.output().size(), static_cast<std::size_t>(orders.capacity()) + 8192);
}

TEST(ToolDefaultFolderTest, APortableCopyKeepsItsDataBesideIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("veltrane-tool-copy-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VELTRANE_TOOL_PROGRAM, folder / "veltrane-tool");
    const std::string command = "cd / && '" + (folder / "veltrane-tool").string() + "' config '" +
                                u8text("综合配置/更新特征") + "' beside >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readProfileValue(pathToGbk(folder / "db" / gbkToPath("设置.cfg")), kSettingsSection,
                               kFeatureKey),
              "beside");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace veltrane
