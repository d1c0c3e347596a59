// The shop online check, the usage counter and the shop capture against the simulated back
// office.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "core/message_codes.h"
#include "net/online_check.h"
#include "net/shop_capture.h"
#include "net/usage_counter.h"
#include "orders/order_update.h"
#include "tests/net/raw_http_server.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using sim::SimEndpoint;
using test::RawHttpServer;

// Mall-information answers of a back office standing in for the simulated one (UTF-8, as
// back offices answer).
std::string namingTheShop(const std::string& headerLines = {}) {
    // The extra headerLines let a test add headers such as many Set-Cookie lines. The shop name is
    // converted so the body carries UTF-8 while the test's literals are passed through gbkToUtf8.
    return RawHttpServer::answer("200 OK", headerLines + "Content-Type: application/json\r\n",
                                 R"({"success":true,"result":{"mallId":111,"mallName":")" +
                                     gbkToUtf8("甲店") + R"(","mallLogo":""}})");
}
// Built once at namespace scope so test cases can hold references to it.
const std::string kNamesTheShop = namingTheShop();
// The refusal with errorCode 43001 is the one answer the tests treat as "the login is over".
const std::string kRefusesTheLogin = RawHttpServer::answer(
    "200 OK", "Content-Type: application/json\r\n",
    R"({"success":false,"errorCode":43001,"errorMsg":"expired","result":null})");

// A back office that holds every answer until the test lets it go, so that the test can
// change the registry while a check or a capture waits for its answer.
class HeldBackOffice {
  public:
    // server_ is declared last, so it starts only after answer_, the mutex and the condition
    // variable exist. This matters because its handler calls held().
    explicit HeldBackOffice(std::string answer)
        : answer_(std::move(answer)), server_([this](const std::string&) { return held(); }) {}
    // Releasing first unblocks any handler still waiting in held(). Members are then destroyed in
    // reverse order, so server_ stops and joins its thread while the mutex is still alive.
    ~HeldBackOffice() { release(); }

    std::string baseUrl() const { return server_.baseUrl(); }

    // Waits until a request has arrived (and is being held); false after 30 s without one.
    bool waitForRequest() const {
        // Polls the server's request list every 5 ms until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server_.requests().empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The flag stays set, so every held request is woken and any later request passes straight
    // through.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        releasedChanged_.notify_all();
    }

  private:
    // Runs on the server's handler thread and blocks it until release().
    RawHttpServer::Reply held() {
        std::unique_lock lock(mutex_);
        releasedChanged_.wait(lock, [this] { return released_; });
        return answer_;
    }

    const std::string answer_;
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    RawHttpServer server_;  // last: stops (joining its thread) before the gate goes
};

// Runs `work` on a thread of its own; once the back office holds its request, runs
// `meanwhile`, then lets the answer go and waits for `work` to end.
void whileTheAnswerIsHeld(HeldBackOffice& office, const std::function<void()>& work,
                          const std::function<void()>& meanwhile) {
    std::thread worker(work);
    // meanwhile runs only once a request is known to be held, so the change lands between request
    // and answer.
    const bool held = office.waitForRequest();
    if (held) {
        meanwhile();
    }
    // Releases before joining in every case, including when no request was seen. Otherwise a late
    // request would keep the worker waiting forever.
    office.release();
    worker.join();
    // Asserted only after join: returning with a joinable std::thread would call std::terminate.
    ASSERT_TRUE(held) << "the back office saw no request";
}

// Two registered shops, 甲店 with mall id 111 and 乙店 with 222, under a fixed clock so the stored
// update times can be compared.
class OnlineCheckTest : public MonitorFixture {
  protected:
    void SetUp() override {
        startSim({shopSpec("甲店", 0, 111), shopSpec("乙店", 0, 222)});
        registerShop("甲店");
        registerShop("乙店");
        // Stored times take the form "2019/10/25 14/05/09", with slashes between the time fields
        // too.
        fakes().clock.set(DateTime{2019, 10, 25, 14, 5, 9});
    }

    // Compared byte for byte with stored values, so sealing the same text with the same key must
    // always give the same bytes.
    std::string sealedMarker() {
        return sealLoginCache("登录已失效", loginCacheKey(paths().settingsPath));
    }
};

