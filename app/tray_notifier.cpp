/*
 * Hands each notification to the thread this notifier lives on, then shows it as a tray balloon
 * when the tray can show one, else as a drawn popup; a click on either reaches clicked and the
 * click handler.
 */
#include "app/tray_notifier.h"

#include "app/notice_popup.h"
#include "app/on_gui_thread.h"
#include "app/qt_text.h"

namespace veltrane {

TrayNotifier::TrayNotifier(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), tray_(tray) {
    if (tray != nullptr) {
        connect(tray, &QSystemTrayIcon::messageClicked, this, &TrayNotifier::clicked);
    }
}

void TrayNotifier::clicked() {
    if (onClick_) {
        onClick_();
    }
}

void TrayNotifier::notify(const std::string& title, const std::string& text) {
    onThreadOf(this, [this, title = toQt(title), text = toQt(text)] {
        if (tray_ == nullptr) {
            return;
        }
        if (QSystemTrayIcon::isSystemTrayAvailable() && tray_->isVisible() &&
            QSystemTrayIcon::supportsMessages()) {
            tray_->showMessage(title, text, QSystemTrayIcon::Information, kShowMs);
        } else {
            auto* popup = new NoticePopup(title, text, kShowMs);
            connect(popup, &NoticePopup::clicked, this, &TrayNotifier::clicked);
            popup->popUp();
        }
        // Counts both kinds alike; a notification dropped because the icon is gone is not counted.
        ++shown_;
    });
}

}  // namespace veltrane
