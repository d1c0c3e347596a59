/*
 * Turns order rows into QR sheet entries: the share link, the shop, the goods and the time left at
 * a given Unix time, under the limits read from the settings. The save command takes the checked
 * rows, suggests a file name from the first of them, asks for a path, makes sure it ends in .pdf
 * and writes the sheet. Every outcome except a cancelled dialog is reported in a timed box on the
 * main window.
 */
#include "app/qr_sheet_command.h"

#include "app/qt_text.h"
#include "app/save_dialogs.h"
#include "config/order_alerts.h"
#include "core/message_codes.h"
#include "links/share_link.h"
#include "orders/order_list.h"
#include "orders/time_left.h"

namespace veltrane {

namespace {

void showSheetNotice(AppContext& context, const std::string& text) {
    context.messages.showTimedMessage(
        TimedMessage{text, "保存二维码：", kStyleOk, MessageOwner::kMainWindow});
}

}  // namespace

std::vector<QrSheetEntry> orderSheetEntries(const AppContext& context,
                                            const std::vector<OrderRow>& rows,
                                            std::int64_t nowUnix) {
    // The group and warning hours are read from the settings file on every call, so a saved change
    // applies to the next sheet.
    const OrderAlertSettings alerts = loadOrderAlertSettings(context.settingsPath());
    const GroupTimeLimits limits{alerts.groupHours, alerts.warnHours};
    const ShareLinkBuilder links(context);
    std::vector<QrSheetEntry> entries;
    for (const OrderRow& row : rows) {
        entries.push_back(QrSheetEntry{links.linkOf(row), row.shopName, row.goods,
                                       timeLeftAt(row.placedAt, nowUnix, limits).text});
    }
    return entries;
}

std::vector<QrSheetEntry> checkedOrderSheetEntries(const AppContext& context,
                                                   std::int64_t nowUnix) {
    return orderSheetEntries(context, context.window.checkedOrderRows(), nowUnix);
}

QString choosePdfFile(QWidget* owner, const QString& suggested) {
    // A new SaveDialogs is used for each call of this helper.
    return SaveDialogs().choose(owner, SavedKind::kSheet, suggested);
}

bool saveCheckedOrdersQrSheet(AppContext& context, QWidget* owner, std::int64_t nowUnix,
                              const SheetFileChooser& choose) {
    const std::vector<OrderRow> rows = context.window.checkedOrderRows();
    // With nothing checked, only a notice is shown and no dialog opens.
    if (rows.empty()) {
        showSheetNotice(context, kNoCheckedOrdersText);
        return false;
    }
    const std::vector<QrSheetEntry> entries = orderSheetEntries(context, rows, nowUnix);
    // The name is built from the first checked row's shop and group, plus the count of rows.
    const QString suggested = savedFileName(rows.front().shopName, rows.front().groupId,
                                            static_cast<int>(rows.size()), QStringLiteral(".pdf"));
    QString path = choose(owner, suggested);
    // A cancelled dialog gives an empty path and returns with no notice.
    if (path.isEmpty()) {
        return false;
    }
    // "orders" becomes "orders.pdf", while "A.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
    }
    // The top line shows the same instant the time left was counted from.
    if (!writeQrSheet(entries, path, orderTimeText(std::to_string(nowUnix)))) {
        showSheetNotice(context, kSheetFailedText);
        return false;
    }
    showSheetNotice(context,
                    "已保存" + std::to_string(entries.size()) + "个订单的二维码：" + fromQt(path));
    return true;
}

}  // namespace veltrane
