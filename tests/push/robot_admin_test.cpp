// Robots changed in place and robot files that cannot be trusted: a change keeps what waits
// for the robot, a removal says what went with it, a damaged file is an error that nothing
// writes over and that costs no message, and an address read back is checked as at add.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/login_seal.h"
#include "fake_push_clock.h"
#include "profile_test_folder.h"
#include "push/delivery_queue.h"
#include "push/push_delivery.h"
#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "push/robot_store.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::fileBytes;
using testing::putFile;
using testing::TestFolder;

constexpr const char* kDingTalk =
    "https://oapi.dingtalk.com/robot/send?access_token=a7307fb01c1ed0681ae4aed7df77164f";
constexpr const char* kWeCom =
    "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14";
// Both secrets start with SEC, the form a DingTalk signing secret must have. They differ, so a
// change of secret shows in the stored robot.
constexpr const char* kOldSecret = "SEC0000000000000000000000000000000000000000";
constexpr const char* kNewSecret = "SEC1111111111111111111111111111111111111111";

class RobotAdminTest : public ::testing::Test {
  protected:
    RobotAdminTest() {
        std::filesystem::create_directories(folder.folder() / "db");
        paths = pushPathsIn(pathToGbk(folder.folder()));
    }

    // A new RobotStore is built on each call, with the key loginCacheKey reads from the settings
    // file, so every check reads the robot file as it is on disk.
    RobotStore store() const { return RobotStore(paths.robots, loginCacheKey(paths.settings)); }

    // Appends to what is already queued and fails the test if the queue cannot be written.
    void queue(std::vector<QueuedMessage> messages) {
        ASSERT_TRUE(DeliveryQueue(paths.queue).edit([&](QueueContent& content) {
            content.messages.insert(content.messages.end(), messages.begin(), messages.end());
            return true;
        }));
    }
    // The body is the same whatever kind is passed. The reason id comes from the message id, for
    // example 240610-1 for message 1.
    static QueuedMessage message(const std::string& id, const std::string& robot, RobotKind kind) {
        return QueuedMessage{id,
                             robot,
                             kind,
                             R"({"msgtype":"text","text":{"content":"x"}})",
                             {{"240610-" + id, PushReason::kNewOrder}}};
    }
    // Renders the queue as id:robot in file order, showing which robot each message waits for.
    std::vector<std::string> queuedFor() const {
        std::vector<std::string> robots;
        const std::optional<QueueContent> content = DeliveryQueue(paths.queue).load();
        for (const QueuedMessage& queued : content->messages) {
            robots.push_back(queued.id + ":" + queued.robot);
        }
        return robots;
    }
    // ADD_FAILURE is used because an ASSERT cannot sit in a function that returns a value. A
    // missing robot then yields a default StoredRobot.
    StoredRobot stored(std::string_view name) const {
        const std::optional<std::vector<StoredRobot>> robots = store().load();
        for (const StoredRobot& robot : *robots) {
            if (robot.settings.name == name) {
                return robot;
            }
        }
        ADD_FAILURE() << "no robot " << name;
        return {};
    }
    // Each run gets a new FakePushClock and an empty MemoryDeliveryLedger, so no earlier run is
    // remembered.
    PushRunReport deliver() {
        testing::FakePushClock clock;
        MemoryDeliveryLedger ledger;
        return deliverQueued(paths, clock, ledger, {});
    }

    TestFolder folder;
    PushPaths paths;
};

