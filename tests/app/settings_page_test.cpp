// The page 软件设置 on the real window and window state with recording services: a control for
// every setting of the table, refusals in the table's words with nothing written, values that
// reach the file one key at a time and values from the file that reach the page, and the robot
// dialog's refusals.
#include "app/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/qt_window_state.h"
#include "app/robot_dialog.h"
#include "app/robot_editing.h"
#include "app/robot_panel.h"
#include "app/timed_message_box.h"
#include "config/profile_file.h"
#include "config/settings.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/message_codes.h"
#include "data_folder.h"
#include "push/delivery_queue.h"
#include "push/push_paths.h"
#include "qt_test_env.h"
#include "text/charset.h"
#include "tool_commands.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::DataFolder;
using testing::waitUntil;

// Upper bound in milliseconds for each waitUntil on window state, layout or worker results.
constexpr int kStateMs = 30000;

// The fixture drives the real MainWindow with a QtWindowState over it and an AppContext on fake
// services. The context points at a fresh data folder whose db folder exists but holds no settings
// file. Folders that the page asks to open are recorded in openedFolders instead of being opened.
class SettingsPageTest : public ::testing::Test {
  protected:
    SettingsPageTest() : window(messenger), state(window), context(state, fakes.services()) {
        // Only the db folder is created. No settings file is written, which
        // TabbingThroughAValueLeftAsShownWritesNothing relies on.
        std::filesystem::create_directories(folder.path() / "db");
        context.setPaths(makeAppPaths(folder.gbk()));
        page().attach(context, [this](const QString& opened) { openedFolders << opened; });
        window.show();
        window.navigateTo(Page::kSettings);
    }
    // The context's workers are shut down before the messenger.
    ~SettingsPageTest() override {
        context.workers.shutdown();
        messenger.shutDown();
    }

    SettingsPage& page() { return *window.controls().settingsPage; }
    std::string settingsPath() const { return context.settingsPath(); }
    // "(none)" is the fallback so that a key missing from the file can be told apart from one
    // stored empty.
    std::string stored(std::string_view section, std::string_view key) const {
        return readProfileValue(settingsPath(), section, key, "(none)");
    }
    // Leaves the page and comes back to it, as a click on the labels does.
    void showAgain() {
        window.navigateTo(Page::kShops);
        window.navigateTo(Page::kSettings);
    }
    // Sends a synthetic FocusOut with the Tab reason, so the page's check-and-store on leaving a
    // control runs without moving real focus.
    static void leave(QWidget* control) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(control, &out);
    }
    // Selecting everything first makes the key clicks replace the shown text instead of appending
    // to it.
    static void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        leave(edit);
    }
    std::vector<std::string> boxTexts() const { return fakes.messages.shownTexts(); }

    DataFolder folder;
    TimedMessenger messenger;
    MainWindow window;
    QtWindowState state;
    FakeServices fakes;
    QStringList openedFolders;
    AppContext context;  // last: its workers are joined first
};

// What the table walk types into each line edit: a value the table refuses, with its words
// exactly, and one it takes.
struct TypedCase {
    // The field is compared with SettingSpec::key to find the case for a setting.
    std::string_view key;
    QString refused;
    std::string words;
    // A null value here (the 证书文件 case) means the test uses the path of a certificate file it
    // wrote itself.
    QString taken;
};

// The refused values sit just past the table's ranges or have a malformed address. 更新特征's refusal
// is 10240 characters, one more than the 10239-byte limit.
const TypedCase kTyped[] = {
    {"更新间隔", u"3"_s, "短时间内更新不能过于频繁,必须大于5分钟", u"9"_s},
    {"同时更新店铺数", u"0"_s, "同时更新店铺数必须是1到32之间的整数(个)", u"4"_s},
    {"更新特征", QString(10240, u'x'), "更新特征无法保存:不能含有换行,也不能超过10239字节",
     u"abc"_s},
    {"成团时限", u"0"_s, "成团时限必须是1到8760之间的整数(小时)", u"48"_s},
    {"提醒时限", u"2h"_s, "提醒时限必须是0到8760之间的整数(小时)", u"0"_s},
    {"历史保留天数", u"3651"_s, "历史保留天数必须是1到3650之间的整数(天)", u"30"_s},
    {"商家后台", u"mms.example.com"_s, "商家后台必须是以 http:// 或 https:// 开头的网址",
     u"http://127.0.0.1:8080"_s},
    {"移动商城", u"ftp://m.example.com"_s, "移动商城必须是以 http:// 或 https:// 开头的网址",
     u"https://m.example.com"_s},
    {"计数页面", u"https://"_s, "计数页面必须是以 http:// 或 https:// 开头的网址",
     u"https://count.example.com/c"_s},
    {"联系作者", u"qq 123"_s, "联系作者必须是以 http:// 或 https:// 开头的网址",
     u"https://example.com/contact"_s},
    {"证书文件", u"/no/such/ca.pem"_s, "证书文件必须是一个存在且可以读取的文件", {}},
};

