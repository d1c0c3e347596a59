// Desktop notifications through the tray icon: a message balloon next to the icon that goes
// away by itself after kShowMs. Where the desktop has no tray (or the icon is not shown) the
// program draws the notification itself (app/notice_popup.h), so that none is lost. A click
// on either calls the click handler (the program shows its window on the order page).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <string>

#include "core/notifier.h"

namespace veltrane {

class TrayNotifier final : public QObject, public Notifier {
  public:
    static constexpr int kShowMs = 10000;

    // Lives on the GUI thread; the icon belongs to the caller (the main window) and may go
    // first, after which notifications are dropped.
    explicit TrayNotifier(QSystemTrayIcon* tray, QObject* parent = nullptr);

    // Any thread: the message is handed to the GUI thread and shown there.
    void notify(const std::string& title, const std::string& text) override;

    // How many notifications were shown (on the GUI thread), by the tray and drawn.
    int shown() const { return shown_; }

    // Called on the GUI thread when the user clicks a notification.
    void setClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }

  private:
    void clicked();

    QPointer<QSystemTrayIcon> tray_;
    int shown_ = 0;
    std::function<void()> onClick_;
};

}  // namespace veltrane