TEST_F(OnlineCheckTest, ValidLoginRecordsTheCheckTimeAndKeepsTheLogin) {
    const std::string login = registryValue("甲店", "登录缓存");
    ASSERT_TRUE(checkShopsOnline(context()));

    EXPECT_EQ(registryValue("甲店", "登录缓存"), login);
    EXPECT_EQ(registryValue("甲店", "更新时间"), "2019/10/25 14/05/09");
    EXPECT_EQ(window().shopRow(0)->loginCache, login);
    EXPECT_EQ(window().shopRow(0)->updateTime, "2019/10/25 14/05/09");
    // The navigation label counts shops with a live login over all shops, here 2 of 2.
    EXPECT_EQ(window().text(TextControl::kShopNavigation), "店铺登录[2/2]");
    EXPECT_TRUE(window().isEnabled(Button::kCheckOnline));
}

TEST_F(OnlineCheckTest, ExpiredOrRenamedShopIsMarkedAndStaysMarked) {
    sim().expireSessions(gbkToUtf8("甲店"));
    // A login whose answer names another shop is marked just like an expired one.
    sim().renameShop(gbkToUtf8("乙店"), gbkToUtf8("乙店新名"));

    ASSERT_TRUE(checkShopsOnline(context()));
    for (const char* shop : {"甲店", "乙店"}) {
        SCOPED_TRACE(shop);
        EXPECT_EQ(registryValue(shop, "登录缓存"), sealedMarker());
        EXPECT_EQ(registryValue(shop, "更新时间"), "2019/10/25 14/05/09");
    }
    EXPECT_EQ(window().shopRow(0)->loginCache, "登录已失效");
    EXPECT_EQ(window().text(TextControl::kShopNavigation), "店铺登录[0/2]");

    // Queried again on the next run (without cookies): still expired, time renewed.
    fakes().clock.set(DateTime{2019, 10, 25, 14, 10, 0});
    sim().clearRequests();
    ASSERT_TRUE(checkShopsOnline(context()));
    // Both shops are queried again. The first request carries no cookie because the stored marker
    // is not a login.
    EXPECT_EQ(requestsTo(SimEndpoint::MallInfo).size(), 2u);
    EXPECT_EQ(requestsTo(SimEndpoint::MallInfo)[0].cookie, "");
    EXPECT_EQ(registryValue("甲店", "登录缓存"), sealedMarker());
    EXPECT_EQ(registryValue("甲店", "更新时间"), "2019/10/25 14/10/00");
}