// Three settings whose control objectName does not follow the "设置_" plus key pattern.
const std::map<std::string_view, QString> kLegacyNames = {
    {"更新间隔", u"编辑框_更新间隔"_s},
    {"更新特征", u"编辑框_设置_更新特征"_s},
    {"更新提示", u"选择框_更新提示"_s},
};

// For example, 成团时限 gives 设置_成团时限, and 更新提示 gives 选择框_更新提示 from the map above.
QString expectedName(const SettingSpec& spec) {
    const auto legacy = kLegacyNames.find(spec.key);
    return legacy != kLegacyNames.end() ? legacy->second : u"设置_"_s + toQt(spec.key);
}

TEST_F(SettingsPageTest, EverySettingOfTheTableHasAControlThatRefusesInTheTablesWordsAndSaves) {
    // A readable file is needed because the certificate setting is accepted only when its path
    // exists and can be read.
    const std::string caFile = folder.gbk() + "/ca.pem";
    std::ofstream(gbkToPath(caFile)) << "-----BEGIN CERTIFICATE-----\n";
    page().controls().advancedToggle->click();
    for (const SettingSpec& spec : settingTable()) {
        SCOPED_TRACE(gbkToUtf8(spec.key));
        QWidget* control = page().findChild<QWidget*>(expectedName(spec));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(page().control(spec), control);
        auto* edit = qobject_cast<QLineEdit*>(control);
        // Switches are only checked for their widget type here; their saving is covered by
        // SwitchesAreSavedWhenToggled.
        if (spec.kind == SettingKind::kSwitch) {
            ASSERT_NE(qobject_cast<QCheckBox*>(control), nullptr);
            continue;
        }
        ASSERT_NE(edit, nullptr);
        const auto typed = std::find_if(std::begin(kTyped), std::end(kTyped),
                                        [&](const TypedCase& c) { return c.key == spec.key; });
        // Line edits without a TypedCase are only checked to exist and to match page().control.
        if (typed == std::end(kTyped)) {
            continue;
        }
        // The raw bytes of the settings file before the refusal, so any write caused by a refused
        // value shows up as a difference.
        const std::string before = folder.bytes("db/设置.cfg");
        const QString shown = edit->text();
        fakes.messages.clear();
        // Only the 10240-character 更新特征 value takes this branch.
        if (typed->refused.size() > 100) {
            edit->setText(typed->refused);  // as a paste would
            leave(edit);
        } else {
            type(edit, typed->refused);
        }
        // Exactly one message box, in the table's words.
        EXPECT_EQ(boxTexts(), std::vector<std::string>{typed->words});
        EXPECT_EQ(folder.bytes("db/设置.cfg"), before);
        EXPECT_EQ(edit->text(), shown);  // the stored value is back

        // The null `taken` of the certificate case is replaced by the file written at the start of
        // the test.
        const QString taken = typed->taken.isNull() ? toQt(caFile) : typed->taken;
        fakes.messages.clear();
        type(edit, taken);
        EXPECT_TRUE(boxTexts().empty());
        // The file holds the text exactly as typed, converted back by fromQt.
        EXPECT_EQ(stored(spec.section, spec.key), fromQt(taken));
    }
}

// Typing 4 is refused: the box shows 5 again and the countdown stays at 0. Typing 12 is stored and
// restarts the countdown at 12 × 60 = 720 seconds.
TEST_F(SettingsPageTest, ARefusedIntervalKeepsTheCountdownAndAGoodOneRestartsIt) {
    QLineEdit* interval = page().controls().updateInterval;
    type(interval, u"4"_s);
    EXPECT_EQ(state.text(TextControl::kUpdateInterval), "5");
    EXPECT_EQ(context.countdownSeconds.load(), 0);
    type(interval, u"12"_s);
    EXPECT_EQ(context.countdownSeconds.load(), 720);
    EXPECT_EQ(state.text(TextControl::kUpdateInterval), "12");
}

