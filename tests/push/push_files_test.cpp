// The delivery queue and the robot file on disk: what a restart reads back, what a reader of
// the files can see (never a key or a secret), private modes, and what bad files and
// concurrent writers leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "profile_test_folder.h"
#include "push/delivery_queue.h"
#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "push/robot_store.h"
#include "tests/text/utf8_literal.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using test::utf8;
using testing::fileBytes;
using testing::fileExists;
using testing::putFile;
using testing::TestFolder;

// The key also appears verbatim inside kWeComAddress, so a test can search files and messages for
// the bare key whichever form was pasted.
constexpr const char* kWeComKey = "3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14";
constexpr const char* kWeComAddress =
    "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14";
constexpr const char* kDingTalkToken =
    "a7c3e9f1b5d2408693e1c7a5f3b9d2e4c6a8f0b1d3e5a7c9e1f3b5d7a9c1e3f5";
// This secret begins with SEC. The robot file test also searches for it with those three letters
// cut off.
constexpr const char* kDingTalkSecret =
    "SECb0f2c7e94d1a6358e2f07c9b4a1d3e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2";

class PushFilesTest : public ::testing::Test {
  protected:
    // The db folder is made first because the queue lives in it:
    // AQueueThatCannotBeWrittenSaysSoAndKeepsItsFile shows that an edit fails when that folder is
    // missing. pushPathsIn derives the file paths from the converted folder name.
    PushFilesTest() {
        std::filesystem::create_directories(folder.folder() / "db");
        paths = pushPathsIn(pathToGbk(folder.folder()));
    }

    // ASSERT_* macros cannot be used in a function that returns a value, so a failed stat is
    // reported with EXPECT_EQ. info then stays zeroed and 0 is returned, which fails the caller's
    // comparison. The 0777 mask drops the file-type bits, leaving for example 0600 for owner read
    // and write.
    static unsigned modeOf(const std::string& gbkPath) {
        struct stat info {};
        EXPECT_EQ(::stat(gbkToPath(gbkPath).c_str(), &info), 0) << gbkPath;
        return info.st_mode & 0777;
    }

    // The body holds an escaped quote, a newline escape and non-ASCII text, and the message
    // carries two reasons. A round trip therefore has to keep JSON escapes, UTF-8 and the reason
    // list intact.
    static QueuedMessage message(std::string id, std::string robot) {
        return QueuedMessage{
            std::move(id),
            std::move(robot),
            RobotKind::kDingTalk,
            utf8(u8R"({"msgtype":"text","text":{"content":"\"引号\"\n"}})"),
            {{"240610-1", PushReason::kNewOrder}, {"甜心零食铺", PushReason::kLoginExpired}}};
    }

    TestFolder folder;
    PushPaths paths;
};

TEST_F(PushFilesTest, QueuedMessagesReadBackWholeAfterARestartFromAPrivateFile) {
    // The large message sits between small ones, so a mistake in writing it in pieces would shift
    // or mangle its neighbours too.
    QueuedMessage large = message("3", "Team");
    large.body = std::string(700 * 1024, 'x');  // written in several pieces
    // edit hands the loaded content to the lambda and writes it back when the lambda returns true.
    // Its own result says whether the edit succeeded.
    ASSERT_TRUE(DeliveryQueue(paths.queue).edit([&](QueueContent& content) {
        content.messages.push_back(message("1", "钉钉群"));
        content.messages.push_back(message("2", "Team"));
        content.messages.push_back(large);
        content.messages.push_back(message("4", "Team"));
        return true;
    }));
    EXPECT_EQ(modeOf(paths.queue), 0600u);
    // A new DeliveryQueue object does the read, so what comes back depends on the file alone, as
    // after a restart.
    const std::optional<QueueContent> read = DeliveryQueue(paths.queue).load();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->messages.size(), 4u);
    EXPECT_EQ(read->messages[0], message("1", "钉钉群"));
    EXPECT_EQ(read->messages[1], message("2", "Team"));
    EXPECT_EQ(read->messages[2], large);
    EXPECT_EQ(read->messages[3], message("4", "Team"));

    // A change that says it changed nothing is not written, whatever it did to the content.
    const std::string before = fileBytes(paths.queue);
    ASSERT_TRUE(DeliveryQueue(paths.queue).edit([](QueueContent& content) {
        content.messages.clear();
        return false;
    }));
    EXPECT_EQ(fileBytes(paths.queue), before);
}

TEST_F(PushFilesTest, AnUnreadableQueueLineIsKeptAndNeverSent) {
    // Three lines are written: text that is not JSON, one readable message, and an object with
    // kind telegram and no body.
    putFile(paths.queue, "not json at all\n" + queueLine(message("1", "a")) +
                             "\n{\"id\":\"2\",\"robot\":\"b\",\"kind\":\"telegram\"}\n");
    ASSERT_TRUE(DeliveryQueue(paths.queue).edit([](QueueContent& content) {
        // Only the readable line reaches the lambda; the other two are never offered for sending.
        EXPECT_EQ(content.messages.size(), 1u);
        content.messages.clear();
        return true;
    }));
    const std::string bytes = fileBytes(paths.queue);
    // Clearing the content removed just the readable line. The two unreadable lines come back with
    // their bytes and order unchanged.
    EXPECT_EQ(bytes, "not json at all\n{\"id\":\"2\",\"robot\":\"b\",\"kind\":\"telegram\"}\n");
}

