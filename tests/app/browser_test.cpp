// The embedded browser on real Qt WebEngine against the simulated back office: the fresh login,
// logging in on /home, the capture of the logged-in shop, the capture refused off the back
// office, new windows kept inside, and the address bar with its buttons.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/browser_view.h"
#include "app/click_label.h"
#include "app/program.h"
#include "app/qt_text.h"
#include "config/login_seal.h"
#include "data_folder.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::clickButton;
using testing::DataFolder;
using testing::waitUntil;
using testing::whenBoxShown;

constexpr long long kMall = 445566778;
constexpr long long kSecondMall = 778899001;
constexpr int kPageMs = 20000;

class BrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = QString::fromStdString(
            folder.startSim({testing::shop("小鹿生鲜旗舰店", 2, kMall),
                             testing::shop("云朵家居专营店", 1, kSecondMall)}));
        program = std::make_unique<Program>(folder.gbk());
        program->start();
        ASSERT_TRUE(waitUntil([&] { return c().countdownTimer->isActive(); }, kPageMs));
    }

    void TearDown() override {
        EXPECT_TRUE(program->finish());
        program.reset();
    }

    const MainWindowControls& c() { return program->window().controls(); }

    QWebEngineView* view() {
        QWidget* browser = program->window().browserWidget();
        return browser != nullptr ? browser->findChild<QWebEngineView*>() : nullptr;
    }

    // The result of a script in the page shown.
    QVariant js(const QString& script) {
        QVariant result;
        bool done = false;
        view()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, kPageMs)) << script.toStdString();
        return result;
    }

    // Waits until the address bar shows `address` and its page has loaded.
    bool waitForPage(const QString& address) {
        return waitUntil(
            [&] {
                return c().addressBar->text() == address &&
                       view()->page()->url().toString() == address &&
                       js(u"document.readyState"_s).toString() == u"complete"_s;
            },
            kPageMs);
    }

    // 按钮_增加店铺 (or a double click in the shop list): the back office's login page in the
    // browser page.
    void freshLogin(bool byDoubleClick = false) {
        if (byDoubleClick) {
            QTest::mouseDClick(c().shopList->viewport(), Qt::LeftButton);
        } else {
            c().addShop->click();
        }
        ASSERT_EQ(c().tabs->currentIndex(), 3);
        ASSERT_NE(view(), nullptr) << "the browser module did not load";
        ASSERT_TRUE(waitForPage(base + u"/home"_s));
    }

    // Whether the page shown is the back office's login form.
    bool showsLoginForm() {
        return js(u"document.getElementById('password') !== null && "
                  u"!document.body.innerText.includes('当前店铺')"_s)
            .toBool();
    }

    // Logs the shop in through the login form, as a user would.
    void logIn(long long mall = kMall) {
        js(u"document.getElementById('mall').value = '%1';"
           u"document.getElementById('password').value = 'secret';"
           u"document.getElementById('submit').click();"_s.arg(mall));
        ASSERT_TRUE(waitUntil(
            [&] {
                return program->browser().currentPageCookies().find("PASS_ID=") !=
                           std::string::npos &&
                       js(u"document.body ? document.body.innerText : ''"_s)
                           .toString()
                           .contains(u"当前店铺"_s);
            },
            kPageMs));
    }

    DataFolder folder;
    QString base;
    std::unique_ptr<Program> program;
};