// The interval box takes what `veltrane-tool config` takes, refuses the rest in the same
// words, and stores a number as the table writes it.
TEST_F(SettingsPageTest, TheIntervalBoxRefusesWhatTheTableRefusesAndStoresTheNumberItTakes) {
    QLineEdit* interval = page().controls().updateInterval;
    const std::string before = stored("综合配置", "更新间隔");
    for (const QString& refused :
         {u"2000000000"_s, u"99999999999999999999"_s, u"10abc"_s, u" 7"_s, u"-1"_s, u"1441"_s}) {
        SCOPED_TRACE(refused.toStdString());
        fakes.messages.clear();
        type(interval, refused);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"更新间隔必须是5到1440之间的整数(分钟)"});
        EXPECT_EQ(interval->text(), u"5"_s);
        EXPECT_EQ(stored("综合配置", "更新间隔"), before);
        EXPECT_EQ(context.countdownSeconds.load(), 0);
    }
    // Leading zeros are accepted but normalised: box and file both show 10, and the countdown
    // restarts at 10 × 60 = 600 seconds.
    type(interval, u"0010"_s);
    EXPECT_EQ(interval->text(), u"10"_s);
    EXPECT_EQ(stored("综合配置", "更新间隔"), "10");
    EXPECT_EQ(context.countdownSeconds.load(), 600);
}

// Counts the refusals already shown when the watched page is shown.
class ShowWatch : public QObject {
  public:
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) {}
    // The filter returns false, so the Show event still reaches the page after the callback has
    // run.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shown_();
        }
        return false;
    }

  private:
    std::function<void()> shown_;
};

// The edit gets real keyboard focus, so switching pages takes focus from it. The filter on the
// orders page records how many refusals had been shown when that page received its Show event. A
// count of 1 means the refusal came before the page showed.
TEST_F(SettingsPageTest, LeavingThePageRefusesTheValueBeingEditedBeforeTheNextPageShows) {
    auto* edit = page().findChild<QLineEdit*>(u"设置_提醒时限"_s);
    ASSERT_NE(edit, nullptr);
    const QString shown = edit->text();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }, kStateMs));
    edit->selectAll();
    QTest::keyClicks(edit, u"2h"_s);
    // 99 marks a callback that never ran.
    std::size_t refusalsAtShow = 99;
    ShowWatch watch([&] { refusalsAtShow = boxTexts().size(); });
    window.controls().tabs->widget(static_cast<int>(Page::kOrders))->installEventFilter(&watch);
    window.navigateTo(Page::kOrders);
    EXPECT_EQ(refusalsAtShow, 1u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"提醒时限必须是0到8760之间的整数(小时)"});
    EXPECT_EQ(edit->text(), shown);
}

// The defaults are 更新提示 off and 新单通知 on. Each click, at a point near the left edge and vertically
// centred, flips one switch and stores 真 or 假 at once.
TEST_F(SettingsPageTest, SwitchesAreSavedWhenToggled) {
    auto* notice = page().findChild<QCheckBox*>(u"选择框_更新提示"_s);
    auto* desktop = page().findChild<QCheckBox*>(u"设置_新单通知"_s);
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(desktop, nullptr);
    EXPECT_FALSE(notice->isChecked());
    EXPECT_TRUE(desktop->isChecked());
    QTest::mouseClick(notice, Qt::LeftButton, {}, QPoint(6, notice->height() / 2));
    QTest::mouseClick(desktop, Qt::LeftButton, {}, QPoint(6, desktop->height() / 2));
    EXPECT_EQ(stored("综合配置", "更新提示"), "真");
    EXPECT_TRUE(state.updateNoticeChecked());
    EXPECT_EQ(stored("综合配置", "新单通知"), "假");
}

