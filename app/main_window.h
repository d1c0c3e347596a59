// The main window "Veltrane（时间均为北京时间）" (every time it shows is China time, as the
// marketplace's are, whatever the machine's zone): navigation row, the five pages of 选择夹1 with
// every control of the window (each widget's object name is the control's name), the two popup
// menus, the timers, the tray icon, and the window's own behaviour: its size, navigation, minimise
// to the tray, restore from it, the tray icon's menu (app/tray_menu.h), the close confirmation and
// the contact link (shown only while a link is set).
//
// Navigation: a click on 导航_店铺登录, 导航_待团订单 or 导航_软件设置, or Ctrl+Tab and
// Ctrl+Shift+Tab stepping through those three and 导航_统计, shows the page and moves the bar under
// its label. The browser page (新增店铺) is shown without touching them and left by any of them.
//
// Size: the window opens at an outer size of 1269 x 550 (frame included, so the client area
// follows the window manager's frame), which is also its smallest size; it can be enlarged
// and maximised, and then the two lists, the tab control and the browser grow with it while
// the other controls keep their places (app/window_growth.h). The pages end inside the client
// area whatever the frame: one that leaves less height than they were placed in (1269 x 550
// without a frame, 22 pixels left under the pages) takes the rest from the tab control. While the
// last update could not list every shop, a red bar above the order list (and the tray icon's tip)
// says how old the listed orders are.
//
// The order list's thirteen columns, 剩余时间 last, fit its width at the smallest size; a click
// on the 剩余时间 title sorts the list by time left (app/time_left_sorting.h); a cut-off cell
// shows its whole text in a tooltip (app/cut_text_tips.h).
//
// The page 软件设置 is app/settings_page.h; its interval, feature and sound controls stand here
// as well, under the names the window state and the program use. Leaving it saves the value
// being edited first (a refusal shows over the page, before another page is drawn).
//
// The page 统计 (app/stats_page.h) is the fifth page, reached by its label 导航_统计; it
// reads the journal again at the end of each update, when 按钮_更新订单 is enabled again.
#pragma once

#include <QPointer>
#include <QSize>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

#include "app/row_table_model.h"
#include "app/window_growth.h"
#include "core/window_state.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeView;

namespace veltrane {

class ClickLabel;
class SettingsPage;
class StatsPage;
class TimedMessenger;

// The named controls (all owned by the window).
struct MainWindowControls {
    ClickLabel* shopNavigation;      // 导航_店铺登录
    ClickLabel* orderNavigation;     // 导航_待团订单
    ClickLabel* settingsNavigation;  // 导航_软件设置
    ClickLabel* spareNavigation;     // 导航_备用按钮 (hidden)
    ClickLabel* statsNavigation;     // 导航_统计
    QWidget* slideBar;               // 滑动
    QWidget* dividerLine;            // 图片框1
    QTabWidget* tabs;                // 选择夹1
    QTimer* onlineCheckTimer;        // 时钟_检测店铺在线状态
    QTimer* countdownTimer;          // 时钟_订单更新周期
    QMenu* orderMenu;                // 订单_菜单
    QMenu* shopMenu;                 // 店铺_菜单
    // page 0 店铺登录
    QPushButton* addShop;            // 按钮_增加店铺
    QPushButton* checkOnline;        // 按钮_检测在线
    QPushButton* updateOrders;       // 按钮_更新订单
    QLabel* countdown;               // 透明标签_倒计时
    QLabel* usageCounter;            // 透明标签_使用次数
    ClickLabel* contactLink;         // 透明标签6
    QPushButton* reloadOrders;       // 按钮1 (hidden)
    QTreeView* shopList;             // 超级列表框_店铺
    QGroupBox* featureBox;           // 分组框1
    QPlainTextEdit* featureSummary;  // 编辑框1
    QLabel* checkResult;  // 透明标签_检测结果: the last online check's result line
    // page 1 待团订单
    QComboBox* goodsFilter;      // 组合框_筛选商品
    QLineEdit* orderFilter;      // 编辑框_订单_过滤
    QPushButton* showAllOrders;  // 按钮_订单_显示全部
    QPushButton* filterOrders;   // 按钮_订单_筛选
    QTreeView* orderList;        // 超级列表框_订单
    // 透明标签_订单列表时间: a red bar above the order list while the last update could not
    // list every shop (how old the orders are, which shops failed); hidden otherwise
    QLabel* orderListNotice;
    // page 2 软件设置 (app/settings_page.h), and four of its controls
    SettingsPage* settingsPage;
    QLineEdit* updateInterval;  // 编辑框_更新间隔
    QLineEdit* updateFeature;   // 编辑框_设置_更新特征
    QCheckBox* updateNotice;    // 选择框_更新提示
    ClickLabel* soundPreview;   // 透明标签_试听提示
    // page 3 新增店铺
    QPushButton* browserBack;     // 按钮_后退
    QPushButton* browserForward;  // 按钮_前进
    QPushButton* browserReload;   // 按钮_刷新
    QLineEdit* addressBar;        // 编辑框_地址栏
    QPushButton* browse;          // 按钮_浏览
    QPushButton* captureShop;     // 按钮_新增店铺
    // page 4 统计
    StatsPage* statsPage;
};

class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The window's default and smallest outer size, frame included.
    static constexpr QSize kOuterSize{1269, 550};