// Delivered messages leave the queue a line at a time: every other line stays as it was, in
// its place, the unreadable one too.
TEST_F(PushFilesTest, RemovingMessagesLeavesEveryOtherLineAsItWas) {
    const DeliveryQueue queue(paths.queue);
    // The set is captured by value, so the predicate outlives the temporary argument it was built
    // from.
    const auto dropIds = [](std::set<std::string> ids) {
        return [ids](const QueuedMessage& message) { return ids.contains(message.id); };
    };
    // Removing from a queue file that does not exist succeeds and creates no file.
    // DeliveryQueue(queue) copies the const object for each call.
    ASSERT_TRUE(DeliveryQueue(queue).remove(dropIds({"1"})));  // no queue yet
    EXPECT_FALSE(fileExists(paths.queue));

    // Its id x is listed for removal below, yet the line stays, because the predicate is asked
    // only about lines that parse as messages.
    const std::string unreadable = "{\"id\":\"x\",\"robot\":\"b\",\"kind\":\"telegram\"}";
    const auto line = [](const std::string& id) { return queueLine(message(id, "钉钉群")) + "\n"; };
    putFile(paths.queue, line("1") + line("2") + unreadable + "\n" + line("3") + line("4"));
    ASSERT_TRUE(DeliveryQueue(queue).remove(dropIds({"2", "4", "x"})));
    // Messages 2 and 4 are gone. Message 1, the unreadable line and message 3 keep their order and
    // bytes, and the rewritten file keeps mode 0600.
    EXPECT_EQ(fileBytes(paths.queue), line("1") + unreadable + "\n" + line("3"));
    EXPECT_EQ(modeOf(paths.queue), 0600u);

    const std::string before = fileBytes(paths.queue);
    // An id that matches no message leaves the bytes untouched.
    ASSERT_TRUE(DeliveryQueue(queue).remove(dropIds({"9"})));
    EXPECT_EQ(fileBytes(paths.queue), before);
    // No file ending in .tmp may be left in the db folder after these writes.
    for (const auto& entry : std::filesystem::directory_iterator(folder.folder() / "db")) {
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    }
}

TEST_F(PushFilesTest, WritersOnSeveralThreadsLoseNoMessage) {
    // Six threads add twenty messages each, with unique ids t-i. Each write goes through its own
    // DeliveryQueue object, so no in-memory object is shared, and a lost update would show as
    // fewer than 120 messages.
    std::vector<std::jthread> writers;
    for (int t = 0; t < 6; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i) {
                EXPECT_TRUE(DeliveryQueue(paths.queue).edit([&](QueueContent& content) {
                    content.messages.push_back(
                        message(std::to_string(t) + "-" + std::to_string(i), "r"));
                    return true;
                }));
            }
        });
    }
    // Destroying the jthreads joins them, so every write has finished before the count is read.
    writers.clear();
    EXPECT_EQ(DeliveryQueue(paths.queue).load()->messages.size(), 120u);
}

TEST_F(PushFilesTest, AQueueThatCannotBeWrittenSaysSoAndKeepsItsFile) {
    // This folder has no db folder, so the queue's directory does not exist and edit reports
    // failure.
    TestFolder other;  // no db folder in it
    const DeliveryQueue missing(other.path("db/queue.json"));
    EXPECT_FALSE(DeliveryQueue(missing).edit([](QueueContent& content) {
        content.messages.push_back(message("1", "a"));
        return true;
    }));
    // load on the missing file still returns content, with no messages, rather than an empty
    // optional.
    EXPECT_TRUE(DeliveryQueue(missing).load()->messages.empty());
}

TEST_F(PushFilesTest, TheRobotFileHoldsNoKeyOrSecretInTheClearAndIsPrivate) {
    // No kind is named here, so the pasted address decides it. The second robot names WeCom and
    // passes the bare key.
    ASSERT_TRUE(
        addRobot(paths, "钉钉群",
                 std::string("https://oapi.dingtalk.com/robot/send?access_token=") + kDingTalkToken,
                 std::nullopt, kDingTalkSecret)
            .robot);
    ASSERT_TRUE(addRobot(paths, "Team", kWeComKey, RobotKind::kWeCom, "").robot);
    const std::string bytes = fileBytes(paths.robots);
    EXPECT_EQ(bytes.find(kDingTalkToken), std::string::npos);
    EXPECT_EQ(bytes.find(kDingTalkSecret), std::string::npos);
    EXPECT_EQ(bytes.find(kWeComKey), std::string::npos);
    // Adding 3 to the pointer skips the SEC prefix, so the rest of the secret must not appear
    // either.
    EXPECT_EQ(bytes.find(kDingTalkSecret + 3), std::string::npos) << "not even without SEC";
    EXPECT_EQ(modeOf(paths.robots), 0600u);

    // Robots are listed in the order they were added. Each address shows the credential's first
    // and last four characters around ****, and a robot without a secret shows an empty masked
    // secret.
    const std::optional<std::vector<RobotListing>> listed = listRobots(paths);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, "钉钉群");
    EXPECT_EQ((*listed)[0].maskedAddress,
              "https://oapi.dingtalk.com/robot/send?access_token=a7c3****e3f5");
    EXPECT_EQ((*listed)[0].maskedSecret, "SECb****91a2");
    EXPECT_EQ((*listed)[1].maskedAddress,
              "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=3f9c****0a14");
    EXPECT_EQ((*listed)[1].maskedSecret, "");

    // The program itself reads them back whole.
    const auto robots = RobotStore(paths.robots, loginCacheKey(paths.settings)).load();
    ASSERT_TRUE(robots);
    EXPECT_EQ((*robots)[0].settings.secret, kDingTalkSecret);
    EXPECT_EQ((*robots)[1].settings.address,
              std::string("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=") + kWeComKey);
}

