/*
 * Builds the running program and wires its window, menus, browser, tray and timers to the
 * commands, which act through the shared context. The constructor connects every signal, start()
 * shows the window and runs the start-up on a worker, and finish() or the destructor answers
 * waiting boxes before the workers are joined. Work that may block runs through the context's
 * workers. Results that a worker produces reach the window only through onThreadOf, which moves
 * them to the program's thread. Double clicks in the shop and order lists come in through the
 * event filter.
 */
#include "app/program.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <future>
#include <thread>

#include "app/check_result.h"
#include "app/click_label.h"
#include "app/fresh_login.h"
#include "app/on_gui_thread.h"
#include "app/order_list_view.h"
#include "app/plain_notice.h"
#include "app/qr_sheet_command.h"
#include "app/qr_window.h"
#include "app/qt_text.h"
#include "app/settings_page.h"
#include "app/startup.h"
#include "app/stats_page.h"
#include "config/profile_file.h"
#include "config/settings.h"
#include "config/shop_registry.h"
#include "core/data_directory.h"
#include "core/run_guard.h"
#include "journal/journal_file.h"
#include "links/share_link_commands.h"
#include "net/online_check.h"
#include "net/service_addresses.h"
#include "net/shop_capture.h"
#include "orders/countdown.h"
#include "orders/order_list.h"
#include "orders/order_time_left.h"
#include "orders/order_update.h"
#include "push/push_after_update.h"
#include "text/date_time.h"
#include "text/pending_input.h"