TEST_F(RobotAdminTest, AChangeKeepsWhatWaitsAndTheRobotIsTriedAgainWithTheNewSettings) {
    ASSERT_TRUE(addRobot(paths, "钉钉群", kDingTalk, std::nullopt, kOldSecret).robot);
    // A failed result is recorded first, so the test can see that a change clears it.
    ASSERT_TRUE(
        store().recordResult("钉钉群", {RobotState::kFailed, "310000 sign not match", "t"}));
    queue({message("1", "钉钉群", RobotKind::kDingTalk), message("2", "Other", RobotKind::kWeCom)});
    // This snapshot shows that a change of secret does not rewrite the queue.
    const std::string queueBefore = fileBytes(paths.queue);

    RobotEdit secret;
    secret.secret = kNewSecret;
    const RobotChange changed = changeRobot(paths, "钉钉群", secret);
    ASSERT_TRUE(changed.robot) << changed.problem;
    EXPECT_EQ(stored("钉钉群").settings.secret, kNewSecret);
    EXPECT_EQ(stored("钉钉群").settings.address, kDingTalk);
    // RobotResult{} is the default state, so the change forgot the earlier failure.
    EXPECT_EQ(stored("钉钉群").last, RobotResult{});
    EXPECT_EQ(fileBytes(paths.queue), queueBefore);

    // A new name takes the robot's messages along.
    RobotEdit rename;
    rename.name = "值班群";
    ASSERT_TRUE(changeRobot(paths, "钉钉群", rename).robot);
    // Message 1 now waits for the new name; message 2 for Other is untouched.
    EXPECT_EQ(queuedFor(), (std::vector<std::string>{"1:值班群", "2:Other"}));
    EXPECT_EQ(stored("值班群").settings.secret, kNewSecret);

    // Refused changes leave the robot and the queue as they were.
    const std::string renamedQueue = fileBytes(paths.queue);
    RobotEdit badSecret, taken, unknown;
    badSecret.secret = "abc";
    taken.name = "钉钉群2";
    // The second robot is added before the snapshot, so its name is already taken for the refused
    // rename below.
    ASSERT_TRUE(addRobot(paths, "钉钉群2", kDingTalk, std::nullopt, kOldSecret).robot);
    const std::string withSecond = fileBytes(paths.robots);
    // A secret without the SEC prefix is refused with exactly this problem text.
    EXPECT_EQ(changeRobot(paths, "值班群", badSecret).problem, "钉钉机器人的签名密钥以 SEC 开头");
    EXPECT_EQ(changeRobot(paths, "值班群", taken).result, RobotChangeResult::kNameTaken);
    EXPECT_EQ(changeRobot(paths, "nobody", unknown).result, RobotChangeResult::kUnknown);
    EXPECT_EQ(fileBytes(paths.robots), withSecond);
    EXPECT_EQ(fileBytes(paths.queue), renamedQueue);

    // Another kind: what waits in the old kind's format cannot go; the rest stays.
    RobotEdit wecom;
    wecom.pasted = kWeCom;
    // Pasting a WeCom address switches the kind and clears the secret. The one message queued for
    // the robot under its DingTalk kind is dropped and counted.
    const RobotChange rekinded = changeRobot(paths, "值班群", wecom);
    ASSERT_TRUE(rekinded.robot) << rekinded.problem;
    EXPECT_EQ(rekinded.robot->kind, RobotKind::kWeCom);
    EXPECT_EQ(rekinded.robot->secret, "") << "WeCom signs nothing";
    EXPECT_EQ(rekinded.droppedMessages, 1);
    EXPECT_EQ(queuedFor(), std::vector<std::string>{"2:Other"});
}

TEST_F(RobotAdminTest, ADingTalkRobotWithoutASecretIsAddedWithAWarning) {
    // An unsigned DingTalk robot is still added, but its warning must name code 310000. A signed
    // DingTalk robot and a WeCom robot get no warning, and removing a secret through changeRobot
    // warns as well.
    const RobotAddition unsigned_ = addRobot(paths, "a", kDingTalk, std::nullopt, "");
    ASSERT_TRUE(unsigned_.robot);
    EXPECT_NE(unsigned_.warning.find("310000"), std::string::npos);
    EXPECT_EQ(addRobot(paths, "b", kDingTalk, std::nullopt, kOldSecret).warning, "");
    EXPECT_EQ(addRobot(paths, "c", kWeCom, std::nullopt, "").warning, "");
    RobotEdit dropSecret;
    dropSecret.secret = "";
    EXPECT_FALSE(changeRobot(paths, "b", dropSecret).warning.empty());
}

TEST_F(RobotAdminTest, RemovingARobotSaysHowManyMessagesWentWithIt) {
    ASSERT_TRUE(addRobot(paths, "Team", kWeCom, std::nullopt, "").robot);
    // Two messages name Team in different cases, one names Other and one names Gone, for which no
    // robot exists.
    queue({message("1", "team", RobotKind::kWeCom), message("2", "Team", RobotKind::kWeCom),
           message("3", "Other", RobotKind::kWeCom), message("4", "Gone", RobotKind::kWeCom)});
    // waitingMessages matches names regardless of case, so TEAM counts both Team messages.
    EXPECT_EQ(waitingMessages(paths, "TEAM"), 2);
    const RobotRemoval removed = removeRobot(paths, "Team");
    EXPECT_EQ(removed.result, RobotRemoveResult::kRemoved);
    EXPECT_EQ(removed.droppedMessages, 2);
    // Messages left for a name that is no robot go when that name is removed.
    const RobotRemoval orphans = removeRobot(paths, "gone");
    // No robot is named gone, so the result is kUnknown, yet the message for Gone is dropped and
    // counted.
    EXPECT_EQ(orphans.result, RobotRemoveResult::kUnknown);
    EXPECT_EQ(orphans.droppedMessages, 1);
    EXPECT_EQ(queuedFor(), std::vector<std::string>{"3:Other"});
}

TEST_F(RobotAdminTest, MessagesOfANameThatIsNoRobotStayQueued) {
    ASSERT_TRUE(addRobot(paths, "Team", kWeCom, std::nullopt, "").robot);
    ASSERT_TRUE(store().recordResult("Team", {RobotState::kFailed, "93000", "t"}));
    queue({message("1", "Gone", RobotKind::kWeCom), message("2", "Team", RobotKind::kWeCom)});
    const std::string before = fileBytes(paths.queue);
    // The whole file is compared afterwards, so the run removes no line, neither the one for Gone
    // nor the one for Team.
    deliver();
    EXPECT_EQ(fileBytes(paths.queue), before);
}