TEST_F(PushFilesTest, RobotsAreRefusedForBadNamesTakenNamesAndSecretsThatCannotBelong) {
    ASSERT_TRUE(addRobot(paths, "Team", kWeComKey, RobotKind::kWeCom, "").robot);
    const std::string before = fileBytes(paths.robots);
    // Every refused entry passes no kind, so the address decides it. The bytes saved after the
    // first robot must be unchanged once all of these are refused.
    const struct {
        const char* name;
        const char* address;
        const char* secret;
    } refused[] = {
        {"team", kWeComAddress, ""},  // taken: names ignore letter case
        {"", kWeComAddress, ""},
        {"  ", kWeComAddress, ""},
        {"a[b]", kWeComAddress, ""},
        {"tab\there", kWeComAddress, ""},
        {"Other", kWeComAddress, "SECabc"},  // WeCom has no secret
        {"Other", "https://oapi.dingtalk.com/robot/send?access_token=t", "abc"},  // not SEC…
        {"Other", "https://example.com/hook", ""},
    };
    for (const auto& r : refused) {
        const RobotAddition addition = addRobot(paths, r.name, r.address, std::nullopt, r.secret);
        EXPECT_FALSE(addition.robot) << r.name;
        EXPECT_FALSE(addition.problem.empty()) << r.name;
        // A problem text must not quote the key back.
        EXPECT_EQ(addition.problem.find(kWeComKey), std::string::npos);
    }
    EXPECT_EQ(fileBytes(paths.robots), before);
}

TEST_F(PushFilesTest, RemovingARobotDropsWhatWaitsForItAndNothingElse) {
    // The message is queued for team in lower case and the robot is removed as TEAM, so names
    // match regardless of letter case. The message for Other stays, although no robot has that
    // name.
    ASSERT_TRUE(addRobot(paths, "Team", kWeComKey, RobotKind::kWeCom, "").robot);
    ASSERT_TRUE(DeliveryQueue(paths.queue).edit([](QueueContent& content) {
        content.messages.push_back(message("1", "team"));
        content.messages.push_back(message("2", "Other"));
        return true;
    }));
    EXPECT_EQ(removeRobot(paths, "TEAM").result, RobotRemoveResult::kRemoved);
    // The robot is already gone, so a second removal reports kUnknown.
    EXPECT_EQ(removeRobot(paths, "Team").result, RobotRemoveResult::kUnknown);
    const auto left = DeliveryQueue(paths.queue).load();
    ASSERT_EQ(left->messages.size(), 1u);
    EXPECT_EQ(left->messages[0].id, "2");
    EXPECT_TRUE(listRobots(paths)->empty());
}

TEST_F(PushFilesTest, ARobotSealedWithAnotherKeyIsShownAsUnreadableNotUsedBlindly) {
    ASSERT_TRUE(addRobot(paths, "Team", kWeComKey, RobotKind::kWeCom, "").robot);
    // Writing a new value into the settings file changes the key that loginCacheKey returns, so
    // the robot sealed earlier can no longer be opened. The listing still shows it, marked
    // unreadable, with the whole address masked.
    ASSERT_TRUE(writeProfileValue(paths.settings, "综合配置", "登录缓存密钥", "7654321"));
    const auto listed = listRobots(paths);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_FALSE((*listed)[0].readable);
    EXPECT_EQ((*listed)[0].maskedAddress, "****");
}

TEST_F(PushFilesTest, TheLastResultIsKeptPerRobot) {
    ASSERT_TRUE(addRobot(paths, "Team", kWeComKey, RobotKind::kWeCom, "").robot);
    // recordResult matches names regardless of case and returns false for a name with no robot.
    // The listing then reports the recorded result as last.
    const RobotStore store(paths.robots, loginCacheKey(paths.settings));
    const RobotResult failed{RobotState::kFailed, "93000 invalid webhook url",
                             "2024-06-10 08:00:00"};
    EXPECT_TRUE(store.recordResult("team", failed));
    EXPECT_FALSE(store.recordResult("gone", failed));
    EXPECT_EQ(listRobots(paths)->at(0).last, failed);
}

}  // namespace
}  // namespace veltrane
