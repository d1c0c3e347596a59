// The order list's menu item "保存勾选订单二维码...": the checked orders as a printable PDF sheet
// of share-link codes (app/qr_sheet.h), captioned with shop, goods and time left.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/qr_sheet.h"
#include "core/app_context.h"

class QWidget;

namespace veltrane {

// The sheet entries of `rows`: the share link (one read of 店铺.cfg and the settings), shop,
// goods and the time left at `nowUnix` (seconds since 1970 UTC) under the settings' group time
// limit; an unreadable order time leaves it empty.
std::vector<QrSheetEntry> orderSheetEntries(const AppContext& context,
                                            const std::vector<OrderRow>& rows,
                                            std::int64_t nowUnix);
// Those of the checked rows, in the order the list shows them.
std::vector<QrSheetEntry> checkedOrderSheetEntries(const AppContext& context, std::int64_t nowUnix);

// Asks for the PDF file (the suggested name given, no folder; an empty text cancels).
using SheetFileChooser = std::function<QString(QWidget* owner, const QString& suggested)>;

// A save dialog for PDF files in the user's Documents folder (app/save_dialogs.h).
QString choosePdfFile(QWidget* owner, const QString& suggested);

inline constexpr const char* kNoCheckedOrdersText = "请先勾选需要保存二维码的订单!";
inline constexpr const char* kSheetFailedText = "二维码文件保存失败!";

// The menu item: with no row checked a notice says so; otherwise the file is asked for (the
// name suggested after the first checked order's shop and group number, and how many orders
// the sheet holds) and the sheet written; a failed write is shown, a written one named.
// Gives whether a sheet was written.
bool saveCheckedOrdersQrSheet(AppContext& context, QWidget* owner, std::int64_t nowUnix,
                              const SheetFileChooser& choose = choosePdfFile);

}  // namespace veltrane
