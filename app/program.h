// The running program: the main window with its window state, the Qt services (timed boxes,
// shell and clipboard, sound, embedded browser, clock, tray notifications), the program context,
// and the wiring of every button, menu item, label, timer and edit box to its command.
//
// Threads. Handlers run on the GUI thread. Work that may wait for a running update or for the
// network (the start-up, updates, online checks, order-list reloads, the shop capture, the
// shop list's delete commands) runs on owned worker threads of the context; their boxes are
// shown on the GUI thread while only the worker waits. finish() answers every waiting box,
// stops the workers and joins them.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <string>

#include "app/check_result.h"
#include "app/main_window.h"
#include "app/qt_browser.h"
#include "app/qt_shell.h"
#include "app/qt_sound.h"
#include "app/qt_window_state.h"
#include "app/save_dialogs.h"
#include "app/timed_message_box.h"
#include "app/tray_notifier.h"
#include "app/window_follow_up.h"
#include "core/app_context.h"
#include "net/online_check.h"
#include "push/push_after_update.h"
#include "qr/qr_error.h"

namespace veltrane {

class Program : public QObject {
    Q_OBJECT

  public:
    // `dataDirectory`: the data folder (GBK, no trailing separator; see
    // core/data_folder_choice.h for which one). Lives on the
    // GUI thread; one at a time (it installs the input pump and the QR error handler).
    explicit Program(std::string dataDirectory);
    ~Program() override;

    // Shows the window and starts the start-up thread.
    void start();

    // After the event loop: answers every box a worker waits for, stops every worker and
    // joins them. False when some worker was still busy after `grace` (a network request
    // that has not timed out yet); the caller may then end the process, every file being
    // written atomically.
    bool finish(std::chrono::milliseconds grace = std::chrono::seconds(5));

    MainWindow& window() { return window_; }
    QtWindowState& state() { return state_; }
    AppContext& context() { return context_; }
    TimedMessenger& messages() { return messages_; }
    QtBrowser& browser() { return browser_; }
    QtSound& sound() { return sound_; }
    TrayNotifier& notifier() { return notifier_; }
    const std::string& dataDirectory() const { return dataDirectory_; }

  signals:
    // The program must end with `exitCode`: the close was confirmed (0), the QR module
    // reported an error (0), the data folder could not be created (1).
    void endRequested(int exitCode);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The data folder in use, in the tray icon's tip and on the settings page (its line and tip).
    void showDataFolder();
    void connectWindow();
    void connectMenus();
    void connectBrowser();
    // Runs `work(context)` on an owned worker thread.
    template <typename Work>
    void onWorker(Work work);
    void captureShopOnWorker();
    // 按钮_检测在线 and its timer: the check on a worker, then its result line (any thread).
    void checkOnlineOnWorker();
    void showCheckResult(const CheckReport& report);
    // The check's line as it stands now (after the updates since the check), from any thread.
    void refreshCheckResult();
    void navigateToAddressBar();
    void onQrError(const std::string& report);

    std::string dataDirectory_;
    TimedMessenger messages_;
    MainWindow window_;
    QtWindowState state_;
    QtShell shell_;
    QtSound sound_;
    QtBrowser browser_;
    SystemClock clock_;
    TrayNotifier notifier_;
    // The save dialogs of the QR window and the QR sheet: they start where the last file went.
    SaveDialogs saveDialogs_;
    // Once a minute: the order list's time left brought up to date between reloads.
    QTimer* timeLeftTimer_ = nullptr;
    std::atomic<bool> captureRunning_{false};
    bool finished_ = false;
    qr::ErrorHandler previousQrHandler_;
    // What follows each update the window starts: the robots' push, sent on a worker of the
    // context, a robot that failed joining the update's problems. Before the context, so that
    // the context's workers (which call it) are joined before it goes.
    RobotPushFollowUp pushFollowUp_;
    // The last online check, kept up to date by the updates after it, and what follows each
    // update: the check's line first, then the robots' push.
    CheckResultState checkResult_;
    WindowFollowUp followUp_;
    // Last: its workers are stopped and joined before anything above goes.
    AppContext context_;
};

}  // namespace veltrane
