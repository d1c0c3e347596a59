#include "app/tray_notifier.h"

#include "app/notice_popup.h"
#include "app/on_gui_thread.h"
#include "app/qt_text.h"

namespace veltrane {

TrayNotifier::TrayNotifier(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), tray_(tray) {}

void TrayNotifier::notify(const std::string& title, const std::string& text) {
    onThreadOf(this, [this, title = toQt(title), text = toQt(text)] {
        if (tray_ == nullptr) {
            return;
        }
        if (QSystemTrayIcon::isSystemTrayAvailable() && tray_->isVisible() &&
            QSystemTrayIcon::supportsMessages()) {
            tray_->showMessage(title, text, QSystemTrayIcon::Information, kShowMs);
        } else {
            (new NoticePopup(title, text, kShowMs))->popUp();
        }
        ++shown_;
    });
}

}  // namespace veltrane