TEST_F(OnlineCheckTest, OutageLeavesEveryShopAndItsLoginAsItWas) {
    const struct {
        const char* what;
        sim::SimFault fault;
    } cases[] = {
        {"connection reset", sim::SimFault{.reset = true}},
        {"service unavailable", sim::SimFault{.status = 503}},
        {"answer cut off", sim::SimFault{.truncate = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string registry = fileBytes(paths().shopRegistryPath);
        const std::vector<ShopRow> rows = window().shopRows();
        sim().setFault(SimEndpoint::MallInfo, c.fault);

        CheckReport report;
        ASSERT_TRUE(checkShopsOnline(context(), {}, &report));
        // Both shops are reported failed, in registry order, while nothing they store changes.
        EXPECT_EQ(report.failedShops, (std::vector<std::string>{"甲店", "乙店"}));

        EXPECT_EQ(fileBytes(paths().shopRegistryPath), registry);
        EXPECT_EQ(window().shopRows(), rows);
        // Shows requests were actually sent, so the unchanged registry does not come from sending
        // nothing.
        EXPECT_EQ(sim().visits(SimEndpoint::MallInfo) > 0, true);
        sim().clearFaults();
    }
}

TEST_F(OnlineCheckTest, OnlyTheAnswerThatTheLoginIsOverMarksItExpired) {
    const struct {
        const char* what;
        sim::SimFault fault;
        bool expired;  // else not reached, the login kept
    } cases[] = {
        {"verification page", {.substitute = sim::SimSubstitute::VerifyPage}, false},
        {"busy refusal", {.substitute = sim::SimSubstitute::Busy}, false},
        {"JSON without the members", {.substitute = sim::SimSubstitute::NoOrder}, false},
        {"binary garbage", {.garbage = true}, false},
        {"forbidden page", {.status = 403}, false},
        {"rate-limit page", {.status = 429}, false},
        {"login no longer valid (43001)", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registerShop("甲店");  // a fresh login each time
        registerShop("乙店");
        const std::string registry = fileBytes(paths().shopRegistryPath);
        const std::vector<ShopRow> rows = window().shopRows();
        sim().setFault(SimEndpoint::MallInfo, c.fault);
        // With no fault set, expiring the sessions makes the back office answer with the 43001
        // refusal.
        if (c.expired) {
            sim().expireSessions(gbkToUtf8("甲店"));
            sim().expireSessions(gbkToUtf8("乙店"));
        }

        CheckReport report;
        ASSERT_TRUE(checkShopsOnline(context(), {}, &report));
        sim().clearFaults();
        if (c.expired) {
            // An answer that says the login is over is a result, not a failure, so no shop is
            // reported failed.
            EXPECT_TRUE(report.failedShops.empty());
            EXPECT_EQ(registryValue("甲店", "登录缓存"), sealedMarker());
            EXPECT_EQ(registryValue("乙店", "登录缓存"), sealedMarker());
        } else {
            EXPECT_EQ(report.failedShops, (std::vector<std::string>{"甲店", "乙店"}));
            EXPECT_TRUE(fileBytes(paths().shopRegistryPath) == registry);
            EXPECT_EQ(window().shopRows(), rows);
        }
    }
}

TEST_F(OnlineCheckTest, OverlappingStartsRunOneCheck) {
    // The 200 ms delay keeps the first check running while the second start is tried.
    sim().setFault(SimEndpoint::MallInfo, sim::SimFault{.delayMs = 200});
    sim().clearRequests();
    const long long visitsBefore = sim().visits(SimEndpoint::MallInfo);

    ASSERT_TRUE(startOnlineCheck(context()));
    EXPECT_FALSE(startOnlineCheck(context()));
    EXPECT_FALSE(checkShopsOnline(context()));
    // Waits until the first request reaches the sim, so the button is checked while the check is
    // still in progress.
    while (sim().visits(SimEndpoint::MallInfo) == visitsBefore) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(window().isEnabled(Button::kCheckOnline));
    context().workers.joinAll();

    // One request per shop, from a single check.
    EXPECT_EQ(requestsTo(SimEndpoint::MallInfo).size(), 2u);
    EXPECT_TRUE(window().isEnabled(Button::kCheckOnline));
    EXPECT_TRUE(startOnlineCheck(context()));  // free again afterwards
    // Joined again so the extra check finishes before the fixture is torn down.
    context().workers.joinAll();
}

TEST_F(OnlineCheckTest, EmptyShopListSendsNothingAndReloadsTheList) {
    // Without the registry file, the reloaded list is empty.
    ASSERT_TRUE(std::filesystem::remove(gbkToPath(paths().shopRegistryPath)));
    reloadShopList(context());
    sim().clearRequests();

    ASSERT_TRUE(checkShopsOnline(context()));

    EXPECT_TRUE(requestsTo(SimEndpoint::MallInfo).empty());
    EXPECT_EQ(window().text(TextControl::kShopNavigation), "店铺登录[0/0]");
    EXPECT_TRUE(window().isEnabled(Button::kCheckOnline));
}

// 甲店 stored with a login of the simulated back office, then a back office of the test's making.
class HeldAnswerTest : public MonitorFixture {
  protected:
    // Keeps the first login and the registry bytes so each case can start over from them.
    void SetUp() override {
        startSim({shopSpec("甲店", 0, 111)});
        registerShop("甲店");
        fakes().clock.set(DateTime{2019, 10, 25, 14, 5, 9});
        firstLogin_ = registryValue("甲店", "登录缓存");
        firstRegistry_ = fileBytes(paths().shopRegistryPath);
    }

    // Back to the registry and list of SetUp, asking `office` from now on.
    void startOver(const HeldBackOffice& office) {
        // Restores the registry bytes, reloads the window's list from them and points the back
        // office address at the held office.
        std::ofstream(gbkToPath(paths().shopRegistryPath), std::ios::binary) << firstRegistry_;
        reloadShopList(context());
        writeProfileValue(paths().settingsPath, "服务地址", "商家后台", office.baseUrl());
    }

    std::string seal(std::string_view plain) {
        return sealLoginCache(plain, loginCacheKey(paths().settingsPath));
    }

    // What another writer does meanwhile.
    enum class Meanwhile { kNothing, kNewLoginStored, kShopDeleted, kMarkedExpired };
    void act(Meanwhile what) {
        const std::string registry = paths().shopRegistryPath;
        switch (what) {
            case Meanwhile::kNothing:
                break;
            case Meanwhile::kNewLoginStored:
                // Stores a different login with a later time (14/06/00), as a capture running
                // alongside would.
                ASSERT_EQ(storeShopLogin(registry, {"甲店", "111", seal("PASS_ID=other"),
                                                    "2019/10/25 14/06/00"}),
                          ShopStoreResult::kStored);
                break;
            case Meanwhile::kShopDeleted:
                ASSERT_TRUE(ProfileFile::deleteSection(registry, "甲店"));
                break;
            case Meanwhile::kMarkedExpired:
                ASSERT_TRUE(writeProfileValue(registry, "甲店", "登录缓存", seal("登录已失效")));
                break;
        }
    }

    std::string firstLogin_;
    std::string firstRegistry_;
};

TEST_F(HeldAnswerTest, ACheckWritesItsOutcomeOnlyWhileTheShopHoldsTheLoginItChecked) {
    const std::string otherLogin = seal("PASS_ID=other");
    const struct {
        const char* what;
        // References bind to the namespace-scope answers, which outlive the loop.
        const std::string& answer;
        Meanwhile meanwhile;
        const char* login;  // nullptr: no section 甲店
        const char* time;
        bool superseded;
    } cases[] = {
        {"expired, nothing else", kRefusesTheLogin, Meanwhile::kNothing, "marker",
         "2019/10/25 14/05/09", false},
        {"expired, captured meanwhile", kRefusesTheLogin, Meanwhile::kNewLoginStored, "other",
         "2019/10/25 14/06/00", true},
        {"valid, captured meanwhile", kNamesTheShop, Meanwhile::kNewLoginStored, "other",
         "2019/10/25 14/06/00", true},
        {"expired, deleted meanwhile", kRefusesTheLogin, Meanwhile::kShopDeleted, nullptr, "",
         true},
        {"valid, deleted meanwhile", kNamesTheShop, Meanwhile::kShopDeleted, nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new office per case; its destructor releases any held request and stops the server.
        HeldBackOffice office(c.answer);
        startOver(office);
        CheckReport report;
        whileTheAnswerIsHeld(
            office, [&] { checkShopsOnline(context(), {}, &report); }, [&] { act(c.meanwhile); });

        // A shop superseded meanwhile is not a failure; it is listed separately.
        EXPECT_TRUE(report.ok());
        EXPECT_EQ(report.supersededShops,
                  c.superseded ? std::vector<std::string>{"甲店"} : std::vector<std::string>{});
        // A shop deleted meanwhile stays deleted: the check does not write its section back.
        if (c.login == nullptr) {
            EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());
            EXPECT_EQ(window().shopRowCount(), 0);
            continue;
        }
        // "marker" stands for the sealed expired marker; any other value means the login stored
        // meanwhile.
        const std::string login =
            std::string(c.login) == "marker" ? seal("登录已失效") : otherLogin;
        EXPECT_EQ(registryValue("甲店", "登录缓存"), login);
        EXPECT_EQ(registryValue("甲店", "更新时间"), c.time);
        EXPECT_EQ(registryValue("甲店", "店铺编号"), "111");
        ASSERT_EQ(window().shopRowCount(), 1);
        EXPECT_EQ(window().shopRow(0)->updateTime, c.time);
    }
}

TEST_F(HeldAnswerTest, ACaptureReplacesOnlyTheLoginItBeganWith) {
    const struct {
        const char* what;
        Meanwhile meanwhile;
        CaptureFailure failure;
        const char* login;  // plain; nullptr: no section 甲店
    } cases[] = {
        {"another login stored meanwhile", Meanwhile::kNewLoginStored, CaptureFailure::kSuperseded,
         "PASS_ID=other"},
        {"deleted meanwhile", Meanwhile::kShopDeleted, CaptureFailure::kSuperseded, nullptr},
        // The old login found expired by a check is the login this capture renews.
        {"old login marked expired meanwhile", Meanwhile::kMarkedExpired, CaptureFailure::kNone,
         "PASS_ID=captured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldBackOffice office(kNamesTheShop);
        startOver(office);
        CaptureResult result;
        whileTheAnswerIsHeld(
            office, [&] { result = captureShopLogin(context(), "PASS_ID=captured"); },
            [&] { act(c.meanwhile); });

        EXPECT_EQ(result.failure, c.failure);
        // A shop comes back only when the capture succeeded.
        EXPECT_EQ(result.shop.has_value(), c.failure == CaptureFailure::kNone);
        if (c.login == nullptr) {
            EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());
        } else {
            EXPECT_EQ(registryValue("甲店", "登录缓存"), seal(c.login));
        }
    }
    // The detail field carries the shop name into the failure text.
    EXPECT_EQ(captureFailureText(CaptureResult{{}, CaptureFailure::kSuperseded, "甲店"}),
              "新增店铺失败: 新增期间店铺\"甲店\"的登录已被另一次新增更换或店铺已被删除, "
              "本次登录未保存");
}

TEST_F(HeldAnswerTest, ALoginPastSixteenKilobytesIsRefusedAndTheStoredOneStays) {
    std::string bloated;  // 1000 cookies of 115 bytes: 115 KB, as one answer once set
    for (int i = 0; i < 1000; ++i) {
        bloated += "Set-Cookie: t" + std::to_string(1000 + i) + "=" + std::string(109, 'x') +
                   "; Path=/\r\n";
    }
    const struct {
        const char* what;
        std::string cookies;
        std::string answer;
        std::size_t requests;
    } cases[] = {
        {"the answer's cookies", "PASS_ID=captured", namingTheShop(bloated), 1},
        {"the browser's cookies", "PASS_ID=captured; t=" + std::string(16 * 1024, 'x'),
         kNamesTheShop, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpServer office([&](const std::string&) { return c.answer; });
        // Resets the registry to the SetUp state, which also removes anything the previous case
        // might have written.
        std::ofstream(gbkToPath(paths().shopRegistryPath), std::ios::binary) << firstRegistry_;
        writeProfileValue(paths().settingsPath, "服务地址", "商家后台", office.baseUrl());

        const CaptureResult result = captureShopLogin(context(), c.cookies);
        EXPECT_EQ(result.failure, CaptureFailure::kTooLong);
        EXPECT_FALSE(result.shop);
        EXPECT_EQ(captureFailureText(result),
                  "新增店铺失败: 登录Cookie超过16KB, 后台服务器不接受这么长的请求, 未保存");
        EXPECT_EQ(fileBytes(paths().shopRegistryPath), firstRegistry_);
        EXPECT_EQ(registryValue("甲店", "登录缓存"), firstLogin_);
        EXPECT_EQ(office.requests().size(), c.requests);
    }
}

using UsageCounterTest = MonitorFixture;

// The count is the text between the counter label and the next "&#", kept untrimmed ("1,234 "
// gives two spaces). A count of 0, a missing "&#" or an empty page all give the failure text.
TEST(UsageCounterText, ShowsTheCountAsCutOutOrTheFailureText) {
    const struct {
        const char* page;
        const char* label;
    } cases[] = {
        {"<p>累计访问：12345&#20154;</p>", "当前软件已为全网用户提供: 12345 次服务"},
        {"累计访问：1,234 &#", "当前软件已为全网用户提供: 1,234  次服务"},
        {"累计访问：0&#", "当前软件已为全网用户提供: 获取数据失败!"},
        {"累计访问：12345", "当前软件已为全网用户提供: 获取数据失败!"},
        {"", "当前软件已为全网用户提供: 获取数据失败!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usageCounterText(c.page), c.label) << c.page;
    }
}

TEST_F(UsageCounterTest, FetchesTheCounterPageOncePerRefresh) {
    startSim({});
    // The value the sim will hand out on its next counter request.
    const long long next = sim().counterValue();
    refreshUsageCounter(context());
    EXPECT_EQ(window().text(TextControl::kUsageCounter),
              "当前软件已为全网用户提供: " + std::to_string(next) + " 次服务");
    EXPECT_EQ(sim().visits(SimEndpoint::Counter), 1);

    for (const sim::SimFault& fault :
         {sim::SimFault{.reset = true}, sim::SimFault{.truncate = true}}) {
        // A refresh without a fault first puts a count in the label. The faulted refresh must then
        // replace it, so a failure overwrites an earlier success.
        refreshUsageCounter(context());
        sim().setFault(SimEndpoint::Counter, fault);
        refreshUsageCounter(context());
        EXPECT_EQ(window().text(TextControl::kUsageCounter), kUsageCounterFailedText);
        sim().clearFaults();
    }
}

// No sim was started here, so no counter address is set up.
TEST_F(UsageCounterTest, NoCounterAddressMeansNoRequestAndTheFailureText) {
    refreshUsageCounter(context());
    EXPECT_EQ(window().text(TextControl::kUsageCounter), kUsageCounterFailedText);
}

using ShopCaptureTest = MonitorFixture;

TEST_F(ShopCaptureTest, StoresNameIdSealedCookiesAndTimeOnceEvenWhenCapturedTwice) {
    startSim({shopSpec("甲店", 0, 123456)});
    fakes().clock.set(DateTime{2019, 10, 25, 14, 5, 9});
    // The sim returns UTF-8 cookies; they are converted to GBK, the form the program's calls take.
    const std::string cookies = utf8ToGbk(sim().login(gbkToUtf8("甲店")));

    const std::optional<CapturedShop> first = storeCapturedShop(context(), cookies);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->name, "甲店");
    EXPECT_EQ(first->mallId, "123456");
    fakes().clock.set(DateTime{2019, 10, 25, 15, 0, 0});
    // Capturing the same shop again renews its single section and moves its time to 15/00/00.
    ASSERT_TRUE(storeCapturedShop(context(), cookies).has_value());

    EXPECT_EQ(ProfileFile::sectionNames(paths().shopRegistryPath),
              std::vector<std::string>{"甲店"});
    EXPECT_EQ(registryValue("甲店", "店铺编号"), "123456");
    EXPECT_EQ(registryValue("甲店", "更新时间"), "2019/10/25 15/00/00");
    const std::string sealed = registryValue("甲店", "登录缓存");
    EXPECT_EQ(sealed.find("PASS_ID"), std::string::npos);  // never in plain
    const std::string unsealed = unsealLoginCache(sealed, loginCacheKey(paths().settingsPath));
    // The first cookie pair, the text before the first ';', survives sealing and unsealing.
    EXPECT_NE(unsealed.find(cookies.substr(0, cookies.find(';'))), std::string::npos);
}

TEST_F(ShopCaptureTest, ALongLoginIsStoredWholeAndUsedByTheNextUpdate) {
    // Browser logins carry many cookies: this one seals to far more than a profile value's
    // ordinary 10,239-byte read.
    startSim({shopSpec("甲店", 4)});
    const std::string cookies =
        utf8ToGbk(sim().login(gbkToUtf8("甲店"))) + "; _tracking=" + std::string(6000, 'x');
    ASSERT_TRUE(captureShopLogin(context(), cookies).shop);
    // wholeValue reads past the ordinary 10,239-byte limit, so the whole sealed value is compared.
    const std::string sealed =
        ProfileDocument::load(paths().shopRegistryPath).wholeValue("甲店", "登录缓存");
    EXPECT_GT(sealed.size(), 10239u);
    const std::string unsealed = unsealLoginCache(sealed, loginCacheKey(paths().settingsPath));
    EXPECT_TRUE(unsealed.ends_with("_tracking=" + std::string(6000, 'x'))) << unsealed.size();
    reloadShopList(context());
    // The update runs with the long stored login; shopSpec("甲店", 4) gives the 4 orders it must
    // store.
    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(storedOrders().size(), 4u);
}

TEST_F(ShopCaptureTest, NameThatDiffersOnlyInLetterCaseIsRefused) {
    startSim({shopSpec("Shop甲", 0, 111), shopSpec("SHOP甲", 0, 222)});
    ASSERT_TRUE(captureShopLogin(context(), utf8ToGbk(sim().login(gbkToUtf8("Shop甲")))).shop);
    const std::string registry = fileBytes(paths().shopRegistryPath);

    const CaptureResult other =
        captureShopLogin(context(), utf8ToGbk(sim().login(gbkToUtf8("SHOP甲"))));
    EXPECT_FALSE(other.shop);
    EXPECT_EQ(other.failure, CaptureFailure::kNameTaken);
    // The detail names the shop already registered, in its stored letter case.
    EXPECT_EQ(other.detail, "Shop甲");
    EXPECT_EQ(fileBytes(paths().shopRegistryPath), registry);
    // Capturing the first shop again still renews it.
    EXPECT_TRUE(captureShopLogin(context(), utf8ToGbk(sim().login(gbkToUtf8("Shop甲")))).shop);
}

TEST_F(ShopCaptureTest, FailuresNameTheirReason) {
    startSim({shopSpec("甲店", 0)});
    const std::string cookies = utf8ToGbk(sim().login(gbkToUtf8("甲店")));
    // Cookies that name no logged-in shop give kLogin, not a network failure.
    EXPECT_EQ(captureShopLogin(context(), "PASS_ID=forged").failure, CaptureFailure::kLogin);
    for (const sim::SimFault& fault : {sim::SimFault{.reset = true}, sim::SimFault{.status = 503},
                                       sim::SimFault{.truncate = true}}) {
        sim().setFault(SimEndpoint::MallInfo, fault);
        EXPECT_EQ(captureShopLogin(context(), cookies).failure, CaptureFailure::kNetwork);
    }
    sim().clearFaults();
    // An HTTPS back office whose certificate nobody vouches for.
    sim::SimServer tlsSim;
    sim::SimConfig config;
    // The process id in the folder name keeps test processes running at the same time apart.
    config.tlsDir = (std::filesystem::temp_directory_path() /
                     ("veltrane-capture-tls-" + std::to_string(::getpid())))
                        .string();
    const std::string base = tlsSim.start(config);
    ASSERT_FALSE(base.empty());
    writeProfileValue(paths().settingsPath, "服务地址", "商家后台", base);
    EXPECT_EQ(captureShopLogin(context(), cookies).failure, CaptureFailure::kTls);
    std::filesystem::remove_all(config.tlsDir);
    // None of the failed captures stored a section.
    EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());
}

TEST_F(ShopCaptureTest, LoginThatNamesNoShopStoresNothing) {
    startSim({shopSpec("甲店", 0)});
    EXPECT_FALSE(storeCapturedShop(context(), "PASS_ID=forged").has_value());
    sim().setFault(SimEndpoint::MallInfo, sim::SimFault{.reset = true});
    EXPECT_FALSE(
        storeCapturedShop(context(), utf8ToGbk(sim().login(gbkToUtf8("甲店")))).has_value());
    EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());
}

TEST_F(ShopCaptureTest, ButtonChecksTheAddressBarThenCapturesThePageCookies) {
    startSim({shopSpec("甲店", 0)});
    fakes().browser.setPageCookies(utf8ToGbk(sim().login(gbkToUtf8("甲店"))));
    window().setCurrentPage(Page::kNewShop);

    window().setText(TextControl::kAddressBar, "https://example.com/home");
    captureShop(context());
    ASSERT_EQ(fakes().messages.shown().size(), 1u);
    // rfind with position 0 only matches at the start, so this is a starts-with check.
    EXPECT_EQ(fakes().messages.shown()[0].text.rfind("新增店铺失败!请打开#", 0), 0u);
    EXPECT_EQ(window().currentPage(), Page::kNewShop);
    EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());

    // An address bar on the configured back office address passes the page check.
    window().setText(TextControl::kAddressBar,
                     readProfileValue(paths().settingsPath, "服务地址", "商家后台") + "/home");
    // A page nobody logged in on says so instead of nothing.
    fakes().browser.setPageCookies("PASS_ID=forged");
    captureShop(context());
    EXPECT_EQ(fakes().messages.shownTexts().back(),
              "新增店铺失败: 当前页面没有已登录的店铺, 请先在页面中登录店铺, 再点击此按钮!");
    EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());

    fakes().browser.setPageCookies(utf8ToGbk(sim().login(gbkToUtf8("甲店"))));
    captureShop(context());
    EXPECT_EQ(fakes().messages.shownTexts().back(), "添加成功! 店铺: 甲店");
    // Success switches to the shop list and leaves the capture button enabled.
    EXPECT_EQ(window().currentPage(), Page::kShops);
    EXPECT_EQ(window().shopRowCount(), 1);
    EXPECT_TRUE(window().isEnabled(Button::kCaptureShop));
}

}  // namespace
}  // namespace veltrane
