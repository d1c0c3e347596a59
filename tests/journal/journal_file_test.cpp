// The journal's file: created private in WAL mode, files of older versions brought up to date,
// damaged ones put aside, and every fault (locked, full, unwritable) a value, never a crash.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "journal/journal_deliveries.h"
#include "journal/journal_schema.h"
#include "journal_fixture.h"
#include "raw_sqlite.h"
#include "text/charset.h"

namespace veltrane::testing {
namespace {

namespace fs = std::filesystem;
using Numbers = std::vector<std::string>;

// The first version's tables as that version wrote them, with one waiting order of 店A
// (placed at 00:00, deadline 24:00) seen by one update at 01:00.
constexpr const char* kVersion1File = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE shops(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, last_listed INTEGER);
CREATE TABLE goods(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE updates(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, waiting INTEGER NOT NULL,
  hidden INTEGER NOT NULL, failed_shops INTEGER NOT NULL);
CREATE INDEX updates_by_time ON updates(time);
CREATE TABLE shop_updates(shop_id INTEGER NOT NULL, update_id INTEGER NOT NULL,
  waiting INTEGER NOT NULL, hidden INTEGER NOT NULL, listing INTEGER NOT NULL,
  PRIMARY KEY(shop_id, update_id)) WITHOUT ROWID;
CREATE TABLE orders(id INTEGER PRIMARY KEY, number TEXT NOT NULL UNIQUE,
  shop_id INTEGER NOT NULL, group_id TEXT NOT NULL DEFAULT '', goods_id INTEGER,
  variant TEXT NOT NULL DEFAULT '', order_time INTEGER, deadline INTEGER,
  first_seen INTEGER NOT NULL, seen_day INTEGER NOT NULL, last_seen INTEGER NOT NULL,
  left_at INTEGER, left_day INTEGER, outcome INTEGER NOT NULL DEFAULT 0, wait INTEGER);
CREATE INDEX orders_waiting ON orders(shop_id, number, deadline) WHERE left_at IS NULL;
CREATE INDEX orders_by_seen_day ON orders(seen_day, shop_id, goods_id);
CREATE INDEX orders_by_left_day ON orders(left_day, shop_id, goods_id, outcome);
CREATE INDEX orders_waits ON orders(left_day, shop_id, goods_id, wait, outcome)
  WHERE outcome = 1 AND wait IS NOT NULL;
INSERT INTO shops VALUES(1, '店A', 1797181200);
INSERT INTO goods VALUES(1, '101[苹果]');
INSERT INTO updates VALUES(1, 1797181200, 1, 0, 0);
INSERT INTO shop_updates VALUES(1, 1, 1, 0, 0);
INSERT INTO orders VALUES(1, 'A', 1, 'GA', 1, '默认', 1797177600, 1797264000, 1797181200,
  20801, 1797181200, NULL, NULL, 0, NULL);
PRAGMA application_id = 1448364622;
)sql";

// Only the permission bits (mode & 0777) are kept, so the result compares directly with 0600; if
// stat fails, the EXPECT records it and the zeroed struct gives 0.
int modeOf(const std::string& gbkPath) {
    struct stat info {};
    EXPECT_EQ(::stat(gbkToPath(gbkPath).c_str(), &info), 0) << gbkPath;
    return static_cast<int>(info.st_mode & 0777);
}

// A file that cannot be opened gives an empty string, because the failed stream's iterator already
// equals the end iterator.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating means shorter content replaces the whole file, and an empty string leaves a file of
// zero bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The files of the folder whose names start with `prefix` (UTF-8).
std::vector<fs::path> filesStartingWith(const fs::path& folder, const std::string& prefix) {
    // The match is on the UTF-8 form of each name, which is why asidePrefix converts its text;
    // directory order is unspecified, so callers rely only on the count or on a single entry.
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Every order is placed at at(0) with its own number and goods text; a count of 400 gives N100000
// through N100399.
std::vector<JournalOrder> manyOrders(int count) {
    std::vector<JournalOrder> orders;
    for (int i = 0; i < count; ++i) {
        orders.push_back(
            placed("N" + std::to_string(100000 + i), at(0), "商品" + std::to_string(i)));
    }
    return orders;
}

// Only create is set and every other option keeps its default; with false, the tests below expect
// a missing file to stay missing and an old file to stay unmigrated.
JournalOptions options(bool create) {
    JournalOptions options;
    options.create = create;
    return options;
}

class JournalFileTest : public JournalTest {
  protected:
    // Same path as journalPath(), in the form std::filesystem needs.
    fs::path file() const { return gbkToPath(journalPath()); }
    // Name prefix of the files that damaged journals are moved to, in UTF-8 so it matches
    // filesStartingWith.
    std::string asidePrefix() const { return gbkToUtf8("订单历史.sqlite.corrupt-"); }
};

// Setting the umask to 022 would let an ordinary new file come out as 0644, so getting 0600 on the
// main file and on its -wal and -shm files shows the journal sets their modes itself; the old
// umask is put back at the end.
TEST_F(JournalFileTest, ANewJournalIsPrivateAndInWalModeWhateverTheUmask) {
    const mode_t before = ::umask(022);
    ASSERT_TRUE(startAfresh());
    // Writing an update while the journal stays open in WAL mode makes the -wal and -shm files
    // exist for the mode check below.
    record(update(at(1), {listed("店A", {placed("A", at(0))})}));
    RawSqlite reader(journalPath());
    EXPECT_EQ(reader.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(reader.integer("PRAGMA user_version"), kJournalVersion);
    EXPECT_EQ(reader.text("SELECT name FROM shops"), gbkToUtf8("店A")) << "texts are UTF-8";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(modeOf(journalPath() + suffix), 0600) << suffix;
    }
    ::umask(before);
}

TEST_F(JournalFileTest, AFileOfTheFirstVersionIsBroughtUpToDateAndKeepsItsOrders) {
    closeJournal();
    // The old file is removed so that RawSqlite builds a new one from the version 1 script alone,
    // and user_version 1 marks it as that version.
    fs::remove(file());
    RawSqlite(journalPath()).exec(gbkToUtf8(kVersion1File) + "PRAGMA user_version = 1;");
    ASSERT_TRUE(reopen());
    EXPECT_EQ(RawSqlite(journalPath()).integer("PRAGMA user_version"), kJournalVersion);

    // What the first version knew still counts: A is not new, and it is judged.
    EXPECT_EQ(record(update(at(2), {listed("店A", {placed("B", at(1))})})), Numbers{"B"});
    // In the script, A was last seen at 1797181200, which equals at(1) here; the update at at(2)
    // lists only B, so A left before its deadline at(24) and is judged in time, while lastSeen
    // keeps the version 1 value.
    EXPECT_EQ(state("A").outcome, OrderOutcome::kLeftInTime);
    EXPECT_EQ(state("A").goods, "101[苹果]");
    EXPECT_EQ(state("A").lastSeen, at(1));
    // The second version's table is there.
    const Delivery delivery{"机器人", DeliveryReason::kNewOrder, "B", at(2)};
    // A nullopt result means the queue accepted the delivery, and reading it back shows the table
    // that version 1 lacked now exists.
    ASSERT_EQ(queueDeliveries(journal(), {delivery}), std::nullopt);
    EXPECT_EQ(pendingDeliveries(journal(), "机器人").value(), std::vector<Delivery>{delivery});
}

TEST_F(JournalFileTest, AFileOfANewerProgramIsLeftAsItIs) {
    closeJournal();
    fs::remove(file());
    RawSqlite(journalPath())
        .exec(gbkToUtf8(kVersion1File) +
              "PRAGMA user_version = " + std::to_string(kJournalVersion + 1) + ";");
    const std::string before = bytesOf(file());
    for (const bool create : {false, true}) {
        // Neither the reader nor the writer may open it: both report kTooNew, the file's bytes
        // stay the same, and no aside file appears, so a newer file is never mistaken for damage.
        JournalResult<OpenedJournal> opened = Journal::open(journalPath(), options(create));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.failure().kind, JournalFailureKind::kTooNew);
    }
    EXPECT_TRUE(bytesOf(file()) == before) << "the file changed";
    EXPECT_TRUE(filesStartingWith(folder().folder(), asidePrefix()).empty());
}

TEST_F(JournalFileTest, AReaderNeverCreatesSwitchesOrMigratesTheFile) {
    closeJournal();
    fs::remove(file());
    // A reader given a missing path reports kMissing and must not create the file.
    JournalResult<OpenedJournal> missing = Journal::open(journalPath(), options(false));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().kind, JournalFailureKind::kMissing);
    EXPECT_FALSE(fs::exists(file()));