namespace veltrane {
namespace {

// The exit code asked for when the start-up cannot create the data folder.
constexpr int kFolderFailedExitCode = 1;
// 60 × 1000 ms, so the time-left column is recounted once a minute.
constexpr int kTimeLeftRefreshMs = 60 * 1000;

// True only on the application's own thread, which is where events may be pumped.
bool onGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Looks up a menu entry by its exact text. It gives nullptr when no entry matches, and onItem then
// connects nothing for it.
QAction* menuItem(QMenu* menu, const char16_t* text) {
    const QString wanted = QString::fromUtf16(text);
    for (QAction* action : menu->actions()) {
        if (action->text() == wanted) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

Program::Program(std::string dataDirectory)
    : dataDirectory_(std::move(dataDirectory)),
      window_(messages_),
      state_(window_),
      shell_(&messages_),
      notifier_(&window_.trayIcon()),
      pushFollowUp_(context_, {false, std::nullopt,
                               [this](const PushRunReport& run) { showPushProblem(state_, run); }}),
      followUp_(pushFollowUp_,
                [this](const UpdateResult& result) {
                    // The finished update is folded into the last online check, so that its line
                    // counts the shop rows as they stand after the update.
                    checkResult_.updated(result);
                    refreshCheckResult();
                }),
      context_(state_, AppServices{messages_, shell_, sound_, browser_, clock_, notifier_}) {
    // Boxes that name the main window as their owner need it set before any of them is shown.
    messages_.setMainWindow(&window_);
    // A link goes through the shell, which says so when no browser takes it.
    window_.setLinkOpener([this](const QString& link) { shell_.openLink(fromQt(link)); });
    // Clicking a tray notification brings the window to its orders page.
    notifier_.setClickHandler([this] { window_.showOrdersPage(); });
    // The window asks this factory for the embedded browser widget whenever it builds a page.
    window_.setBrowserFactory([this](QWidget* page) { return browser_.createWidget(page); });
    // Long loops on the GUI thread let the window take its input between items.
    setPendingInputPump([] {
        // Pumping is skipped when no application object exists or when the caller is a worker, so
        // the pump is a no-op off the GUI thread.
        if (QCoreApplication::instance() != nullptr && onGuiThread()) {
            QCoreApplication::processEvents();
        }
    });
    // The handler it replaces is kept and put back in the destructor. Because a report may come
    // from any thread, it is moved to this object's thread before the box is shown.
    previousQrHandler_ = qr::setErrorHandler([this](const std::string& report) {
        onThreadOf(this, [this, report] { onQrError(report); });
    });
    connectWindow();
    connectMenus();
    connectBrowser();
}

Program::~Program() {
    // Puts back the earlier QR handler, so that the encoder no longer calls a lambda bound to this
    // object.
    qr::setErrorHandler(std::move(previousQrHandler_));
    setPendingInputPump({});
    // Answers any box a worker is waiting on, so that the context's workers can return and be
    // joined during the members' destruction.
    messages_.shutDown();
    // context_ goes first and joins its workers.
}

void Program::start() {
    // The settings file path comes from the data folder and holds the service addresses read
    // below.
    const std::string settingsPath = makeAppPaths(dataDirectory_).settingsPath;
    window_.controls().statsPage->setJournalPath(orderJournalPath(makeAppPaths(dataDirectory_)));
    const ServiceAddresses addresses = loadServiceAddresses(settingsPath);
    // The address bar starts at the back office's home page, which the browse button can then
    // open.
    state_.setText(TextControl::kAddressBar, homeUrl(addresses.backOffice));
    // The author-contact link may be replaced in the settings file: 服务地址/联系作者.
    if (!addresses.contact.empty()) {
        window_.setContactLink(toQt(addresses.contact));
    }
    // Done before the window appears, so the tray tip and the settings page already show the
    // folder.
    showDataFolder();
    window_.show();

    StartupHooks hooks;
    hooks.applyBrowserSettings = [this](const std::string& folder) {
        browser_.applySettings(folder);
    };
    // Start-up ends the program through the same signal as a confirmed close, but with code 1.
    hooks.endProgram = [this] { emit endRequested(kFolderFailedExitCode); };
    // The start-up's own online check produces the same result line as the button does.
    hooks.onlineCheckDone = [this](const CheckReport& report) { showCheckResult(report); };
    // The hooks are copied into the worker's lambda, so they outlive this call. The stop token
    // lets the start-up end early when the workers shut down.
    context_.workers.start([this, hooks](std::stop_token stop) {
        runStartup(context_, dataDirectory_, hooks, std::move(stop));
    });
}

void Program::showDataFolder() {
    const QString line = QStringLiteral(u"数据目录: ") + toQt(dataDirectory_);
    QSystemTrayIcon& tray = window_.trayIcon();
    // The folder is added as a new line under the tip already set, not in its place.
    tray.setToolTip(tray.toolTip() + QLatin1Char('\n') + line);
    SettingsPage* page = window_.controls().settingsPage;
    page->setToolTip(line);
    page->setDataFolder(toQt(dataDirectory_));
}

bool Program::finish(std::chrono::milliseconds grace) {
    // finished_ is set only after a complete join, so only a shutdown that fully finished makes
    // later calls return at once.
    if (finished_) {
        return true;
    }
    messages_.shutDown();
    // The promise is shared with the joiner thread, so a detached joiner can still set it after
    // this call has returned.
    auto joined = std::make_shared<std::promise<void>>();
    std::future<void> done = joined->get_future();
    std::thread joiner([this, joined] {
        context_.workers.shutdown();
        joined->set_value();
    });
    // With the default 5 s grace, a worker stuck in a network request leaves the joiner running
    // detached, and false is returned so the caller may end the process.
    if (done.wait_for(grace) != std::future_status::ready) {
        joiner.detach();
        return false;
    }
    joiner.join();
    finished_ = true;
    return true;
}

template <typename Work>
void Program::onWorker(Work work) {
    // The worker's stop token is ignored here; the work gets only the context.
    context_.workers.start([this, work = std::move(work)](std::stop_token) { work(context_); });
}

void Program::connectWindow() {
    const MainWindowControls& c = window_.controls();
    // Adding a shop starts a fresh login on the GUI thread, the same as a double click in the shop
    // list.
    connect(c.addShop, &QPushButton::clicked, this, [this] { startFreshLogin(context_); });
    connect(c.checkOnline, &QPushButton::clicked, this, &Program::checkOnlineOnWorker);
    // The timer and the button run the same worker check.
    connect(c.onlineCheckTimer, &QTimer::timeout, this, &Program::checkOnlineOnWorker);
    // Every update the window starts carries followUp_, so the check line and the robots' push
    // follow it.
    connect(c.updateOrders, &QPushButton::clicked, this,
            [this] { startOrderUpdate(context_, &followUp_); });
    connect(c.countdownTimer, &QTimer::timeout, this,
            [this] { onCountdownTick(context_, &followUp_); });
    connect(c.reloadOrders, &QPushButton::clicked, this,
            [this] { startOrderListReload(context_); });
    // Showing all orders runs on a worker.
    connect(c.showAllOrders, &QPushButton::clicked, this,
            [this] { onWorker([](AppContext& context) { showAllOrdersOnce(context); }); });
    connectOrderFilter(c, context_, this);
    connect(&window_, &MainWindow::soundPreviewPressed, this,
            [this] { sound_.playNewOrderSound(); });
    connect(&window_, &MainWindow::updateRequested, this,
            [this] { startOrderUpdate(context_, &followUp_); });
    // The timer is a child of this object, so Qt deletes it along with the program.
    timeLeftTimer_ = new QTimer(this);
    connect(timeLeftTimer_, &QTimer::timeout, this, [this] { refreshOrderTimeLeft(context_); });
    timeLeftTimer_->start(kTimeLeftRefreshMs);
    // A double click anywhere in a list counts, on a row or not.
    c.shopList->viewport()->installEventFilter(this);
    c.orderList->viewport()->installEventFilter(this);
    // The settings page saves what it shows; the folder opens as a link would.
    c.settingsPage->attach(context_, [this](const QString& folder) { shell_.openFolder(folder); });
    // A new 成团时限 or 提醒时限 colours the order list at once, not at the minute's count.
    connect(c.settingsPage, &SettingsPage::saved, this, [this] { refreshOrderTimeLeft(context_); });
    // A settings save that fails only shows a timed message; the program still ends with code 0.
    connect(&window_, &MainWindow::closeConfirmed, this, [this] {
        // What another program stored meanwhile is not written over with an older value.
        window_.controls().settingsPage->reloadUnchanged();
        if (!saveSettings(context_)) {
            context_.messages.showTimedMessage(TimedMessage{std::string(kSettingsNotSavedText)});
        }
        emit endRequested(0);
    });
}

void Program::connectMenus() {
    const MainWindowControls& c = window_.controls();
    // Each menu entry is bound by its visible text, so an entry whose text differs from these gets
    // no handler.
    const auto onItem = [this](QMenu* menu, const char16_t* text, auto handler) {
        if (QAction* action = menuItem(menu, text)) {
            connect(action, &QAction::triggered, this, handler);
        }
    };
    onItem(c.orderMenu, u"全选列表内所有待团订单", [this] { checkAllOrders(context_); });
    onItem(c.orderMenu, u"反选列表内所有待团订单", [this] { uncheckAllOrders(context_); });
    onItem(c.orderMenu, u"复制单项选择单分享链接", [this] { copyCurrentShareLink(context_); });
    onItem(c.orderMenu, u"复制选中项分享成团链接", [this] { copyCheckedShareLinks(context_); });
    // The save dialog opened from the QR window starts in the folder where the last saved file
    // went.
    onItem(c.orderMenu, u"显示当前订单分享二维码", [this] {
        showOrderQr(context_, &window_, [this](QWidget* parent, const QString& name) {
            return saveDialogs_.choose(parent, SavedKind::kPicture, name);
        });
    });
    onItem(c.orderMenu, u"保存勾选订单二维码...", [this] {
        // The clock's current Unix time is both the instant the time left is counted from and the
        // time printed in the sheet's top line.
        saveCheckedOrdersQrSheet(context_, &window_, context_.clock.unixTime(),
                                 [this](QWidget* parent, const QString& name) {
                                     return saveDialogs_.choose(parent, SavedKind::kSheet, name);
                                 });
    });
    onItem(c.orderMenu, u"批量打开选中订单分享团", [this] { openCheckedShareLinks(context_); });
    // The reload waits for a running update: question and reload on a worker.
    onItem(c.orderMenu, u"重新加载数据库待团订单",
           [this] { onWorker([](AppContext& context) { confirmReloadOrderList(context); }); });
    // Clearing the list asks its question on the GUI thread, unlike the reload above it.
    onItem(c.orderMenu, u"清空当前列表所有订单项", [this] { confirmClearOrderList(context_); });
    // The shop list's delete commands each run on a worker.
    onItem(c.shopMenu, u"删除选择店铺",
           [this] { onWorker([](AppContext& context) { deleteSelectedShop(context); }); });
    onItem(c.shopMenu, u"清空所有店铺",
           [this] { onWorker([](AppContext& context) { deleteAllShops(context); }); });
    onItem(c.shopMenu, u"删除失效店铺",
           [this] { onWorker([](AppContext& context) { deleteExpiredShops(context); }); });
}

void Program::connectBrowser() {
    const MainWindowControls& c = window_.controls();
    // The address bar follows every address the browser moves to.
    connect(&browser_, &QtBrowser::addressChanged, this,
            [this](const QString& url) { state_.setText(TextControl::kAddressBar, fromQt(url)); });
    // Builds a handler that calls the given navigation member on the current browser view. Until a
    // view exists, the handler does nothing.
    const auto onView = [this](void (BrowserView::*move)()) {
        return [this, move] {
            if (BrowserView* view = browser_.view()) {
                (view->*move)();
            }
        };
    };
    connect(c.browserBack, &QPushButton::clicked, this, onView(&BrowserView::back));
    connect(c.browserForward, &QPushButton::clicked, this, onView(&BrowserView::forward));
    connect(c.browserReload, &QPushButton::clicked, this, onView(&BrowserView::reload));
    // The button and Return in the address bar both navigate to the text in the bar.
    connect(c.browse, &QPushButton::clicked, this, &Program::navigateToAddressBar);
    connect(c.addressBar, &QLineEdit::returnPressed, this, &Program::navigateToAddressBar);
    connect(c.captureShop, &QPushButton::clicked, this, &Program::captureShopOnWorker);
}

void Program::checkOnlineOnWorker() {
    context_.workers.start([this](std::stop_token stop) {
        CheckReport report;
        // The result line is shown only when the check returns true; a false return leaves the old
        // line in place.
        if (checkShopsOnline(context_, std::move(stop), &report)) {
            showCheckResult(report);
        }
    });
}

void Program::showCheckResult(const CheckReport& report) {
    // The report is stored with the current time as text, then its line is redrawn.
    checkResult_.checked(report, formatDateTime(context_.clock.now(), 1, 4));
    refreshCheckResult();
}

void Program::refreshCheckResult() {
    // When the state gives no line, nothing on screen changes. The line is copied into the lambda
    // that runs on the GUI thread.
    if (const std::optional<CheckResultLine> line = checkResult_.line(context_.window.shopRows())) {
        onThreadOf(this, [this, line] { window_.showCheckResult(toQt(line->text), line->warn); });
    }
}

void Program::navigateToAddressBar() {
    browser_.navigate(state_.text(TextControl::kAddressBar));
}

void Program::captureShopOnWorker() {
    // The request to the back office runs on a worker; one capture at a time.
    auto claim = std::make_shared<RunGuard>(captureRunning_);
    if (!*claim) {
        return;
    }
    context_.workers.start([this, claim](std::stop_token) { captureShop(context_); });
}

bool Program::eventFilter(QObject* watched, QEvent* event) {
    const MainWindowControls& c = window_.controls();
    // Only a left-button double click acts; any other event passes through unchanged.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == c.shopList->viewport()) {
            startFreshLogin(context_);
        } else if (watched == c.orderList->viewport()) {
            // The press before it has made the row under the mouse the current one.
            openCurrentShareLink(context_);
        }
    }
    // The event always goes on to the base filter, so the list still handles the double click
    // itself.
    return QObject::eventFilter(watched, event);
}

void Program::onQrError(const std::string& report) {
    // The box waits for OK. Only then are the settings saved, with the result ignored, and the end
    // is asked for with code 0.
    showPlainNotice(toQt(qr::kErrorReportTitle), toQt(report), QMessageBox::Critical);
    saveSettings(context_);
    emit endRequested(0);
}

}  // namespace veltrane