// What a hand edit, another encoding or a broken disk leave: nothing reads it as robots.
TEST_F(RobotAdminTest, ARobotFileThatCannotBeReadIsAnErrorThatNothingWritesOverOrEmpties) {
    ASSERT_TRUE(addRobot(paths, "钉钉群", kDingTalk, std::nullopt, kOldSecret).robot);
    const std::string good = fileBytes(paths.robots);
    // The bytes come from a fixed formula, so a failure repeats on every run.
    std::string randomBytes;
    for (int i = 0; i < 600; ++i) {
        randomBytes += static_cast<char>((i * 7919 + 13) % 256);
    }
    // Each case writes damaged bytes over the robot file: random bytes, the file converted with
    // gbkToUtf8, a line without =, a key no robot file has, a setting before the first header, a
    // repeated robot, and text after a header.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", randomBytes},
        {"saved again as UTF-8", gbkToUtf8(good)},
        {"a line that is no setting", good + "hello\r\n"},
        {"a key of no robot file", good + "颜色=红\r\n"},
        {"a line before the first robot", "x=1\r\n" + good},
        {"a robot twice", good + good},
        {"a header with text after it", "[钉钉群] x\r\n"},
    };
    queue({message("1", "钉钉群", RobotKind::kDingTalk)});
    const std::string queued = fileBytes(paths.queue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(paths.robots, c.bytes);
        // read reports the damage as no robots plus a problem naming the robot file, and
        // listRobots returns the same problem through its out-parameter.
        const RobotFileRead read = store().read();
        EXPECT_FALSE(read.robots);
        EXPECT_NE(read.problem.find("机器人.cfg"), std::string::npos) << gbkToUtf8(read.problem);
        std::string problem;
        EXPECT_FALSE(listRobots(paths, &problem));
        EXPECT_EQ(problem, read.problem);

        // Adding, removing, changing and recording all refuse with that problem, and a delivery
        // run reports the file unreadable. Both files must keep their bytes, so no message is lost
        // and the damaged file is not replaced.
        EXPECT_EQ(addRobot(paths, "新群", kWeCom, std::nullopt, "").problem, read.problem);
        EXPECT_EQ(removeRobot(paths, "钉钉群").result, RobotRemoveResult::kDamaged);
        RobotEdit edit;
        edit.secret = kNewSecret;
        EXPECT_EQ(changeRobot(paths, "钉钉群", edit).problem, read.problem);
        EXPECT_FALSE(store().recordResult("钉钉群", {RobotState::kOk, "", "t"}));
        EXPECT_TRUE(deliver().unreadable);
        EXPECT_EQ(fileBytes(paths.robots), c.bytes);
        EXPECT_EQ(fileBytes(paths.queue), queued);
    }
    // Blank lines and comments are no damage.
    putFile(paths.robots, "; robots\r\n\r\n" + good + "\r\n  ; end\r\n");
    ASSERT_TRUE(store().load());
    EXPECT_EQ(store().load()->size(), 1u);
}

TEST_F(RobotAdminTest, AnAddressReadBackIsCheckedAsAtAddAndAFaultyRobotIsSentNothing) {
    // Written past addRobot's checks, as an edited file would hold them.
    const struct {
        const char* name;
        RobotKind kind;
        const char* address;
    } planted[] = {
        {"ftp", RobotKind::kWeCom, "ftp://127.0.0.1:1/cgi-bin/webhook/send?key=k"},
        {"clear", RobotKind::kWeCom, "http://relay.invalid/send?key=k"},
        {"after-host", RobotKind::kDingTalk, "http://127.0.0.1:1\\evil.invalid/?access_token=t"},
        {"wrong-kind", RobotKind::kDingTalk, "http://127.0.0.1:1/cgi-bin/webhook/send?key=k"},
    };
    for (const auto& p : planted) {
        ASSERT_EQ(store().add(RobotSettings{p.name, p.kind, p.address, ""}),
                  RobotAddResult::kAdded);
        queue({message(p.name, p.name, p.kind)});
    }
    const std::string queued = fileBytes(paths.queue);
    const auto listed = listRobots(paths);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), std::size(planted));
    // Each listed robot is unreadable, has a fault with the same prefix the delivery report uses,
    // and shows a fully masked address.
    for (const RobotListing& robot : *listed) {
        SCOPED_TRACE(robot.name);
        EXPECT_FALSE(robot.readable);
        EXPECT_TRUE(robot.fault.starts_with("地址不可用：")) << gbkToUtf8(robot.fault);
        EXPECT_EQ(robot.maskedAddress, "****");
    }
    // There is one report per robot: nothing sent, its one message still waiting, and the fault as
    // the result. The queue file keeps its bytes.
    const PushRunReport report = deliver();
    ASSERT_EQ(report.robots.size(), std::size(planted));
    for (const RobotDeliveryReport& robot : report.robots) {
        EXPECT_EQ(robot.sent, 0);
        EXPECT_EQ(robot.waiting, 1);
        EXPECT_TRUE(robot.result.message.starts_with("地址不可用："));
    }
    EXPECT_EQ(fileBytes(paths.queue), queued);
}

}  // namespace
}  // namespace veltrane