    // An empty file (made, never written) reads as missing and stays empty.
    writeBytes(file(), "");
    JournalResult<OpenedJournal> empty = Journal::open(journalPath(), options(false));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.failure().kind, JournalFailureKind::kMissing);
    EXPECT_EQ(fs::file_size(file()), 0u);

    // An older version is read as it is, not brought up to date.
    fs::remove(file());
    RawSqlite(journalPath()).exec(gbkToUtf8(kVersion1File) + "PRAGMA user_version = 1;");
    const std::string before = bytesOf(file());
    {
        // The scope closes the reader before the bytes are compared, so anything written when the
        // journal closes would also be caught.
        JournalResult<OpenedJournal> old = Journal::open(journalPath(), options(false));
        ASSERT_TRUE(old) << journalFailureText(old.failure());
    }
    EXPECT_TRUE(bytesOf(file()) == before) << "the file changed";
    EXPECT_EQ(RawSqlite(journalPath()).integer("PRAGMA user_version"), 1);
}

TEST_F(JournalFileTest, ADamagedFileIsMovedAsideWholeAndANewJournalStarts) {
    // A journal of a few pages, whole, to cut short.
    record(update(at(1), {listed("店A", manyOrders(400))}));
    closeJournal();
    const std::string whole = bytesOf(file());
    ASSERT_GT(whole.size(), 8192u);

    // Each case makes the file at journalPath().
    const auto bytes = [this](std::string content) {
        return [this, content] { writeBytes(file(), content); };
    };
    // Starts from the healthy journal's bytes and then damages it with SQL, so each of these cases
    // differs from a valid file only by that one statement.
    const auto journalAnd = [this, &whole](std::string sql) {
        return [this, &whole, sql] {
            writeBytes(file(), whole);
            RawSqlite(journalPath()).exec(sql);
        };
    };
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"garbage", bytes(std::string(5000, '\x7f') + "这不是数据库")},
        {"a journal cut in half", bytes(whole.substr(0, whole.size() / 2))},
        {"the header alone", bytes(whole.substr(0, 100))},
        {"another program's database",
         [this] { RawSqlite(journalPath()).exec("CREATE TABLE notes(text);"); }},
        {"a journal without its orders", journalAnd("DROP TABLE orders;")},
        {"a journal of a negative version", journalAnd("PRAGMA user_version = -1;")},
        {"a journal older than its tables", journalAnd("PRAGMA user_version = 0;")},
        {"a header of a file format SQLite does not know",
         [&] {
             std::string header = whole;
             header[47] = 11;  // the schema format number, 1 to 4
             writeBytes(file(), header);
         }},
        {"a journal with a trigger in it",
         journalAnd("CREATE TRIGGER t AFTER INSERT ON updates BEGIN DELETE FROM orders; END;")},
    };
    // Aside files left by the previous case are removed so that a count of exactly one belongs to
    // this case; the journal is removed so that cases which build a database through RawSqlite
    // start from nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& aside : filesStartingWith(folder().folder(), asidePrefix())) {
            fs::remove(aside);
        }
        fs::remove(file());
        c.make();
        const std::string damaged = bytesOf(file());

        // A reader reports it and leaves it.
        JournalResult<OpenedJournal> reader = Journal::open(journalPath(), options(false));
        ASSERT_FALSE(reader);
        EXPECT_EQ(reader.failure().kind, JournalFailureKind::kCorrupt);
        EXPECT_TRUE(bytesOf(file()) == damaged) << "the file changed";

        // The writer puts it aside, whole, says so, and starts anew.
        JournalResult<OpenedJournal> writer = Journal::open(journalPath());
        ASSERT_TRUE(writer) << journalFailureText(writer.failure());
        const std::vector<fs::path> aside = filesStartingWith(folder().folder(), asidePrefix());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(bytesOf(aside[0]) == damaged) << "not moved aside whole";
        ASSERT_TRUE(writer->notice);
        EXPECT_NE(writer->notice->find(pathToGbk(aside[0].filename())), std::string::npos)
            << *writer->notice;
        JournalResult<RecordedUpdate> recorded =
            writer->journal->recordUpdate(update(at(2), {listed("店A", {placed("A", at(1))})}));
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->newNumbers, Numbers{"A"});
        EXPECT_EQ(writer->journal->checkIntegrity(), std::nullopt);
    }
}