// Values written straight into the file reach the page only when it is shown again. The interval
// of 30 also restarts the countdown at 1800 seconds, and 更新特征 and 更新提示 reach the window state as
// well.
TEST_F(SettingsPageTest, ValuesStoredElsewhereShowWhenThePageIsShownAgain) {
    writeProfileValue(settingsPath(), "综合配置", "成团时限", "72");
    writeProfileValue(settingsPath(), "综合配置", "更新特征", "外部");
    writeProfileValue(settingsPath(), "综合配置", "更新提示", "真");
    writeProfileValue(settingsPath(), "服务地址", "计数页面", "https://count.example.com/c");
    writeProfileValue(settingsPath(), "综合配置", "更新间隔", "30");
    showAgain();
    EXPECT_EQ(page().controls().updateInterval->text(), u"30"_s);
    EXPECT_EQ(context.countdownSeconds.load(), 1800);
    EXPECT_EQ(page().findChild<QLineEdit*>(u"设置_成团时限"_s)->text(), u"72"_s);
    EXPECT_EQ(page().controls().updateFeature->text(), u"外部"_s);
    EXPECT_EQ(state.text(TextControl::kUpdateFeature), "外部");
    EXPECT_TRUE(page().controls().updateNotice->isChecked());
    EXPECT_TRUE(state.updateNoticeChecked());
    EXPECT_EQ(page().findChild<QLineEdit*>(u"设置_计数页面"_s)->text(),
              u"https://count.example.com/c"_s);

    // The window's own save at closing writes its three settings and leaves the others.
    writeProfileValue(settingsPath(), "综合配置", "提醒时限", "5");
    // 提醒时限 was written after the page was shown. Its value of 5 surviving shows that this save
    // leaves settings other than the window's three untouched.
    ASSERT_TRUE(saveSettings(context));
    EXPECT_EQ(stored("综合配置", "提醒时限"), "5");
    EXPECT_EQ(stored("综合配置", "成团时限"), "72");
    EXPECT_EQ(stored("综合配置", "更新特征"), "外部");
}

// veltrane-tool config on the page's data folder: its exit code, and what it printed.
struct ToolRun {
    int exit = 0;
    std::string out;
    std::string err;
};

// Runs the tool's config command in-process against the same data folder and captures its exit
// code and both output streams.
ToolRun configTool(const std::filesystem::path& folder, std::vector<std::string> words) {
    std::vector<std::string> args{"--data-dir", folder.string()};
    args.insert(args.end(), words.begin(), words.end());
    std::ostringstream out;
    std::ostringstream err;
    const int exit = tool::runConfigCommand(args, out, err);
    return {exit, out.str(), err.str()};
}

// Checked in both directions: a value the tool writes shows on the page once it is shown again,
// and a value typed on the page is printed by the tool. Every refused value from kTyped also makes
// the tool exit with 1 and print the same words, converted to UTF-8.
TEST_F(SettingsPageTest, TheToolAndThePageReadEachOthersValuesAndRefuseInTheSameWords) {
    ASSERT_EQ(configTool(folder.path(), {gbkToUtf8("综合配置/提醒时限"), "5"}).exit, 0);
    showAgain();
    EXPECT_EQ(page().findChild<QLineEdit*>(u"设置_提醒时限"_s)->text(), u"5"_s);

    type(page().findChild<QLineEdit*>(u"设置_成团时限"_s), u"36"_s);
    EXPECT_EQ(configTool(folder.path(), {gbkToUtf8("综合配置/成团时限")}).out, "36\n");

    for (const TypedCase& typed : kTyped) {
        const auto spec = std::find_if(settingTable().begin(), settingTable().end(),
                                       [&](const SettingSpec& s) { return s.key == typed.key; });
        ASSERT_NE(spec, settingTable().end());
        // The tool names a setting as section/key.
        const std::string name = std::string(spec->section) + "/" + std::string(spec->key);
        const ToolRun run =
            configTool(folder.path(), {gbkToUtf8(name), typed.refused.toStdString()});
        EXPECT_EQ(run.exit, 1) << typed.key;
        EXPECT_NE(run.err.find(gbkToUtf8(typed.words)), std::string::npos) << run.err;
    }
}

