// The program's two boxes that are not timed: the single-instance notice and the QR module's
// error report. Each waits for its OK button.
#pragma once

#include <QMessageBox>
#include <QString>

namespace veltrane {

// Shows the box modally on the GUI thread, with no owner window, and returns when it closes.
// `closeAfterMs` >= 0 closes it after that time, for a run that nobody watches (a test build).
void showPlainNotice(const QString& title, const QString& text,
                     QMessageBox::Icon icon = QMessageBox::NoIcon, int closeAfterMs = -1);

}  // namespace veltrane