TEST_F(BrowserTest, AFreshLoginThenTheCaptureStoresTheShopSealed) {
    // A cache and a login left from an earlier session.
    for (const char* name : {"cache", "cookie"}) {
        std::filesystem::create_directories(folder.file(name));
        std::ofstream(folder.file(name) / "earlier") << "left over";
    }
    freshLogin();
    EXPECT_FALSE(std::filesystem::exists(folder.file("cache") / "earlier"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("cookie") / "earlier"));
    QWidget* browser = program->window().browserWidget();
    EXPECT_EQ(browser->objectName(), u"精易Web浏览器1"_s);
    EXPECT_EQ(browser->geometry(), QRect(4, 30, 1238, 435));
    EXPECT_EQ(js(u"navigator.userAgent"_s).toString(), programUserAgent());

    logIn();
    QString notice;
    whenBoxShown([&](QMessageBox* box) {
        notice = box->text();
        clickButton(box, u"确定"_s);
    });
    c().captureShop->click();
    ASSERT_TRUE(
        waitUntil([&] { return !notice.isEmpty() && c().tabs->currentIndex() == 0; }, kPageMs));
    EXPECT_EQ(notice, u"添加成功! 店铺: 小鹿生鲜旗舰店"_s);
    EXPECT_TRUE(waitUntil([&] { return c().captureShop->isEnabled(); }));

    EXPECT_EQ(folder.profileValue("店铺.cfg", "小鹿生鲜旗舰店", "店铺编号"), "445566778");
    const std::string sealed = folder.profileValue("店铺.cfg", "小鹿生鲜旗舰店", "登录缓存");
    EXPECT_EQ(sealed.find("PASS_ID"), std::string::npos) << "stored in the clear";
    const std::string cookies =
        unsealLoginCache(sealed, loginCacheKey(folder.gbk() + "/db/设置.cfg"));
    EXPECT_NE(cookies.find("PASS_ID="), std::string::npos);
    EXPECT_FALSE(folder.profileValue("店铺.cfg", "小鹿生鲜旗舰店", "更新时间").empty());
    ASSERT_TRUE(waitUntil([&] { return program->window().shopModel().rowCount() == 1; }));
    EXPECT_EQ(c().shopNavigation->text(), u"店铺登录[1/1]"_s);

    // The login the back office was asked about is the one of the page the browser showed.
    const std::size_t at = cookies.find("PASS_ID=");
    const std::string passId = cookies.substr(at, cookies.find(';', at) - at);
    const auto requests = folder.sim().requests();
    const auto asked = std::find_if(requests.rbegin(), requests.rend(), [](const auto& r) {
        return r.endpoint == sim::SimEndpoint::MallInfo;
    });
    ASSERT_NE(asked, requests.rend());
    EXPECT_NE(asked->cookie.find(passId), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("cookie")));
}

TEST_F(BrowserTest, TwoShopsAreAddedOneAfterTheOtherInOneRun) {
    // As a user does it: log in, capture, read the notice and answer it, then a moment later
    // ask for the next shop's login page.
    const struct {
        long long mall;
        const char* name;
    } shops[] = {{kMall, "小鹿生鲜旗舰店"}, {kSecondMall, "云朵家居专营店"}};
    for (const auto& shop : shops) {
        SCOPED_TRACE(shop.mall);
        QTest::qWait(800);
        // The real back office takes its time to answer: the login page is still on its way
        // when the engine's cache clear completes.
        sim::SimFault slow;
        slow.delayMs = 1500;
        slow.times = 1;
        folder.sim().setFault(sim::SimEndpoint::Home, slow);
        freshLogin();
        ASSERT_TRUE(waitUntil([&] { return showsLoginForm(); }, kPageMs))
            << "the fresh login still shows the earlier shop";
        EXPECT_EQ(program->browser().currentPageCookies().find("PASS_ID="), std::string::npos);
        logIn(shop.mall);
        QString notice;
        whenBoxShown([&](QMessageBox* box) {
            notice = box->text();
            QTimer::singleShot(600, box, [box] { clickButton(box, u"确定"_s); });
        });
        c().captureShop->click();
        ASSERT_TRUE(
            waitUntil([&] { return notice == u"添加成功! 店铺: "_s + toQt(shop.name); }, kPageMs));
        ASSERT_TRUE(waitUntil([&] { return testing::visibleMessageBox() == nullptr; }));
        EXPECT_EQ(folder.profileValue("店铺.cfg", shop.name, "店铺编号"),
                  std::to_string(shop.mall));
    }
    EXPECT_TRUE(waitUntil([&] { return program->window().shopModel().rowCount() == 2; }));
}