// Another program changes three values after the page was shown, while the user has typed 30 into
// the interval box without leaving it. reloadUnchanged picks up the outside values for the
// untouched controls only, so the save keeps 外部 and 真 but writes the typed 30.
TEST_F(SettingsPageTest, TheSaveAtClosingKeepsWhatAnotherProgramStoredUnlessTheUserChangedIt) {
    showAgain();
    writeProfileValue(settingsPath(), "综合配置", "更新特征", "外部");
    writeProfileValue(settingsPath(), "综合配置", "更新提示", "真");
    writeProfileValue(settingsPath(), "综合配置", "更新间隔", "20");
    page().controls().updateInterval->selectAll();
    QTest::keyClicks(page().controls().updateInterval, u"30"_s);  // typed, the box not left yet
    page().reloadUnchanged();
    ASSERT_TRUE(saveSettings(context));
    EXPECT_EQ(stored("综合配置", "更新特征"), "外部");
    EXPECT_EQ(stored("综合配置", "更新提示"), "真");
    EXPECT_EQ(stored("综合配置", "更新间隔"), "30");
}

// Leaving controls whose text equals the shown value must not even create the settings file.
TEST_F(SettingsPageTest, TabbingThroughAValueLeftAsShownWritesNothing) {
    showAgain();
    for (const char* key : {"同时更新店铺数", "成团时限", "更新特征"}) {
        leave(page().control(*findSetting("综合配置", key)));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("db/设置.cfg")));
}

// The address is first set to a non-default value, so the button's effect shows both in the file
// and in the box.
TEST_F(SettingsPageTest, RestoringTheDefaultStoresTheTablesDefault) {
    writeProfileValue(settingsPath(), "服务地址", "商家后台", "http://127.0.0.1:9");
    showAgain();
    page().controls().advancedToggle->click();
    EXPECT_TRUE(page().controls().advanced->isVisible());
    page().findChild<QPushButton*>(u"按钮_恢复默认_商家后台"_s)->click();
    EXPECT_EQ(stored("服务地址", "商家后台"), "https://mms.pinduoduo.com");
    EXPECT_EQ(page().findChild<QLineEdit*>(u"设置_商家后台"_s)->text(),
              u"https://mms.pinduoduo.com"_s);
}

TEST_F(SettingsPageTest, TheCertificateFileIsChosenInAFileDialog) {
    const std::string caFile = folder.gbk() + "/本机.pem";
    std::ofstream(gbkToPath(caFile)) << "-----BEGIN CERTIFICATE-----\n";
    // The file dialog is replaced by a lambda that returns the GBK path of the file written above;
    // the stored value must be that same path.
    page().setFileAsker([&](const QString&, const QString&) { return toQt(caFile); });
    page().controls().advancedToggle->click();
    page().findChild<QPushButton*>(u"按钮_选择_证书文件"_s)->click();
    EXPECT_EQ(stored("服务地址", "证书文件"), caFile);
}

// The folder shown is the one passed to setDataFolder. The open button hands it to the callback
// given to attach in the fixture.
TEST_F(SettingsPageTest, TheDataFolderShowsAndOpens) {
    page().setDataFolder(toQt(folder.gbk()));
    EXPECT_TRUE(page().controls().dataFolder->isReadOnly());
    page().controls().openDataFolder->click();
    EXPECT_EQ(openedFolders, QStringList{toQt(folder.gbk())});
}

TEST_F(SettingsPageTest, ThePageFitsTheSmallestWindowWithoutScrolling) {
    page().controls().advancedToggle->click();
    QScrollArea* scroll = page().controls().scroll;
    ASSERT_TRUE(waitUntil([&] { return scroll->widget()->isVisible(); }, kStateMs));
    // The content fits when its minimum size hint is within the viewport and neither scroll bar is
    // shown.
    const auto fits = [&] {
        const QSize needed = scroll->widget()->minimumSizeHint();
        return needed.width() <= scroll->viewport()->width() &&
               needed.height() <= scroll->viewport()->height() &&
               !scroll->verticalScrollBar()->isVisible() &&
               !scroll->horizontalScrollBar()->isVisible();
    };
    EXPECT_TRUE(waitUntil(fits, kStateMs));  // the layout settles after the page is shown

    // A large font scrolls instead of cutting anything off.
    QFont large = page().font();
    // A 30-pixel font makes the content taller than the viewport, so the vertical scroll bar must
    // appear.
    large.setPixelSize(30);
    page().setFont(large);
    EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }, kStateMs));
}

