#include "app/main_window.h"

#include <algorithm>
#include <iterator>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "app/click_label.h"
#include "app/cut_text_tips.h"
#include "app/settings_page.h"
#include "app/stats_page.h"
#include "app/time_left_sorting.h"
#include "app/timed_message_box.h"
#include "app/tray_menu.h"
#include "app/ui_style.h"
#include "resources/embedded_data.h"
#include "veltrane_version.h"

namespace veltrane {
namespace {

constexpr char16_t kFeatureSummary[] =
    u"1.支持多店铺采集未成团订单。\n\n"
    u"2.支持未成团订单过滤显示。(如:收件信息包含xx的不予显示)\n\n"
    u"3.支持单个和批量导出待成团订单对应的分享成团链接。\n\n"
    u"4.支持批量打开待成团订单对应的分享成团链接。\n\n"
    u"5.支持二维码显示待成团订单对应的分享成团链接。";

QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}

constexpr char16_t kWindowTitle[] = u"Veltrane（时间均为北京时间）";

// The feature summary's lines: five items with an empty line between them.
constexpr int kFeatureSummaryLines = 9;
constexpr int kNoticeBarHeight = 22;  // the order list's notice bar

// Makes every line of `edit` fit its height without a scroll bar: the font shrinks (by whole
// pixels, not below 9 px) until `lines` lines fit.
void fitLines(QPlainTextEdit* edit, int lines) {
    constexpr qreal kDocumentMargin = 2;
    edit->document()->setDocumentMargin(kDocumentMargin);
    const int room =
        edit->height() - 2 * edit->frameWidth() - 2 * static_cast<int>(kDocumentMargin) - 2;
    QFont font = edit->font();
    int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(pixels);
    while (QFontMetrics(font).lineSpacing() * lines > room && pixels > 9) {
        font.setPixelSize(--pixels);
    }
    edit->setFont(font);
}

template <typename W>
W* place(W* widget, const char16_t* name, int x, int y, int w, int h) {
    widget->setObjectName(q(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

QWidget* colourBar(QWidget* parent, const char16_t* name, int x, int y, int w, int h,
                   const QColor& color) {
    auto* bar = place(new QWidget(parent), name, x, y, w, h);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, color);
    bar->setPalette(p);
    bar->setAutoFillBackground(true);
    return bar;
}

// Labels show their texts as they are (a shop name or a server's text is never markup).
template <typename L>
L* plainLabel(L* l) {
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* label(QWidget* parent, const char16_t* name, int x, int y, int w, int h,
              const QString& text) {
    return plainLabel(place(new QLabel(text, parent), name, x, y, w, h));
}

// A label with its own colour and weight, in the window's font.
template <typename L = QLabel>
L* styledLabel(QWidget* parent, const char16_t* name, int x, int y, int w, int h,
               const QString& text, const QColor& color, bool bold) {
    auto* l = plainLabel(place(new L(text, parent), name, x, y, w, h));
    l->setFont(windowFont(bold));
    setTextColor(l, color);
    return l;
}

ClickLabel* linkLabel(ClickLabel* l) {
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

QPushButton* button(QWidget* parent, const char16_t* name, int x, int y, int w, int h,
                    const char16_t* text) {
    return place(new QPushButton(q(text), parent), name, x, y, w, h);
}

QLineEdit* edit(QWidget* parent, const char16_t* name, int x, int y, int w, int h) {
    return place(new QLineEdit(parent), name, x, y, w, h);
}

template <typename Model>
QTreeView* listView(QWidget* parent, const char16_t* name, int x, int y, int w, int h,
                    Model* model) {
    auto* view = place(new QTreeView(parent), name, x, y, w, h);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);  // lets long lists lay out without measuring rows
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    for (int i = 0; i < model->columnCount(); ++i) {
        view->setColumnWidth(i, model->columnWidth(i));
    }
    return view;
}

QString initialText(TextControl control) {
    return toQt(initialControlText(control));
}

}  // namespace

MainWindow::MainWindow(TimedMessenger& messages, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      openLink_([](const QString& link) { QDesktopServices::openUrl(QUrl(link)); }),
      confirmationTimeoutMs_(kDefaultMessageTimeoutMs) {
    // Every time the window shows is China time, the marketplace's (text/date_time.h): said
    // here once.
    setWindowTitle(q(kWindowTitle));
    setFont(windowFont());
    // The form is 1269 x 603 at 50,50; the window is created 550 high. Both are outer sizes, frame
    // included: the client area is what is left once the frame is known (fitOuterSize).
    move(50, 50);
    setMinimumSize(kOuterSize);
    resize(kOuterSize);

    shopModel_ = new ShopTableModel(kShopColumns, this);
    orderModel_ = new OrderTableModel(kOrderColumns, this);

    buildNavigation();
    c_.tabs = place(new QTabWidget(this), u"选择夹1", 8, 40, 1248, 488);
    c_.tabs->setDocumentMode(true);
    const char16_t* pageTitles[] = {u"店铺登录", u"待团订单", u"软件设置", u"新增店铺"};
    c_.settingsPage = new SettingsPage;
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = i == 2 ? c_.settingsPage : new QWidget;
        c_.tabs->addTab(pages[i], q(pageTitles[i]));
    }
    c_.tabs->tabBar()->hide();  // the navigation labels switch the pages
    buildShopPage(pages[0]);
    buildOrderPage(pages[1]);
    takeSettingsControls();
    buildNewShopPage(pages[3]);
    newShopPage_ = pages[3];
    c_.statsPage = new StatsPage;
    c_.tabs->addTab(c_.statsPage, q(u"统计"));
    c_.statsPage->reloadAfterUpdates(c_.updateOrders);
    connect(c_.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == static_cast<int>(Page::kNewShop)) {
            ensureBrowser();
        }
    });

    c_.onlineCheckTimer = new QTimer(this);
    c_.onlineCheckTimer->setObjectName(q(u"时钟_检测店铺在线状态"));
    c_.onlineCheckTimer->start(kOnlineCheckPeriodMs);
    c_.countdownTimer = new QTimer(this);
    c_.countdownTimer->setObjectName(q(u"时钟_订单更新周期"));  // stopped until start-up ends

    buildMenus();
    buildTray();
    growWithWindow();
    navigateTo(Page::kShops);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildNavigation() {
    auto nav = [this](const char16_t* name, int x, TextControl text) {
        auto* l = styledLabel<ClickLabel>(this, name, x, 8, 100, 20, initialText(text),
                                          kNavigationOther, false);
        return linkLabel(l);
    };
    c_.shopNavigation = nav(u"导航_店铺登录", 8, TextControl::kShopNavigation);
    c_.orderNavigation = nav(u"导航_待团订单", 116, TextControl::kOrderNavigation);
    c_.settingsNavigation = linkLabel(styledLabel<ClickLabel>(
        this, u"导航_软件设置", 224, 8, 100, 20, q(u"软件设置"), kNavigationOther, false));
    c_.spareNavigation = styledLabel<ClickLabel>(this, u"导航_备用按钮", 332, 8, 100, 20,
                                                 q(u"备用按钮"), kNavigationOther, false);
    c_.spareNavigation->hide();
    c_.statsNavigation = linkLabel(styledLabel<ClickLabel>(this, u"导航_统计", 332, 8, 100, 20,
                                                           q(u"统计"), kNavigationOther, false));
    c_.dividerLine = colourBar(this, u"图片框1", 14, 34, 9999, 2, kDividerLine);
    c_.slideBar = colourBar(this, u"滑动", 8, 34, 100, 2, kSlideBar);

    connect(c_.shopNavigation, &ClickLabel::pressed, this, [this] { navigateTo(Page::kShops); });
    connect(c_.orderNavigation, &ClickLabel::pressed, this, [this] { navigateTo(Page::kOrders); });
    connect(c_.settingsNavigation, &ClickLabel::pressed, this,
            [this] { navigateTo(Page::kSettings); });
    connect(c_.statsNavigation, &ClickLabel::pressed, this, [this] { navigateTo(Page::kStats); });
    // Ctrl+Tab and Ctrl+Shift+Tab step through the four labels' pages, as a click on the
    // next label would (the tab control's own stepping would reach the browser page too).
    const auto step = [this](QKeySequence keys, int by) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, by] {
            const auto at = std::find(std::begin(kNavigationPages), std::end(kNavigationPages),
                                      static_cast<Page>(chosenNavigation_));
            const int count = static_cast<int>(std::size(kNavigationPages));
            const int from = at == std::end(kNavigationPages)
                                 ? 0
                                 : static_cast<int>(at - std::begin(kNavigationPages));
            navigateTo(kNavigationPages[(from + by + count) % count]);
        });
    };
    step(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    // X delivers Ctrl+Shift+Tab as Backtab with Shift, which this sequence matches too.
    step(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
}

void MainWindow::buildShopPage(QWidget* page) {
    c_.addShop = button(page, u"按钮_增加店铺", 8, 8, 80, 24, u"增加新的店铺");
    c_.checkOnline = button(page, u"按钮_检测在线", 90, 8, 128, 24, u"手动检测店铺在线状态");
    c_.updateOrders = button(page, u"按钮_更新订单", 220, 8, 144, 24, u"一键提前更新待成团订单");
    c_.countdown = styledLabel(page, u"透明标签_倒计时", 372, 8, 224, 24,
                               initialText(TextControl::kCountdown), kCountdownColor, true);
    c_.usageCounter =
        styledLabel(page, u"透明标签_使用次数", 632, 8, 288, 24,
                    initialText(TextControl::kUsageCounter), kUsageCounterColor, true);
    c_.contactLink = linkLabel(styledLabel<ClickLabel>(
        page, u"透明标签6", 928, 8, 312, 24, q(u"软件使用异常?功能异常?意见反馈?点此联系作者更新!"),
        kContactLinkColor, true));
    c_.contactLink->hide();  // until a contact link is set
    c_.reloadOrders = button(page, u"按钮1", 640, 0, 48, 40, u"刷新数据库内待成团订单");
    c_.reloadOrders->hide();
    c_.shopList = listView(page, u"超级列表框_店铺", 8, 40, 1232, 232, shopModel_);
    c_.featureBox =
        place(new QGroupBox(q(u"功能简介[v%1版本]:").arg(QLatin1String(VELTRANE_VERSION)), page),
              u"分组框1", 8, 271, 1232, 193);
    c_.featureSummary =
        place(new QPlainTextEdit(q(kFeatureSummary), c_.featureBox), u"编辑框1", 8, 23, 1216, 160);
    c_.featureSummary->setReadOnly(true);
    fitLines(c_.featureSummary, kFeatureSummaryLines);
    // Beside the title of 分组框1, under the shop list the check has just gone through.
    c_.checkResult = styledLabel(page, u"透明标签_检测结果", 180, 271, 1060, 20, QString(),
                                 kNavigationChosen, true);
    connect(c_.contactLink, &ClickLabel::pressed, this, &MainWindow::onContactLink);
}

void MainWindow::buildOrderPage(QWidget* page) {
    label(page, u"透明标签1", 8, 5, 56, 24, q(u"筛选商品:"));
    c_.goodsFilter = place(new QComboBox(page), u"组合框_筛选商品", 64, 6, 392, 25);
    label(page, u"透明标签2", 462, 6, 288, 24,
          q(u"筛选显示收件姓名|省|市|区|地址包含此特征的订单:"));
    c_.orderFilter = edit(page, u"编辑框_订单_过滤", 734, 5, 104, 24);
    c_.showAllOrders = button(page, u"按钮_订单_显示全部", 839, 5, 264, 24,
                              u"无视软件设置的屏蔽设置,显示出所有未成团订单");
    c_.filterOrders = button(page, u"按钮_订单_筛选", 1104, 5, 136, 24, u"按照筛选条件过滤");
    c_.orderListNotice = styledLabel(page, u"透明标签_订单列表时间", 8, 32, 1232, kNoticeBarHeight,
                                     QString(), kCountdownColor, true);
    c_.orderListNotice->setStyleSheet(QStringLiteral("background-color: #ffe0e0; padding: 0 4px"));
    c_.orderListNotice->hide();
    c_.orderList = listView(page, u"超级列表框_订单", 8, 32, 1232, 432, orderModel_);
    c_.orderList->setItemDelegate(new CutTextTips(c_.orderList));
    enableTimeLeftSorting(c_.orderList, orderModel_);
}

void MainWindow::takeSettingsControls() {
    const SettingsPageControls& page = c_.settingsPage->controls();
    c_.updateInterval = page.updateInterval;
    c_.updateFeature = page.updateFeature;
    c_.updateNotice = page.updateNotice;
    c_.soundPreview = page.soundPreview;
    connect(c_.settingsPage, &SettingsPage::soundPreviewPressed, this,
            &MainWindow::soundPreviewPressed);
}

void MainWindow::buildNewShopPage(QWidget* page) {
    c_.browserBack = button(page, u"按钮_后退", 4, 4, 24, 24, u"<");
    c_.browserForward = button(page, u"按钮_前进", 30, 4, 24, 24, u">");
    c_.browserReload = button(page, u"按钮_刷新", 56, 4, 24, 24, u"の");
    c_.addressBar = edit(page, u"编辑框_地址栏", 82, 4, 936, 24);
    c_.browse = button(page, u"按钮_浏览", 1021, 4, 45, 24, u"浏览");
    c_.captureShop =
        button(page, u"按钮_新增店铺", 1067, 4, 176, 24, u"登录完成后点此完成新增店铺");
}

void MainWindow::buildMenus() {
    c_.orderMenu = new QMenu(this);
    c_.orderMenu->setObjectName(q(u"订单_菜单"));
    // The menu starts with a separator, which a menu that collapses separators would drop.
    c_.orderMenu->setSeparatorsCollapsible(false);
    const char16_t* orderItems[] = {
        nullptr,
        u"全选列表内所有待团订单",
        u"反选列表内所有待团订单",
        nullptr,
        u"复制单项选择单分享链接",
        u"复制选中项分享成团链接",
        nullptr,
        u"显示当前订单分享二维码",
        u"保存勾选订单二维码...",
        nullptr,
        u"批量打开选中订单分享团",
        nullptr,
        u"重新加载数据库待团订单",
        nullptr,
        u"清空当前列表所有订单项",
    };
    for (const char16_t* item : orderItems) {
        if (item == nullptr) {
            c_.orderMenu->addSeparator();
        } else {
            c_.orderMenu->addAction(q(item));
        }
    }
    c_.shopMenu = new QMenu(this);
    c_.shopMenu->setObjectName(q(u"店铺_菜单"));
    c_.shopMenu->addAction(q(u"删除选择店铺"));
    c_.shopMenu->addAction(q(u"清空所有店铺"));
    c_.shopMenu->addSeparator();
    c_.shopMenu->addAction(q(u"删除失效店铺"));

    connect(c_.orderList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        c_.orderMenu->popup(c_.orderList->viewport()->mapToGlobal(pos));
    });
    connect(c_.shopList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        c_.shopMenu->popup(c_.shopList->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::buildTray() {
    QPixmap icon;
    const auto ico = resources::trayIconIco();
    icon.loadFromData(ico.data(), static_cast<uint>(ico.size()), "ICO");
    tray_ = new QSystemTrayIcon(QIcon(icon), this);
    tray_->setToolTip(q(u"点击可以显示运行[Veltrane]"));
    connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);
    tray_->setContextMenu(makeTrayMenu(
        this, TrayMenuActions{[this] { restoreFromTray(); }, [this] { emit updateRequested(); },
                              [this] { close(); }}));
    tray_->show();
    setWindowIcon(QIcon(icon));
}

void MainWindow::navigateTo(Page page) {
    leavingPage(page);
    // By page number; the browser page has no label.
    ClickLabel* labels[] = {c_.shopNavigation, c_.orderNavigation, c_.settingsNavigation, nullptr,
                            c_.statsNavigation};
    const int chosen = static_cast<int>(page);
    if (chosen < 0 || chosen >= static_cast<int>(std::size(labels)) || !labels[chosen]) {
        return;
    }
    chosenNavigation_ = chosen;
    ClickLabel* l = labels[chosen];
    c_.slideBar->setGeometry(l->x(), c_.slideBar->y(), l->width(), c_.slideBar->height());
    for (ClickLabel* other : labels) {
        if (other != nullptr) {
            setTextColor(other, other == l ? kNavigationChosen : kNavigationOther);
        }
    }
    showPage(page);
}

void MainWindow::showPage(Page page) {
    leavingPage(page);
    c_.tabs->setCurrentIndex(static_cast<int>(page));
}

void MainWindow::leavingPage(Page next) {
    if (next != Page::kSettings && c_.tabs->currentWidget() == c_.settingsPage) {
        c_.settingsPage->commitFocused();
    }
}

void MainWindow::ensureBrowser() {
    if (browser_ != nullptr) {
        return;
    }
    QWidget* browser = browserFactory_ ? browserFactory_(newShopPage_) : nullptr;
    if (browser == nullptr) {
        browser = new QWidget(newShopPage_);
    }
    browser_ = place(browser, u"精易Web浏览器1", 4, 30, 1238, 435);
    growth_.add(browser_, WindowGrowth::kWidth | WindowGrowth::kHeight);
    applyGrowth();
    browser_->show();
}

void MainWindow::growWithWindow() {
    using G = WindowGrowth;
    growth_.add(c_.tabs, G::kWidth | G::kHeight);
    growth_.add(c_.shopList, G::kWidth | G::kHeight);
    growth_.add(c_.featureBox, G::kWidth | G::kDown);
    growth_.add(c_.featureSummary, G::kWidth);
    growth_.add(c_.orderList, G::kWidth | G::kHeight);
    growth_.add(c_.orderListNotice, G::kWidth);
    growth_.add(c_.addressBar, G::kWidth);
    growth_.add(c_.browse, G::kRight);
    growth_.add(c_.captureShop, G::kRight);
}

void MainWindow::fitOuterSize() {
    const QSize frame = frameGeometry().size() - size();
    const QSize smallest = kOuterSize - frame;
    if (!frame.isValid() || smallest == minimumSize()) {
        return;
    }
    const bool atSmallest = size() == minimumSize();  // not enlarged by the user
    setMinimumSize(smallest);
    if (atSmallest) {
        resize(smallest);
    }
    applyGrowth();
}

void MainWindow::applyGrowth() {
    growth_.apply(size() - minimumSize());
    // A frame that leaves less than the pages were placed in (a title bar taller than the
    // room under them) takes it from the pages rather than cutting their bottom off.
    const QRect tabs = c_.tabs->geometry();
    if (tabs.bottom() >= height()) {
        c_.tabs->setGeometry(tabs.adjusted(0, 0, 0, height() - 1 - tabs.bottom()));
    }
    if (!c_.orderListNotice->isHidden()) {
        c_.orderList->setGeometry(c_.orderList->geometry().adjusted(0, kNoticeBarHeight, 0, 0));
    }
}

void MainWindow::showOrderListNotice(const QString& line) {
    QString tip = tray_->toolTip();
    if (!trayNotice_.isEmpty() && tip.endsWith(QLatin1Char('\n') + trayNotice_)) {
        tip.chop(trayNotice_.size() + 1);
    }
    trayNotice_ = line;
    if (!line.isEmpty()) {
        tip += QLatin1Char('\n') + line;
    }
    tray_->setToolTip(tip);
    c_.orderListNotice->setText(line);
    c_.orderListNotice->setToolTip(line);  // whole, should the bar cut it
    c_.orderListNotice->setHidden(line.isEmpty());
    applyGrowth();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyGrowth();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The frame is known once the window manager has framed the window, which it reports
    // with a move; it may change with the window manager's theme.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
        fitOuterSize();
    }
    return handled;
}

void MainWindow::restoreFromTray() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::showOrdersPage() {
    restoreFromTray();
    navigateTo(Page::kOrders);
}

void MainWindow::showCheckResult(const QString& line, bool warn) {
    c_.checkResult->setText(line);
    setTextColor(c_.checkResult, warn ? kCountdownColor : kNavigationChosen);
}

void MainWindow::setContactLink(const QString& link) {
    contactLink_ = link;
    c_.contactLink->setVisible(!link.isEmpty());
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {  // left button released over the icon
        restoreFromTray();
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Leave the state change first, then go to the tray.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) {
                hide();
            }
        });
    }
}

int MainWindow::ask(const char16_t* text, const char16_t* title, int style) {
    TimedBox box;
    box.text = q(text);
    box.title = q(title);
    box.style = style;
    box.owner = BoxOwner::kMainWindow;
    box.timeoutMs = confirmationTimeoutMs_;
    return messages_.show(box);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ask(u"软件支持最小化到托盘!是否退出程序？退出后无法监控待成团订单!", u"警告",
            kStyleYesNoWarning) != kResultYes) {
        event->ignore();
        return;
    }
    emit closeConfirmed();
    event->accept();
}

void MainWindow::onContactLink() {
    if (contactLink_.isEmpty()) {
        return;
    }
    if (ask(u"是否打开QQ聊天窗口进行反馈？", u"提示", kStyleYesNoInfo) == kResultYes && openLink_) {
        openLink_(contactLink_);
    }
}

}  // namespace veltrane
