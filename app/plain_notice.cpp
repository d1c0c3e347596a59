/*
 * Shows a modal box with one accept button and returns once it closes; the timer is tied to the
 * box, so it is dropped if the box closes first.
 */
#include "app/plain_notice.h"

#include <QTimer>

namespace veltrane {

void showPlainNotice(const QString& title, const QString& text, QMessageBox::Icon icon,
                     int closeAfterMs) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton);
    box.addButton(QStringLiteral(u"确定"), QMessageBox::AcceptRole);
    if (closeAfterMs >= 0) {
        QTimer::singleShot(closeAfterMs, &box, [&box] { box.done(0); });
    }
    box.exec();
}

}  // namespace veltrane