// Checked with the advanced part hidden and shown, at the smallest window size and 400 pixels
// wider. The gap between the middle column and the robot panel must stay at 16 pixels or less.
TEST_F(SettingsPageTest, AWiderWindowWidensTheRobotsAndTheAddressesLeavingNoBlankMiddle) {
    const SettingsPageControls& c = page().controls();
    const QSize smallest = window.size();
    // The blank between the middle column (the toggle, the addresses when shown) and the robots.
    const auto blankMiddle = [&] {
        // The middle column's right edge is the toggle's or, when visible, the address section's,
        // whichever lies further right.
        const int right = std::max(c.advancedToggle->geometry().right(),
                                   c.advanced->isVisible() ? c.advanced->geometry().right() : 0);
        return c.robots->x() - right;
    };
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced);
        c.advancedToggle->setChecked(advanced);
        for (const int wider : {0, 400}) {
            window.resize(smallest + QSize(wider, 0));
            // Waits until the scrolled content is as wide as the viewport, allowing one pixel, so
            // the resize has been laid out before the gap is measured.
            ASSERT_TRUE(waitUntil(
                [&] { return c.scroll->widget()->width() >= c.scroll->viewport()->width() - 1; },
                kStateMs));
            QCoreApplication::processEvents();
            EXPECT_LE(blankMiddle(), 16) << wider;
        }
    }
}

// The robots: the dialog of 添加 and 修改, driven as a user would.
class RobotPanelTest : public SettingsPageTest {
  protected:
    RobotPanel& panel() { return *page().controls().robots; }
    PushPaths paths() const { return pushPathsIn(folder.gbk()); }

    // Clicks `button`, fills the dialog that opens and presses OK; gives the dialog.
    RobotDialog* submit(QPushButton* button, const QString& name, const QString& address,
                        int kindIndex, const QString& secret) {
        // The connection exists only while the button is clicked, so `dialog` is the dialog opened
        // by this click. The dialog is returned after OK is pressed and stays open when it
        // refuses, so its problem text can still be read.
        RobotDialog* dialog = nullptr;
        auto connection = QObject::connect(&panel(), &RobotPanel::dialogOpened,
                                           [&](RobotDialog* opened) { dialog = opened; });
        button->click();
        QObject::disconnect(connection);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog";
            return nullptr;
        }
        const RobotDialogControls& c = dialog->controls();
        c.name->setText(name);
        c.address->setText(address);
        c.kind->setCurrentIndex(kindIndex);
        c.secret->setText(secret);
        c.ok->click();
        return dialog;
    }
    // Column texts of every row of the robot list. The tests read the name from 0, the kind from
    // 1, the masked address from 2 and the last result from 3.
    QStringList listed(int column) {
        QStringList texts;
        QTreeWidget* list = panel().controls().list;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            texts << list->topLevelItem(i)->text(column);
        }
        return texts;
    }
    void choose(int row) {
        QTreeWidget* list = panel().controls().list;
        list->setCurrentItem(list->topLevelItem(row));
    }
};

const QString kDingTalk = u"https://oapi.dingtalk.com/robot/send?access_token=abcdef0123456789"_s;
const QString kWeCom =
    u"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=12345678-aaaa-bbbb-cccc-0123456789ab"_s;

