// veltrane-tool robot and push against the simulated robots, as a user runs them: a pasted
// address, the platform's own answer, exit codes, and no key or secret in anything printed or
// written in the clear.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "config/login_seal.h"
#include "push/delivery_queue.h"
#include "push/push_enqueue.h"
#include "push/robot_store.h"
#include "push/send_lock.h"
#include "robot_fixture.h"
#include "text/charset.h"
#include "tool_process.h"
#include "tool_run.h"

namespace veltrane {
namespace {

using testing::ToolRun;

// Runs veltrane-tool against the data folder that RobotFixture prepares and keeps everything it
// printed. This lets each test finally check that no credential or secret of the simulated robots
// reached the terminal.
class RobotCommandTest : public testing::RobotFixture {
  protected:
    // The tool signs with the machine's clock: so do the simulated robots here.
    void startToolRobots(std::vector<sim::SimRobotSpec> robots = {}) {
        startRobots(std::move(robots));
        // An empty function undoes the fake clock that startSim installed. Signatures made by the
        // separate tool process with real time are then accepted.
        sim.setRobotClock({});
    }

    ToolRun tool(std::vector<std::string> args) {
        // The data folder goes right after args[0], the program name, so every command runs on
        // this fixture's folder. args must not be empty.
        args.insert(args.begin() + 1, {"--data-dir", folder.folder().string()});
        ToolRun run = testing::runToolCommand(args);
        // Output and errors of every run are appended here. The leak checks at the end of a test
        // therefore also cover commands whose result was not kept.
        printed += run.out + run.err;
        return run;
    }

    // Everything the simulator's robots hold secret.
    std::vector<std::string> secrets() const {
        // Each robot's credential is always added, but its secret only when it has one. An empty
        // string would be found at position 0 of any text.
        std::vector<std::string> all;
        for (const sim::SimRobotSpec& robot : sim.robots()) {
            all.push_back(robot.credential);
            if (!robot.secret.empty()) {
                all.push_back(robot.secret);
            }
        }
        return all;
    }

    // veltrane-tool as its own process, `input` on its standard input.
    ToolRun toolWithInput(std::vector<std::string> args, const std::string& input) {
        args.insert(args.begin() + 1, {"--data-dir", folder.folder().string()});
        // Unlike tool(), this starts a real child process so that input reaches its standard
        // input. The data folder is also its working folder.
        testing::ToolProcess process(VELTRANE_TOOL_PROGRAM, args, folder.folder(), input);
        process.wait();
        // The exit code and streams are read after wait, so all three are final.
        ToolRun run{process.exitCode(), process.out(), process.err()};
        printed += run.out + run.err;
        return run;
    }

    // Returns the secret of the named simulated robot. An unknown name fails the test but still
    // returns an empty string, so the caller carries on.
    std::string secretOf(const std::string& robot) const {
        for (const sim::SimRobotSpec& spec : sim.robots()) {
            if (spec.name == robot) {
                return spec.secret;
            }
        }
        ADD_FAILURE() << "no robot " << robot;
        return {};
    }