TEST_F(BrowserTest, TheNavigationLabelsLeaveTheBrowserPageAndEachAddShopStartsAFreshLogin) {
    // All with the mouse, as a user does it.
    QTest::mouseClick(c().addShop, Qt::LeftButton);
    ASSERT_EQ(c().tabs->currentIndex(), 3);
    ASSERT_NE(view(), nullptr) << "the browser module did not load";
    ASSERT_TRUE(waitForPage(base + u"/home"_s));
    logIn();
    const struct {
        ClickLabel* label;
        int page;
    } walk[] = {{c().orderNavigation, 1}, {c().shopNavigation, 0}, {c().settingsNavigation, 2}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& step : walk) {
            SCOPED_TRACE(step.label->objectName().toStdString());
            QTest::mouseClick(step.label, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return c().tabs->currentWidget()->isVisible(); }));
            EXPECT_EQ(c().tabs->currentIndex(), step.page);
            EXPECT_EQ(program->state().currentPage(), static_cast<Page>(step.page));
            EXPECT_FALSE(program->window().browserWidget()->isVisible());
            EXPECT_EQ(c().slideBar->x(), step.label->x());
        }
        // Back on 店铺登录, the next shop starts from the login form again.
        QTest::mouseClick(c().shopNavigation, Qt::LeftButton);
        ASSERT_EQ(c().tabs->currentIndex(), 0);
        QTest::mouseClick(c().addShop, Qt::LeftButton);
        ASSERT_EQ(c().tabs->currentIndex(), 3);
        EXPECT_TRUE(program->window().browserWidget()->isVisible());
        ASSERT_TRUE(waitUntil([&] { return showsLoginForm(); }, kPageMs))
            << "the browser page still shows the earlier login";
        EXPECT_EQ(program->browser().currentPageCookies().find("PASS_ID="), std::string::npos);
        logIn(kSecondMall);
    }
}

TEST_F(BrowserTest, ACaptureWithTheAddressBarOffTheBackOfficeShowsTheNotice) {
    freshLogin();
    logIn();
    // Typed, not opened: the address bar decides, not the page shown.
    const QString typed = QString(base).replace(u"127.0.0.1"_s, u"localhost"_s) + u"/home"_s;
    c().addressBar->selectAll();
    QTest::keyClicks(c().addressBar, typed);
    QString notice;
    whenBoxShown([&](QMessageBox* box) {
        notice = box->text();
        clickButton(box, u"确定"_s);
    });
    c().captureShop->click();
    ASSERT_TRUE(waitUntil([&] { return !notice.isEmpty(); }, kPageMs));
    EXPECT_EQ(notice,
              u"新增店铺失败!请打开#"_s + base + u"/#登录后再点击此按钮!多次失败请联系作者!!"_s);
    EXPECT_TRUE(waitUntil([&] { return c().captureShop->isEnabled(); }));
    EXPECT_EQ(c().tabs->currentIndex(), 3);
    EXPECT_FALSE(std::filesystem::exists(folder.file("db/店铺.cfg")));
}

TEST_F(BrowserTest, NewWindowsOpenInsideAndTheAddressBarFollowsEveryLoad) {
    freshLogin(true);
    const auto windows = QApplication::topLevelWidgets().size();
    const QString group = base + u"/group310.html?group_order_id=42&uid=7"_s;
    js(u"window.open('/group310.html?group_order_id=42&uid=7', '_blank'); true"_s);
    ASSERT_TRUE(waitForPage(group));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    // Enter in the address bar opens what was typed; back and forward walk the history.
    c().addressBar->selectAll();
    QTest::keyClicks(c().addressBar, base + u"/home"_s);
    QTest::keyClick(c().addressBar, Qt::Key_Return);
    ASSERT_TRUE(waitForPage(base + u"/home"_s));
    c().browserBack->click();
    ASSERT_TRUE(waitForPage(group));
    c().browserForward->click();
    ASSERT_TRUE(waitForPage(base + u"/home"_s));
    // Text typed into the bar and not opened goes with the next load, even of the same page.
    c().addressBar->selectAll();
    QTest::keyClicks(c().addressBar, u"typed, not opened"_s);
    c().browserReload->click();
    ASSERT_TRUE(waitForPage(base + u"/home"_s));
    c().addressBar->selectAll();
    QTest::keyClicks(c().addressBar, u"typed, not opened"_s);
    c().addShop->click();
    ASSERT_TRUE(waitForPage(base + u"/home"_s));
}

}  // namespace
}  // namespace veltrane