// One robot is stored first, so that the same-name case has something to collide with. After each
// refusal the dialog stays open showing the words, and the robot file keeps its bytes.
TEST_F(RobotPanelTest, TheDialogShowsTheRefusalsOfAddRobotAndStoresNothing) {
    ASSERT_TRUE(addRobot(paths(), "值班群", kWeCom.toStdString(), std::nullopt, "").robot);
    const std::string before = folder.bytes("db/机器人.cfg");
    struct Case {
        QString name, address;
        int kind;  // 0 自动, 1 企业微信, 2 钉钉, 3 飞书
        QString secret;
        std::string words;
    } cases[] = {
        {u"新群"_s,
         u"not an address"_s,
         0,
         {},
         "地址中有空格、中文或控制字符：请粘贴机器人的原始地址"},
        {u"新群"_s,
         u"http://oapi.dingtalk.com/robot/send?access_token=ab"_s,
         0,
         {},
         "机器人地址要用 https://：http 会把密钥明文送过网络"},
        {u"新群"_s, kDingTalk, 0, u"abc123"_s, "钉钉机器人的签名密钥以 SEC 开头"},
        {u"新群"_s,
         u"3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14"_s,
         0,
         {},
         "这不是完整的机器人地址：请粘贴完整地址；只有 key 时要选类型企业微信(wecom)"},
        {u"新群"_s, kDingTalk, 3, {}, "给出的类型与地址不符：这是dingtalk机器人的地址"},
        {u"值班群"_s, kDingTalk, 0, {}, "已有同名的机器人：先删除它，或换一个名称"},
        {u""_s, kDingTalk, 0, {}, "机器人名称不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        RobotDialog* dialog = submit(panel().controls().add, c.name, c.address, c.kind, c.secret);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(fromQt(dialog->controls().problem->text()), c.words);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
        EXPECT_EQ(folder.bytes("db/机器人.cfg"), before);
    }
    EXPECT_EQ(listed(0), QStringList{u"值班群"_s});
}

// Masking keeps the first four and the last four characters: the token abcdef0123456789 is listed
// as abcd****6789, and the secret SEC0123456789abcdef0123456789 as SEC0****6789.
TEST_F(RobotPanelTest, AddedRobotsAreListedMaskedAndAChangeReplacesOnlyWhenAccepted) {
    RobotDialog* dialog = submit(panel().controls().add, u"售后群"_s, kDingTalk, 0,
                                 u"SEC0123456789abcdef0123456789"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, kStateMs));
    ASSERT_TRUE(waitUntil([&] { return listed(0) == QStringList{u"售后群"_s}; }, kStateMs));
    EXPECT_EQ(listed(1), QStringList{u"钉钉"_s});
    EXPECT_EQ(listed(2).join(u"|"_s).toStdString(),
              "https://oapi.dingtalk.com/robot/send?access_token=abcd****6789");
    EXPECT_EQ(listed(3), QStringList{u"未发送"_s});

    // A refused change keeps the robot as it was.
    choose(0);
    // Kind index 2 is 钉钉, and the secret "abc" lacks the SEC prefix, so the change is refused and
    // the stored robot keeps its kind and masked secret.
    dialog = submit(panel().controls().edit, u"售后群"_s, {}, 2, u"abc"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fromQt(dialog->controls().problem->text()), "钉钉机器人的签名密钥以 SEC 开头");
    dialog->reject();
    const auto robots = listRobots(paths());
    ASSERT_TRUE(robots && robots->size() == 1);
    EXPECT_EQ(robots->front().name, "售后群");
    EXPECT_EQ(robots->front().kind, RobotKind::kDingTalk);
    EXPECT_EQ(robots->front().maskedSecret, "SEC0****6789");

    // An accepted change under a new name keeps the address and secret left empty, and the
    // messages that wait for the robot.
    ASSERT_TRUE(DeliveryQueue(paths().queue).edit([](QueueContent& content) {
        content.messages.push_back(QueuedMessage{"1", "售后群", RobotKind::kDingTalk, "{}", {}});
        return true;
    }));
    choose(0);
    // Address and secret are left empty, so the stored ones are kept.
    dialog = submit(panel().controls().edit, u"客服群"_s, {}, 0, {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->controls().problem->text(), u""_s);
    ASSERT_TRUE(waitUntil([&] { return listed(0) == QStringList{u"客服群"_s}; }, kStateMs));
    const auto changed = listRobots(paths());
    ASSERT_TRUE(changed && changed->size() == 1);
    EXPECT_EQ(changed->front().maskedAddress, robots->front().maskedAddress);
    EXPECT_EQ(changed->front().maskedSecret, "SEC0****6789");
    EXPECT_EQ(waitingMessages(paths(), "客服群"), 1);
}

TEST_F(RobotPanelTest, ABareKeyNeedsItsKindAndAnUnsignedDingTalkRobotIsAddedWithAWarning) {
    const std::size_t boxes = boxTexts().size();
    // Kind index 1 (企业微信) makes the bare key acceptable, and it is added without any message box.
    RobotDialog* dialog = submit(panel().controls().add, u"值班群"_s,
                                 u"3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14"_s, 1, {});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return listed(0) == QStringList{u"值班群"_s}; }, kStateMs));
    EXPECT_EQ(boxTexts().size(), boxes);

    dialog = submit(panel().controls().add, u"售后群"_s, kDingTalk, 0, {});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return listed(0).size() == 2; }, kStateMs));
    // The unsigned 钉钉 robot is listed first, and a box follows later; the last box must contain
    // the platform's sign error text.
    ASSERT_TRUE(waitUntil([&] { return boxTexts().size() > boxes; }, kStateMs));
    EXPECT_NE(boxTexts().back().find("310000 sign not match"), std::string::npos);
}

