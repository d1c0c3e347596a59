#include "app/qr_sheet_command.h"

#include <QFileDialog>

#include "app/qt_text.h"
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

std::vector<QrSheetEntry> checkedOrderSheetEntries(const AppContext& context,
                                                   std::int64_t nowUnix) {
    const OrderAlertSettings alerts = loadOrderAlertSettings(context.settingsPath());
    const GroupTimeLimits limits{alerts.groupHours, alerts.warnHours};
    const ShareLinkBuilder links(context);
    std::vector<QrSheetEntry> entries;
    for (const OrderRow& row : context.window.checkedOrderRows()) {
        entries.push_back(QrSheetEntry{links.linkOf(row), row.shopName, row.goods,
                                       timeLeftAt(row.placedAt, nowUnix, limits).text});
    }
    return entries;
}

QString choosePdfFile(QWidget* owner, const QString& suggested) {
    return QFileDialog::getSaveFileName(owner, QStringLiteral(u"保存勾选订单二维码"), suggested,
                                        QStringLiteral(u"PDF 文件 (*.pdf)"));
}

bool saveCheckedOrdersQrSheet(AppContext& context, QWidget* owner, std::int64_t nowUnix,
                              const SheetFileChooser& choose) {
    const std::vector<QrSheetEntry> entries = checkedOrderSheetEntries(context, nowUnix);
    if (entries.empty()) {
        showSheetNotice(context, kNoCheckedOrdersText);
        return false;
    }
    QString path = choose(owner, QStringLiteral(u"待成团订单二维码.pdf"));
    if (path.isEmpty()) {
        return false;
    }
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
    }
    if (!writeQrSheet(entries, path, orderTimeText(std::to_string(nowUnix)))) {
        showSheetNotice(context, kSheetFailedText);
        return false;
    }
    showSheetNotice(context,
                    "已保存" + std::to_string(entries.size()) + "个订单的二维码：" + fromQt(path));
    return true;
}

}  // namespace veltrane
