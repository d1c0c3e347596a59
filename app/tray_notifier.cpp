#include "app/tray_notifier.h"

#include "app/on_gui_thread.h"
#include "app/qt_text.h"

namespace veltrane {

TrayNotifier::TrayNotifier(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), tray_(tray) {}

void TrayNotifier::notify(const std::string& title, const std::string& text) {
    onThreadOf(this, [this, title = toQt(title), text = toQt(text)] {
        if (tray_ == nullptr) {
            return;
        }
        tray_->showMessage(title, text, QSystemTrayIcon::Information, kShowMs);
        ++shown_;
    });
}

}  // namespace veltrane