TEST_F(RobotPanelTest, ARobotFileThatCannotBeReadShowsItsProblem) {
    ASSERT_TRUE(addRobot(paths(), "值班群", kWeCom.toStdString(), std::nullopt, "").robot);
    const std::string good = folder.bytes("db/机器人.cfg");
    std::ofstream(gbkToPath(paths().robots), std::ios::binary) << gbkToUtf8(good);
    showAgain();
    ASSERT_EQ(listed(3).size(), 1);
    EXPECT_TRUE(listed(3).at(0).contains(u"第 1 行"_s)) << listed(3).at(0).toStdString();
    EXPECT_TRUE(listed(0).at(0).isEmpty());
}

// Two messages wait for the robot. The question is a yes/no warning with no timeout that states
// the count of 2. The robot is removed only once kResultYes has been queued as the answer.
TEST_F(RobotPanelTest, DeletingAsksFirstSayingWhatWaitsAndWaitsForTheAnswer) {
    ASSERT_TRUE(addRobot(paths(), "值班群", kWeCom.toStdString(), std::nullopt, "").robot);
    ASSERT_TRUE(DeliveryQueue(paths().queue).edit([](QueueContent& content) {
        for (const char* id : {"1", "2"}) {
            content.messages.push_back(QueuedMessage{id, "值班群", RobotKind::kWeCom, "{}", {}});
        }
        return true;
    }));
    showAgain();
    choose(0);
    panel().controls().drop->click();  // not answered: declined
    const TimedMessage question = fakes.messages.shown().back();
    EXPECT_EQ(question.style, kStyleYesNoWarning);
    EXPECT_EQ(question.timeoutMs, kNoMessageTimeout);
    EXPECT_NE(question.text.find("等待发给它的 2 条消息也会一起删除"), std::string::npos)
        << gbkToUtf8(question.text);
    EXPECT_EQ(listed(0), QStringList{u"值班群"_s});
    fakes.messages.queueAnswer(kResultYes);
    panel().controls().drop->click();
    EXPECT_TRUE(listed(0).isEmpty());
    EXPECT_EQ(listRobots(paths())->size(), 0u);
}

TEST_F(RobotPanelTest, ATestMessageShowsThePlatformsAnswerAndTheNewResult) {
    // Both robots post to the simulator started in the data folder.
    const std::string base = folder.startSim();
    const std::string send = base + "/cgi-bin/webhook/send?key=";
    ASSERT_TRUE(addRobot(paths(), "值班群", send + "3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14",
                         RobotKind::kWeCom, "")
                    .robot);
    ASSERT_TRUE(addRobot(paths(), "旧群", send + "00000000-0000-0000-0000-000000000000",
                         RobotKind::kWeCom, "")
                    .robot);
    showAgain();
    // Counts checkShown signals, so each wait matches the answer to one click.
    int shown = 0;
    QObject::connect(&panel(), &RobotPanel::checkShown, [&] { ++shown; });

    choose(0);
    panel().controls().check->click();
    ASSERT_TRUE(waitUntil([&] { return shown == 1; }, kStateMs));
    EXPECT_EQ(
        boxTexts().back(),
        "机器人 值班群 的回答:\r\nHTTP 200 {\"errcode\":0,\"errmsg\":\"ok\"}\r\n测试消息已送达");
    // The result column of the checked row is updated along with the box.
    EXPECT_TRUE(listed(3).at(0).startsWith(u"成功 ("_s));

    choose(1);
    panel().controls().check->click();
    ASSERT_TRUE(waitUntil([&] { return shown == 2; }, kStateMs));
    EXPECT_NE(boxTexts().back().find(
                  "测试消息被拒绝: 地址无效: 请检查机器人地址 (93000 invalid webhook url)"),
              std::string::npos);
    // The robot in row 1 gets the refusal, shown both in the box and in its result column. The
    // check button is enabled again afterwards.
    EXPECT_TRUE(listed(3).at(1).startsWith(
        u"失败: 地址无效: 请检查机器人地址 (93000 invalid webhook url)"_s));
    EXPECT_TRUE(panel().controls().check->isEnabled());
}

}  // namespace
}  // namespace veltrane