    // Accumulates over every run in one test. gtest builds a new fixture for each test, so it
    // starts empty each time.
    std::string printed;
};

// Adds a Feishu robot from an address with leading spaces and a trailing newline, as if pasted.
// The tool must trim it, mask the hook token and report the robot as signed. test sends one
// message and prints the platform's raw answer, then "delivered". list shows the masked address,
// the masked secret and the last result. After one removal, a second remove and a test both exit
// 1.
TEST_F(RobotCommandTest, APastedAddressIsAddedTestedListedAndRemoved) {
    // The third value is the credential that ends the hook address and the fourth is the signing
    // secret. The output masks both to their first and last four characters.
    startToolRobots({{"team", sim::SimRobotKind::Feishu, "6e2b9d41-3c7a-4f85-a0d6-9b1e4c7f2a53",
                      "qZ1iN1wO5pS5wA8wI6qG5o", "", false}});
    // startRobots added it already; the user's own copy, pasted with its line break.
    const std::string pasted = "  " + sim.robotAddress("team") + "\n";
    // The name goes through gbkToUtf8, as do the Chinese expected texts in this file, so it is
    // compared in the UTF-8 the tool takes and prints.
    const ToolRun added = tool({"robot", "add", gbkToUtf8("飞书群"), pasted, "--kind", "feishu",
                                "--secret", "qZ1iN1wO5pS5wA8wI6qG5o"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, gbkToUtf8("added 飞书群 (feishu, ") + sim.baseAddress() +
                             "/open-apis/bot/v2/hook/6e2b****2a53, signed)\n");

    const ToolRun tested = tool({"robot", "test", gbkToUtf8("飞书群")});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_EQ(tested.out,
              "HTTP 200 "
              R"({"StatusCode":0,"StatusMessage":"success","code":0,"data":{},"msg":"success"})"
              "\ndelivered\n");
    // The simulator recorded exactly one message, the test message, and its text holds the fixed
    // test wording.
    ASSERT_EQ(sim.robotMessages().size(), 1u);
    EXPECT_NE(sim.robotMessages()[0].text.find(gbkToUtf8("待成团测试消息")), std::string::npos);

    const ToolRun listed = tool({"robot", "list"});
    EXPECT_EQ(listed.exitCode, 0);
    // list columns are tab-separated: name, kind, masked address, masked secret, then the result
    // of the last check.
    EXPECT_NE(listed.out.find(gbkToUtf8("飞书群") + "\tfeishu\t" + sim.baseAddress() +
                              "/open-apis/bot/v2/hook/6e2b****2a53\tqZ7m****tY6w\t" +
                              gbkToUtf8("成功 (")),
              std::string::npos)
        << listed.out;

    // The first removal succeeds. After it the name is unknown, so removing or testing it again
    // exits 1, and list no longer shows it.
    EXPECT_EQ(tool({"robot", "remove", gbkToUtf8("飞书群")}).exitCode, 0);
    EXPECT_EQ(tool({"robot", "remove", gbkToUtf8("飞书群")}).exitCode, 1);
    EXPECT_EQ(tool({"robot", "test", gbkToUtf8("飞书群")}).exitCode, 1);
    EXPECT_EQ(tool({"robot", "list"}).out.find(gbkToUtf8("飞书群")), std::string::npos);
}

// The simulator answers a WeCom key it does not know with HTTP 200 and errcode 93000. test then
// exits 1 and prints both the raw answer and the classified refusal, with the key nowhere in the
// output. list records the failure, with the address masked and "-" for no secret.
TEST_F(RobotCommandTest, ATestShowsThePlatformsRefusalAndFailsWithoutLeakingTheKey) {
    startToolRobots();
    const std::string wrongKey = "0a1b2c3d-aaaa-bbbb-cccc-0123456789ab";
    ASSERT_EQ(tool({"robot", "add", "typo",
                    sim.baseAddress() + "/cgi-bin/webhook/send?key=" + wrongKey, "--kind=wecom"})
                  .exitCode,
              0);
    const ToolRun tested = tool({"robot", "test", "typo"});
    EXPECT_EQ(tested.exitCode, 1);
    EXPECT_NE(tested.out.find(R"(HTTP 200 {"errcode":93000,"errmsg":"invalid webhook url)"),
              std::string::npos)
        << tested.out;
    EXPECT_NE(tested.out.find(
                  gbkToUtf8("refused: 地址无效: 请检查机器人地址 (93000 invalid webhook url)\n")),
              std::string::npos)
        << tested.out;
    // printed covers both add and test, so neither echoes the whole key, even though the
    // platform's raw answer is printed.
    EXPECT_EQ(printed.find(wrongKey), std::string::npos);
    const ToolRun listed = tool({"robot", "list"});
    EXPECT_NE(
        listed.out.find(
            "typo\twecom\t" + sim.baseAddress() + "/cgi-bin/webhook/send?key=0a1b****89ab\t-\t" +
            gbkToUtf8("失败: 地址无效: 请检查机器人地址 (93000 invalid webhook url) (")),
        std::string::npos)
        << listed.out;
}

// "-" as the secret makes add read one line from standard input. Only the first line counts, and
// its line end (\n or \r\n) is dropped. Empty input, or an empty first line, is refused with exit
// 1 even when a secret follows on the next line.
TEST_F(RobotCommandTest, ASecretFromStandardInputIsStoredMaskedAndNeverPrinted) {
    startToolRobots();
    const std::string secret = "SEC25fb4b68ef39fefdaf994107dde4c8517b59e525bea434e19bc7f2d815ab3a";
    const struct {
        const char* what;
        std::string input;
        int exitCode;
    } cases[] = {
        {"a line", secret + "\n", 0}, {"a line from Windows", secret + "\r\n", 0},
        {"no line end", secret, 0},   {"only the first line", secret + "\nsomething else\n", 0},
        {"nothing", "", 1},           {"an empty line", "\n" + secret + "\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is ignored: in the first row there is nothing to remove yet, and later rows
        // clear what the previous row added.
        tool({"robot", "remove", "signed"});
        const ToolRun added = toolWithInput({"robot", "add", "signed", sim.robotAddress("dingtalk"),
                                             "--kind", "dingtalk", "--secret", "-"},
                                            c.input);
        ASSERT_EQ(added.exitCode, c.exitCode) << added.err;
        if (c.exitCode != 0) {
            // The same input given as an address to another add is refused the same way.
            EXPECT_EQ(added.err, "veltrane-tool: no secret on standard input\n");
            EXPECT_EQ(toolWithInput({"robot", "add", "typed", "-"}, c.input).err,
                      "veltrane-tool: no address on standard input\n");
            // Exit 1 shows that the refused add stored nothing under the name.
            EXPECT_EQ(tool({"robot", "test", "signed"}).exitCode, 1);  // not added
            continue;
        }
        EXPECT_EQ(added.out, "added signed (dingtalk, " + sim.baseAddress() +
                                 "/robot/send?access_token=a7c3****e3f5, signed)\n");
        // The platform checks the signature made with the stored secret.
        const ToolRun tested = tool({"robot", "test", "signed"});
        // Exit 0 means the simulated platform accepted the signature. That holds only if the
        // stored secret is exactly the first input line without its line end.
        EXPECT_EQ(tested.exitCode, 0) << tested.out;
        const ToolRun listed = tool({"robot", "list"});
        EXPECT_NE(listed.out.find("\tSECb****91a2\t"), std::string::npos) << listed.out;
    }
    // After all rows, neither the secret nor the text of a later input line appears in any output.
    EXPECT_EQ(printed.find(secret), std::string::npos);
    EXPECT_EQ(printed.find("something else"), std::string::npos);
}

// Exit code 2 marks a command line that cannot be parsed: a missing address, an unknown kind or
// subcommand, an extra argument, nothing to change, or the address read twice. Exit 1 marks a
// well-formed command that fails on the data. Every row must also write something to standard
// error.
TEST_F(RobotCommandTest, CommandLinesThatCannotWorkAreRefused) {
    startToolRobots();
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"robot", "add", "x"}, 2},
        {{"robot", "add", "x", "k", "--kind", "slack"}, 2},
        {{"robot", "list", "extra"}, 2},
        {{"robot", "fly"}, 2},
        {{"robot", "add", "x", "http://127.0.0.1:1/robot/send?access_token=t"}, 1},  // no kind
        {{"robot", "add", "wecom", "0a1b2c3d", "--kind", "wecom"}, 1},               // name taken
        {{"robot", "add", "x", "not-a-url"}, 1},  // a bare key only with --kind wecom
        {{"robot", "change", "wecom"}, 2},        // nothing to change
        {{"robot", "change", "nobody", "--kind", "wecom"}, 1},
        {{"robot", "add", "x", "-", "--address", "-"}, 2},
        {{"robot", "test", "nobody"}, 1},
        {{"push", "--bogus"}, 2},
    };
    for (const auto& c : cases) {
        const ToolRun run = tool(c.args);
        // c.args[1] names the subcommand in the failure note. For the push row it is the bad
        // option itself.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << " " << run.err;
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(RobotCommandTest, PushSendsWhatWaitsAndNoSecretIsPrintedOrWrittenInTheClear) {
    startToolRobots();
    // newOrders(3, 4) makes 12 orders, numbered 0 to 11, which receivedCounts checks below by
    // goods name.
    ASSERT_TRUE(enqueuePush(paths, newOrders(3, 4), ledger, clock.unixMs()).ok());
    // The signed robots' clocks two hours ahead: they refuse every signature, as a platform
    // refuses a wrong secret.
    sim.setRobotClock([] {
        // Real time plus 7,200,000 ms puts the robots' clock two hours ahead.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               2 * 3600 * 1000;
    });
    const ToolRun failed = tool({"push"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.out.find("wecom\twecom\tsent=1\twaiting=0\t" + gbkToUtf8("成功")),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("feishu\tfeishu\tsent=0\twaiting=1\t" + gbkToUtf8("失败: 签名不对")),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.err.find(gbkToUtf8("failed: feishu (签名不对: 请检查密钥和本机时间 (19021 ")),
              std::string::npos)
        << failed.err;

    sim.setRobotClock({});
    // Restoring the clock is not enough. A robot that failed is skipped by push until robot test
    // succeeds on it. push therefore still exits 1, and the Feishu endpoint has seen only the
    // first, refused request.
    EXPECT_EQ(tool({"push"}).exitCode, 1) << "a failed robot is sent nothing until a check";
    EXPECT_EQ(requestsAt(sim::SimEndpoint::FeishuRobot), 1);
    EXPECT_EQ(tool({"robot", "test", "feishu"}).exitCode, 0);
    EXPECT_EQ(tool({"robot", "test", "dingtalk"}).exitCode, 0);
    // After both tests pass, push sends one message each to dingtalk and feishu. wecom is not
    // listed because nothing waits for it.
    const ToolRun sent = tool({"push"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.out, "dingtalk\tdingtalk\tsent=1\twaiting=0\t" + gbkToUtf8("成功") +
                            "\nfeishu\tfeishu\tsent=1\twaiting=0\t" + gbkToUtf8("成功") + "\n");
    // Each of the 12 goods names appears exactly once in what Feishu took. The refused attempt was
    // not counted as delivery, and no order went out twice.
    EXPECT_EQ(receivedCounts("feishu", 12), std::vector<int>(12, 1));
    EXPECT_EQ(tool({"push"}).exitCode, 0) << "nothing waits";

    // These runs only add their output to printed before the leak check.
    tool({"robot", "list"});
    tool({"robot", "test", "dingtalk"});
    // The robots file and the queue are read as raw bytes, and every credential and secret must be
    // absent from them as well as from the output.
    const std::string files = testing::fileBytes(paths.robots) + testing::fileBytes(paths.queue);
    for (const std::string& secret : secrets()) {
        EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
        EXPECT_EQ(files.find(secret), std::string::npos) << secret;
    }
}

// A SendLock held on the queue stands for another sending program. push then leaves the messages
// queued and still exits 0. Next, a cut-off JSON line is appended to the queue. push exits 1 once,
// sets the line aside in db/ and delivers the good message, and the following push succeeds.
TEST_F(RobotCommandTest, PushBesideAnotherSenderSucceedsAndAnUnreadableQueueLineFailsOnce) {
    startToolRobots();
    ASSERT_TRUE(enqueuePush(paths, newOrders(1, 1), ledger, clock.unixMs()).ok());
    {
        // The lock lives only in this block, so it is released before the damaged-queue part.
        const SendLock sending(gbkToPath(paths.queue));
        const ToolRun beside = tool({"push"});
        EXPECT_EQ(beside.exitCode, 0) << beside.err;
        // One order makes one message for each of the three robots, hence 3.
        EXPECT_NE(beside.err.find("queued: 3 messages wait; another program is sending"),
                  std::string::npos)
            << beside.err;
    }
    testing::putFile(paths.queue, testing::fileBytes(paths.queue) + R"({"id":"cut","robot":"w)");
    const ToolRun damaged = tool({"push"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("1 line of the delivery queue cannot be read: set aside in db/"),
              std::string::npos)
        << damaged.err;
    // The one good order reached wecom exactly once despite the unreadable line.
    EXPECT_EQ(receivedCounts("wecom", 1), std::vector<int>(1, 1));
    EXPECT_EQ(tool({"push"}).exitCode, 0) << "set aside once";
}

TEST_F(RobotCommandTest, AnAddressFromStandardInputIsAddedAndNeverPrinted) {
    startToolRobots();
    const std::string secret = secretOf("dingtalk");
    // Both values come from standard input, one line each: the address first, then the secret.
    const ToolRun added =
        toolWithInput({"robot", "add", "typed", "-", "--kind", "dingtalk", "--secret", "-"},
                      sim.robotAddress("dingtalk") + "\n" + secret + "\n");
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added typed (dingtalk, " + sim.baseAddress() +
                             "/robot/send?access_token=a7c3****e3f5, signed)\n");
    // Passing shows that the second line became the secret rather than part of the address.
    EXPECT_EQ(tool({"robot", "test", "typed"}).exitCode, 0) << "signed with the secret's line";
    for (const std::string& hidden : secrets()) {
        EXPECT_EQ(printed.find(hidden), std::string::npos) << hidden;
    }
}

// A DingTalk robot without a secret is still added (exit 0), but the tool warns. The warning
// quotes 310000, the code the answer table maps to DingTalk's signature, keyword and timestamp
// refusals.
TEST_F(RobotCommandTest, ADingTalkRobotAddedWithoutASecretIsAddedWithAWarning) {
    startToolRobots();
    const ToolRun added =
        tool({"robot", "add", "unsigned", sim.robotAddress("dingtalk"), "--kind", "dingtalk"});
    EXPECT_EQ(added.exitCode, 0);
    EXPECT_NE(added.err.find("veltrane-tool: warning: "), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("310000"), std::string::npos) << added.err;
}

// The tester's case: a DingTalk robot with a wrong secret refuses what an update queued;
// the secret is changed, not the robot removed, and every order arrives once.
TEST_F(RobotCommandTest, AWrongSecretIsChangedAndEveryWaitingOrderArrivesOnce) {
    startToolRobots();
    const std::string right = secretOf("dingtalk");
    // A secret of the right shape but not the robot's own, so DingTalk refuses the signature.
    ASSERT_EQ(toolWithInput({"robot", "change", "dingtalk", "--secret", "-"},
                            "SEC0000000000000000000000000000000000000000000000000000000000000000\n")
                  .exitCode,
              0);
    // newOrders(4, 16) makes 64 orders, numbered 0 to 63.
    ASSERT_TRUE(enqueuePush(paths, newOrders(4, 16), ledger, clock.unixMs()).ok());
    const ToolRun refused = tool({"push"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(
                  gbkToUtf8("failed: dingtalk (签名不对: 请检查密钥 (310000 sign not match))")),
              std::string::npos)
        << refused.err;
    // Counts what stayed queued after the refused push, which must be more than nothing.
    const std::size_t waiting = DeliveryQueue(paths.queue).load()->messages.size();
    ASSERT_GT(waiting, 0u);

    const ToolRun changed =
        toolWithInput({"robot", "change", "dingtalk", "--secret", "-"}, right + "\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, "changed dingtalk (dingtalk, " + sim.baseAddress() +
                               "/robot/send?access_token=a7c3****e3f5, signed)\n");
    // Changing the secret keeps every waiting message, unlike remove below.
    EXPECT_EQ(DeliveryQueue(paths.queue).load()->messages.size(), waiting);
    const ToolRun sent = tool({"push"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(receivedCounts("dingtalk", 64), std::vector<int>(64, 1));
    // Whichever push delivered it, wecom receives each of the 64 orders exactly once.
    EXPECT_EQ(receivedCounts("wecom", 64), std::vector<int>(64, 1));

    EXPECT_EQ(DeliveryQueue(paths.queue).load()->messages.size(), 0u);
    // Two messages for feishu are queued directly through DeliveryQueue, so remove has waiting
    // messages of its own to drop.
    DeliveryQueue(paths.queue).edit([](QueueContent& content) {
        content.messages.push_back(QueuedMessage{"x1", "feishu", RobotKind::kFeishu, "{}", {}});
        content.messages.push_back(QueuedMessage{"x2", "feishu", RobotKind::kFeishu, "{}", {}});
        return true;
    });
    const ToolRun removed = tool({"robot", "remove", "feishu"});
    EXPECT_EQ(removed.exitCode, 0);
    // remove reports how many waiting messages it dropped along with the robot.
    EXPECT_EQ(removed.out, "removed feishu and 2 waiting messages for it\n");
    for (const std::string& hidden : secrets()) {
        EXPECT_EQ(printed.find(hidden), std::string::npos) << hidden;
    }
}

// The robots file is rewritten as a UTF-8 conversion of its own bytes, which makes it unreadable
// to the tool. Every command, whether it reads or writes, must then exit 1 with a message. It must
// also leave both files byte for byte as they were and send nothing.
TEST_F(RobotCommandTest, EveryCommandFailsOnARobotFileThatCannotBeReadAndNothingIsLost) {
    startToolRobots();
    ASSERT_TRUE(enqueuePush(paths, newOrders(1, 2), ledger, clock.unixMs()).ok());
    const std::string queued = testing::fileBytes(paths.queue);
    const std::string saved = gbkToUtf8(testing::fileBytes(paths.robots));  // a UTF-8 re-save
    testing::putFile(paths.robots, saved);
    const std::vector<std::vector<std::string>> commands = {
        {"robot", "list"},
        {"robot", "test", "wecom"},
        {"robot", "remove", "wecom"},
        {"robot", "change", "wecom", "--kind", "wecom"},
        {"robot", "add", "new", sim.robotAddress("wecom"), "--kind", "wecom"},
        {"push"},
    };
    for (const auto& command : commands) {
        const ToolRun run = tool(command);
        EXPECT_EQ(run.exitCode, 1) << command[1];
        EXPECT_NE(run.err.find("veltrane-tool: "), std::string::npos) << command[1];
    }
    // The error points at the line of the robots file that could not be read.
    EXPECT_NE(tool({"robot", "list"}).err.find(gbkToUtf8("第 2 行")), std::string::npos);
    // The failed add, change and remove did not rewrite the file, and push left the queue
    // untouched.
    EXPECT_EQ(testing::fileBytes(paths.robots), saved);
    EXPECT_EQ(testing::fileBytes(paths.queue), queued);
    EXPECT_EQ(sim.robotMessages().size(), 0u);
}

// A robot is stored directly through RobotStore with escape sequences in its address. list must
// print no ESC byte, must show that address only as ****, and must report it as unusable.
TEST_F(RobotCommandTest, AListNeverPutsAControlCharacterOfTheFileOnTheTerminal) {
    startToolRobots();
    // The store is opened with the key derived from the settings file in the same data folder.
    const RobotStore store(paths.robots, loginCacheKey(paths.settings));
    ASSERT_EQ(store.add(RobotSettings{"esc", RobotKind::kWeCom,
                                      "http://127.0.0.1:1/\x1b]0;title\x07?key=k\x1b[2J", ""}),
              RobotAddResult::kAdded);
    const ToolRun listed = tool({"robot", "list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos) << listed.out;
    // The secret column is "-" because the robot was stored without a secret.
    EXPECT_NE(listed.out.find("esc\twecom\t****\t-\t" + gbkToUtf8("地址不可用：")),
              std::string::npos)
        << listed.out;
}

}  // namespace
}  // namespace veltrane