TEST_F(JournalFileTest, DamageFoundByAnUpdateMovesTheFileAsideAndTheUpdateGoesIntoANewOne) {
    record(update(at(1), {listed("店A", manyOrders(400))}));
    closeJournal();
    // Every page but the first (the header and the table list) overwritten.
    std::string bytes = bytesOf(file());
    // Only the first 4096-byte page (the header and the table list) survives, so reopen still
    // succeeds and the damage shows only when recordUpdate reads the overwritten pages.
    std::fill(bytes.begin() + 4096, bytes.end(), '\xA5');
    writeBytes(file(), bytes);

    ASSERT_TRUE(reopen());
    JournalResult<RecordedUpdate> recorded =
        journal().recordUpdate(update(at(2), {listed("店A", {placed("A", at(1))})}));
    // The update goes into the new journal in the same call, so A counts as new and the result
    // carries a notice.
    ASSERT_TRUE(recorded) << journalFailureText(recorded.failure());
    EXPECT_EQ(recorded->newNumbers, Numbers{"A"});
    ASSERT_TRUE(recorded->notice);
    ASSERT_EQ(filesStartingWith(folder().folder(), asidePrefix()).size(), 1u);
    EXPECT_TRUE(bytesOf(filesStartingWith(folder().folder(), asidePrefix())[0]) == bytes)
        << "not moved aside whole";
    EXPECT_EQ(journal().checkIntegrity(), std::nullopt);
}

