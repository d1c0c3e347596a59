// Share links and the order list's open, copy, check and uncheck commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/profile_file.h"
#include "core/message_codes.h"
#include "links/share_link.h"
#include "links/share_link_commands.h"
#include "tests/orders/monitor_fixture.h"

namespace veltrane {
namespace {

constexpr const char* kStorefront = "https://mobile.example.test";

class ShareLinkTest : public MonitorFixture {
  protected:
    void SetUp() override {
        writeProfileValue(paths().settingsPath, "服务地址", "移动商城", kStorefront);
        writeProfileValue(paths().shopRegistryPath, "甲店", "店铺编号", "123456");
        writeProfileValue(paths().shopRegistryPath, "乙店", "店铺编号", "777");
        std::vector<OrderRow> rows;
        const char* shops[] = {"甲店", "乙店", "甲店", "丙店", "乙店"};
        for (int i = 0; i < 5; ++i) {
            OrderRow row;
            row.number = std::to_string(i + 1);
            row.shopName = shops[i];
            row.groupId = std::to_string(900 + i);
            rows.push_back(row);
        }
        window().setOrderRows(rows);
    }

    static std::string link(const std::string& id, const std::string& group) {
        return std::string(kStorefront) + "/group310.html?refer_share_uid=" + id +
               "&refer_share_channel=&uid=" + id + "&group_order_id=" + group;
    }
};

TEST(ShareLinkFor, PutsTheShopIdTwiceAndTheGroupLastUnencoded) {
    EXPECT_EQ(shareLinkFor("https://mobile.yangkeduo.com", "123456", "987654321"),
              "https://mobile.yangkeduo.com/group310.html?refer_share_uid=123456"
              "&refer_share_channel=&uid=123456&group_order_id=987654321");
    EXPECT_EQ(shareLinkFor("https://m.test/", "", ""),
              "https://m.test/group310.html?refer_share_uid=&refer_share_channel=&uid="
              "&group_order_id=");
}

TEST_F(ShareLinkTest, RowLinkTakesTheIdOfTheRowsShopFromTheRegistry) {
    EXPECT_EQ(buildShareLink(context(), 0), link("123456", "900"));
    EXPECT_EQ(buildShareLink(context(), 3), link("", "903"));  // shop without section
    EXPECT_EQ(buildShareLink(context(), -1), link("", ""));    // no such row
}

TEST_F(ShareLinkTest, CopyCheckedPutsOneLinePerCheckedRowInListOrder) {
    window().setOrderChecked(4, true);
    window().setOrderChecked(0, true);
    window().setOrderChecked(2, true);

    copyCheckedShareLinks(context());

    EXPECT_EQ(fakes().shell.clipboardText(), link("123456", "900") + "\r\n" +
                                                 link("123456", "902") + "\r\n" +
                                                 link("777", "904") + "\r\n");
    const std::vector<TimedMessage> shown = fakes().messages.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "复制选中分享成团链接成功！");
    EXPECT_EQ(shown[0].title, "复制操作：");
    EXPECT_EQ(shown[0].style, kStyleOk);
    EXPECT_EQ(shown[0].owner, MessageOwner::kMainWindow);
}

TEST_F(ShareLinkTest, CopyCheckedWithNothingCheckedKeepsTheClipboardAndSaysNothingIsChecked) {
    fakes().shell.setClipboardText("old");
    copyCheckedShareLinks(context());
    EXPECT_EQ(fakes().shell.clipboardText(), "old");
    const std::vector<TimedMessage> shown = fakes().messages.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "请先勾选需要复制分享成团链接的订单!");
    EXPECT_EQ(shown[0].title, "复制操作：");
    EXPECT_EQ(shown[0].owner, MessageOwner::kMainWindow);
}

TEST_F(ShareLinkTest, CopyCurrentPutsTheCurrentRowsLinkWithoutLineBreak) {
    window().setCurrentOrderRow(1);
    copyCurrentShareLink(context());
    EXPECT_EQ(fakes().shell.clipboardText(), link("777", "901"));
    EXPECT_EQ(fakes().messages.shownTexts(),
              std::vector<std::string>{"复制当前分享成团链接成功！"});
}

TEST_F(ShareLinkTest, OpenCurrentAsksAndOpensOnlyOnOk) {
    window().setCurrentOrderRow(2);
    for (int answer : {kResultCancel, kResultTimedOut}) {
        fakes().messages.queueAnswer(answer);
        openCurrentShareLink(context());
    }
    EXPECT_TRUE(fakes().shell.openedLinks().empty());

    fakes().messages.queueAnswer(kResultOk);
    openCurrentShareLink(context());
    EXPECT_EQ(fakes().shell.openedLinks(), std::vector<std::string>{link("123456", "902")});
    const TimedMessage asked = fakes().messages.shown().back();
    EXPECT_EQ(asked.text, "将打开当前订单的分享成团链接,是否继续?");
    EXPECT_EQ(asked.title, "打开分享成团链接");
    EXPECT_EQ(asked.style, kStyleOkCancelInfo);
}

TEST_F(ShareLinkTest, OpenCheckedOpensEveryCheckedRowWithoutAsking) {
    window().setOrderChecked(1, true);
    window().setOrderChecked(3, true);
    openCheckedShareLinks(context());
    EXPECT_EQ(fakes().shell.openedLinks(),
              (std::vector<std::string>{link("777", "901"), link("", "903")}));
    EXPECT_TRUE(fakes().messages.shown().empty());
}

TEST_F(ShareLinkTest, CheckAllAndUncheckAll) {
    window().setOrderChecked(1, true);
    checkAllOrders(context());
    EXPECT_EQ(window().checkedOrderRows().size(), 5u);
    uncheckAllOrders(context());
    EXPECT_TRUE(window().checkedOrderRows().empty());
}

}  // namespace
}  // namespace veltrane
