#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/qt_shell.h"
#include "app/qt_sound.h"
#include "app/qt_text.h"
#include "app/timed_message_box.h"
#include "core/fake_services.h"
#include "qt_test_env.h"
#include "resources/embedded_data.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(FindPcm, EmbeddedChime) {
    const auto layout = findPcm(resources::newOrderSoundWav());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->channels, 1);
    EXPECT_EQ(layout->sampleRate, 16000);
    EXPECT_EQ(layout->dataOffset, 78u);
    EXPECT_EQ(layout->dataBytes, 87552u);
}

TEST(FindPcm, DamagedImagesGiveNothing) {
    const auto chime = resources::newOrderSoundWav();
    const std::vector<std::uint8_t> good(chime.begin(), chime.end());
    struct Case {
        const char* what;
        std::size_t offset;  // byte to change, or the length to cut to when `cut`
        std::uint8_t value;
        bool cut;
    };
    const Case cases[] = {
        {"empty", 0, 0, true},
        {"header only", 12, 0, true},
        {"not RIFF", 0, 'X', false},
        {"not WAVE", 8, 'X', false},
        {"8-bit samples", 34, 8, false},
        {"not PCM", 20, 3, false},
        {"data cut short", 1000, 0, true},
        {"chunk length past the end", 43, 0x7F, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        if (c.cut) {
            bad.resize(c.offset);
        } else {
            bad[c.offset] = c.value;
        }
        EXPECT_FALSE(findPcm(bad)) << c.what;
    }
}

TEST(QtSound, PlaysFromAnyThreadWithoutWaiting) {
    QtSound sound;
    std::thread worker([&] { sound.playNewOrderSound(); });
    worker.join();  // returned without the GUI thread
    EXPECT_EQ(sound.starts(), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return sound.starts() == 1; }));
    sound.playNewOrderSound();  // again, while it may still sound: starts over
    EXPECT_EQ(sound.starts(), 2);
}

TEST(QtShell, OnlyAbsoluteNonFileLinksAreOpened) {
    const struct {
        QString link;
        bool openable;
    } cases[] = {
        {u"https://mobile.yangkeduo.com/group310.html?group_order_id=1"_s, true},
        {u"tencent://message/?Menu=yes&uin=1"_s, true},
        {u"mobile.yangkeduo.com/group310.html"_s, false},
        {u"file:///usr/bin/xterm"_s, false},
        {u""_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtShell::isOpenable(c.link), c.openable) << c.link.toStdString();
    }
}

TEST(QtShell, ClipboardFromAWorkerArrivesOnTheGuiThread) {
    QtShell shell;
    shell.setClipboardText("复制的链接");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"复制的链接"_s);
    std::thread worker([&] { shell.setClipboardText("https://a/b"); });
    worker.join();
    EXPECT_TRUE(testing::waitUntil(
        [] { return QGuiApplication::clipboard()->text() == u"https://a/b"_s; }));
}

TEST(QtShell, ALinkNoBrowserTakesGoesToTheClipboardWithANotice) {
    TimedMessenger messenger;
    QStringList handed;
    bool browserThere = false;
    QtShell shell(&messenger, [&](const QUrl& url) {
        handed << url.toString();
        return browserThere;
    });
    const QString first = u"https://m.test/group310.html?group_order_id=1"_s;
    const QString second = u"https://m.test/group310.html?group_order_id=2"_s;
    const struct {
        const char* what;
        QStringList links;
        QString clipboard;
        QString notice;
    } cases[] = {
        {"one link",
         {first},
         first,
         u"没有找到可以打开链接的浏览器,链接已复制到剪贴板,请粘贴到浏览器中打开:\r\n"_s + first},
        {"links opened in one go share one notice",
         {first, second},
         first + u"\r\n"_s + second + u"\r\n"_s,
         u"没有找到可以打开链接的浏览器,2个链接已复制到剪贴板(每行一个),请粘贴到浏览器中打开。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handed.clear();
        QGuiApplication::clipboard()->setText(u"before"_s);
        QStringList notices;
        testing::whenBoxShown([&](QMessageBox* box) {
            notices << box->windowTitle() + u"|"_s + box->text();
            testing::clickButton(box, u"确定"_s);
        });
        for (const QString& link : c.links) {
            shell.openLink(fromQt(link));
        }
        EXPECT_EQ(handed, c.links) << "each link is offered to the system first";
        ASSERT_TRUE(testing::waitUntil([&] { return !notices.isEmpty(); }));
        EXPECT_EQ(notices, QStringList{u"打开链接|"_s + c.notice});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
    }

    // A browser that takes the link: no notice, the clipboard as it was.
    browserThere = true;
    QGuiApplication::clipboard()->setText(u"before"_s);
    shell.openLink(fromQt(first));
    QApplication::processEvents();
    EXPECT_EQ(testing::visibleMessageBox(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
}

TEST(QtShell, AFolderOpensAsALocalFileOrGoesToTheClipboardWithANotice) {
    RecordingMessageBox boxes;
    QList<QUrl> handed;
    bool managerThere = true;
    QtShell shell(&boxes, [&](const QUrl& url) {
        handed << url;
        return managerThere;
    });
    shell.openFolder(u"/home/用户/数据"_s);
    EXPECT_EQ(handed, QList<QUrl>{QUrl(u"file:///home/用户/数据"_s)});
    EXPECT_TRUE(boxes.shown().empty());

    managerThere = false;
    shell.openFolder(u"/home/用户/数据"_s);
    ASSERT_EQ(boxes.shownTexts(),
              std::vector<std::string>{
                  "没有找到可以打开文件夹的程序,路径已复制到剪贴板:\r\n/home/用户/数据"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"/home/用户/数据"_s);
}

TEST(TimedMessenger, ShowsTheWorkflowsGbkMessages) {
    TimedMessenger messenger;
    QString title, text;
    testing::whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        testing::clickButton(box, u"确定"_s);
    });
    TimedMessage message;
    message.text = "添加成功!";
    message.owner = MessageOwner::kMainWindow;  // no main window: shown without an owner
    EXPECT_EQ(messenger.showTimedMessage(message), kResultOk);
    EXPECT_EQ(text, u"添加成功!"_s);
    EXPECT_EQ(title, u"友情提醒"_s);

    // A shop name is shown as it is named, never read as markup.
    QLabel* shown = nullptr;
    QString shownText;
    testing::whenBoxShown([&](QMessageBox* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().contains(u"店铺"_s)) {
                shown = label;
                shownText = label->text();
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        testing::clickButton(box, u"确定"_s);
    });
    message.text = "添加成功! 店铺: <b>店</b><img src=x>";
    messenger.showTimedMessage(message);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shownText, u"添加成功! 店铺: <b>店</b><img src=x>"_s);
}

}  // namespace
}  // namespace veltrane