// Records updates of 300 orders (a third of them new each time) until killed, writing the
// number of each update to `done` once it is recorded.
[[noreturn]] void recordUntilKilled(const std::string& path, int done) {
    // Update n lists K(n*100) to K(n*100+299): update 1 has K100 to K399 and update 2 has K200 to
    // K499, of which only K400 to K499 are new. The number is written to the pipe only after
    // recordUpdate succeeds; _exit skips the test framework's teardown in the forked child.
    JournalResult<OpenedJournal> opened = Journal::open(path);
    for (int n = 1; opened; ++n) {
        std::vector<JournalOrder> orders;
        for (int i = 0; i < 300; ++i) {
            orders.push_back(placed("K" + std::to_string(n * 100 + i), at(0)));
        }
        if (!opened->journal->recordUpdate(update(at(n), {listed("店A", orders)})) ||
            ::write(done, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
            break;
        }
    }
    ::_exit(1);
}

TEST_F(JournalFileTest, AWriterKilledAtAnyMomentLeavesAWholeJournalWithEveryUpdateItFinished) {
    for (const int killAfter : {1, 7, 20}) {
        SCOPED_TRACE(killAfter);
        // A fresh journal is made and closed, so the child is its only writer.
        ASSERT_TRUE(startAfresh());
        closeJournal();
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // recordUntilKilled never returns, so the child never runs the parent's code below.
            recordUntilKilled(journalPath(), pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        int finished = 0;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        // Each wait is capped at 30 seconds, and the loop ends early on a timeout or a short read,
        // so a stalled child cannot hang the test.
        while (finished < killAfter && ::poll(&wait, 1, 30000) == 1 &&
               ::read(pipeEnds[0], &finished, sizeof finished) == sizeof finished) {
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Once the child is dead and the parent's write end is closed, the pipe gives any numbers
        // sent before the kill and then end-of-file; draining it leaves finished at the last
        // update confirmed as recorded.
        for (int more = 0; ::read(pipeEnds[0], &more, sizeof more) == sizeof more;) {
            finished = more;
        }
        ::close(pipeEnds[0]);
        // Fewer than killAfter means the loop ended on a timeout or a failed read, not after
        // killAfter updates.
        ASSERT_GE(finished, killAfter) << "the writer stopped by itself";

        JournalResult<OpenedJournal> opened = Journal::open(journalPath());
        ASSERT_TRUE(opened) << journalFailureText(opened.failure());
        // A clean reopen must not treat the killed writer's leftovers as damage.
        EXPECT_FALSE(opened->notice) << *opened->notice;
        EXPECT_EQ(opened->journal->checkIntegrity(), std::nullopt);
        const std::int64_t updates =
            RawSqlite(journalPath()).integer("SELECT count(*) FROM updates");
        // The update under way may have committed just before the kill but before its number
        // reached the pipe, so one extra row is allowed.
        EXPECT_GE(updates, finished);
        EXPECT_LE(updates, finished + 1) << "at most the one under way when killed";
        // Each update lists one shop, so every recorded update brings exactly one shop_updates
        // row.
        EXPECT_EQ(RawSqlite(journalPath()).integer("SELECT count(*) FROM shop_updates"), updates);
    }
}

TEST_F(JournalFileTest, AnUpdateWaitsForAnotherWriterAndGoesOnWhenItIsDone) {
    std::atomic<bool> waiting{false};
    JournalOptions patient;
    patient.busyTimeout = std::chrono::seconds(60);
    // onWait is called from the writer thread, hence the atomic flag.
    patient.onWait = [&] { waiting = true; };
    ASSERT_TRUE(reopen(patient));
    RawSqlite other(journalPath());
    // BEGIN IMMEDIATE takes the write lock and holds it until the COMMIT below.
    other.exec("BEGIN IMMEDIATE; INSERT INTO meta VALUES('other', 1);");

    // Starts as a failure, so if the thread never assigns a result the assertion after the join
    // fails.
    JournalResult<RecordedUpdate> recorded{JournalFailure{}};
    std::thread writer([&] {
        recorded = journal().recordUpdate(update(at(1), {listed("店A", {placed("A", at(0))})}));
    });
    // The lock is released only after the update has been seen waiting, or after 30 seconds, which
    // is well under the 60-second busy timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waiting) << "the update did not wait for the lock";
    other.exec("COMMIT");
    writer.join();

    ASSERT_TRUE(recorded) << journalFailureText(recorded.failure());
    EXPECT_EQ(recorded->newNumbers, Numbers{"A"});
    // The other writer's committed row is still there after the update went in.
    EXPECT_EQ(other.integer("SELECT value FROM meta WHERE key = 'other'"), 1);
}

TEST_F(JournalFileTest, AnUpdateGivesUpOnALockHeldPastTheTimeoutAndChangesNothing) {
    record(update(at(1), {listed("店A", {placed("A", at(0))})}));
    JournalOptions impatient;
    impatient.busyTimeout = std::chrono::milliseconds(100);
    // With a 100 ms timeout and a lock that stays held, the update must give up with kLocked.
    ASSERT_TRUE(reopen(impatient));
    {
        RawSqlite other(journalPath());
        other.exec("BEGIN IMMEDIATE;");
        JournalResult<RecordedUpdate> recorded =
            journal().recordUpdate(update(at(2), {listed("店A", {placed("B", at(1))})}));
        ASSERT_FALSE(recorded);
        EXPECT_EQ(recorded.failure().kind, JournalFailureKind::kLocked);
        other.exec("ROLLBACK;");
    }
    // A still waiting shows that no part of the failed update was kept.
    EXPECT_EQ(state("A").outcome, OrderOutcome::kWaiting);
    // Once free, the same update goes in, B still new.
    EXPECT_EQ(record(update(at(2), {listed("店A", {placed("B", at(1))})})), Numbers{"B"});
    EXPECT_EQ(state("A").outcome, OrderOutcome::kLeftInTime);
}

TEST_F(JournalFileTest, AFullDiskFailsTheUpdateAndKeepsWhatWasThere) {
    record(update(at(1), {listed("店A", {placed("A", at(0))})}));
    const std::int64_t pages = RawSqlite(journalPath()).integer("PRAGMA page_count");
    JournalOptions small;
    // Two pages above the current size cannot hold 2000 new orders, so the update must run out of
    // room.
    small.maxPages = static_cast<int>(pages) + 2;
    ASSERT_TRUE(reopen(small));
    const JournalUpdate big = update(at(2), {listed("店A", manyOrders(2000))});
    JournalResult<RecordedUpdate> recorded = journal().recordUpdate(big);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.failure().kind, JournalFailureKind::kFull);
    EXPECT_EQ(state("A").outcome, OrderOutcome::kWaiting);
    // Still one update row: the failed update left nothing behind.
    EXPECT_EQ(RawSqlite(journalPath()).integer("SELECT count(*) FROM updates"), 1);

    // Reopening with default options lifts the page limit; the same update then yields all 2000
    // numbers, and A, which it does not list, has left in time.
    ASSERT_TRUE(reopen());
    EXPECT_EQ(record(big).size(), 2000u);
    EXPECT_EQ(state("A").outcome, OrderOutcome::kLeftInTime);
}

TEST_F(JournalFileTest, AJournalInAFolderThatIsAFileCannotBeOpened) {
    closeJournal();
    // An empty file named db occupies the folder name, so no journal can be made beneath it.
    writeBytes(folder().folder() / "db", "");
    JournalResult<OpenedJournal> opened = Journal::open(folder().path("db/订单历史.sqlite"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.failure().kind, JournalFailureKind::kCannotOpen);
    // rfind at position 0 returns 0 only when the text begins with the expected prefix.
    EXPECT_EQ(journalFailureText(opened.failure()).rfind("订单历史无法打开或写入: ", 0), 0u)
        << journalFailureText(opened.failure());
}

TEST_F(JournalFileTest, AJournalInAFolderWithoutWritePermissionCannotBeOpened) {
    closeJournal();
    const fs::path locked = folder().folder() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // If the probe file can be created despite the missing write bit, the process ignores
    // permissions, so the folder is made writable again and the test is skipped.
    if (std::ofstream(locked / "probe").good()) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "running as the superuser: a folder without write permission is writable";
    }
    JournalResult<OpenedJournal> opened = Journal::open(pathToGbk(locked) + "/订单历史.sqlite");
    // Write permission is restored before the assertions, so the folder can be deleted later even
    // when an assertion stops the test.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.failure().kind, JournalFailureKind::kCannotOpen);
}

}  // namespace
}  // namespace veltrane::testing