    // `messages` shows the window's own confirmations (closing, contact link).
    explicit MainWindow(TimedMessenger& messages, QWidget* parent = nullptr);
    ~MainWindow() override;

    const MainWindowControls& controls() const { return c_; }
    ShopTableModel& shopModel() { return *shopModel_; }
    OrderTableModel& orderModel() { return *orderModel_; }
    QSystemTrayIcon& trayIcon() { return *tray_; }

    // The navigation of a click on the label of page 0, 1, 2 or 4 (统计): moves the bar under
    // the label, colours it black and the others grey, shows the page.
    void navigateTo(Page page);
    // Shows a page without touching the navigation (how page 3 is opened and left).
    void showPage(Page page);

    // Brings the window back from the tray: normal state, visible.
    void restoreFromTray();
    // Brings the window back on the page 待团订单 (a click on a new-order notification).
    void showOrdersPage();
    // The order page's notice (TextControl::kOrderListNotice): shown in the bar above the
    // order list, which moves down to make room for it, and as the last line of the tray
    // icon's tip; an empty line hides the bar and takes the line off the tip.
    void showOrderListNotice(const QString& line);
    QString orderListNotice() const { return trayNotice_; }
    // The result line of an online check (app/check_result.h), in the warning colour when
    // `warn`.
    void showCheckResult(const QString& line, bool warn);

    // The address handed to the system when the contact link is confirmed; the contact label
    // shows only while it is not empty (the default).
    void setContactLink(const QString& link);
    QString contactLink() const { return contactLink_; }
    // How links are handed to the system (default: the desktop's URL handler).
    void setLinkOpener(std::function<void(const QString&)> opener) {
        openLink_ = std::move(opener);
    }
    // The time-out of the window's own confirmations (normally 5 s).
    void setConfirmationTimeoutMs(int ms) { confirmationTimeoutMs_ = ms; }
    // Makes the embedded browser when page 3 is first shown; until then, and without a
    // factory, the page holds a plain placeholder named 精易Web浏览器1.
    void setBrowserFactory(std::function<QWidget*(QWidget* page)> factory) {
        browserFactory_ = std::move(factory);
    }
    QWidget* browserWidget() const { return browser_; }

  signals:
    // The close was confirmed; the window is about to go (save the settings now).
    void closeConfirmed();
    // The sound preview label was pressed.
    void soundPreviewPressed();
    // "立即更新" in the tray icon's menu.
    void updateRequested();

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildNavigation();
    void buildShopPage(QWidget* page);
    void buildOrderPage(QWidget* page);
    void takeSettingsControls();
    void buildNewShopPage(QWidget* page);
    void buildMenus();
    void buildTray();
    void ensureBrowser();
    // Before a page other than `next` shows: the settings page saves the value being edited,
    // so that a refusal shows while the page is still whole.
    void leavingPage(Page next);
    // Makes the smallest client area the one of an outer kOuterSize with the present frame,
    // and brings a window still at its smallest size to it.
    void fitOuterSize();
    // Which controls grow or move when the window is larger than its smallest size.
    void growWithWindow();
    // Places them for the present size, the order list below the notice bar while it shows.
    void applyGrowth();
    void onContactLink();
    // Asks with the timed box, owned by this window; gives the box's result.
    int ask(const char16_t* text, const char16_t* title, int style);
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);

    TimedMessenger& messages_;
    MainWindowControls c_{};
    ShopTableModel* shopModel_ = nullptr;
    OrderTableModel* orderModel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QWidget* newShopPage_ = nullptr;
    QPointer<QWidget> browser_;
    WindowGrowth growth_;
    QString contactLink_;
    QString trayNotice_;  // the order list's notice at the end of the tray icon's tip
    std::function<void(const QString&)> openLink_;
    std::function<QWidget*(QWidget*)> browserFactory_;
    int confirmationTimeoutMs_;
    // The pages of the navigation labels, in the order Ctrl+Tab steps through them.
    static constexpr Page kNavigationPages[] = {Page::kShops, Page::kOrders, Page::kSettings,
                                                Page::kStats};
    int chosenNavigation_ = 0;  // the page of the label drawn chosen
};

}  // namespace veltrane
