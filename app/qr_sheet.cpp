/*
 * Lays out A4 PDF pages of QR codes. writeQrSheet encodes every link first, then paints through
 * QPdfWriter into a QSaveFile. Each page gets a heading line and a grid of cells, and drawEntry
 * sizes each code and its captions to fit its cell. The file is committed only after the painter
 * has ended.
 */
#include "app/qr_sheet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

#include "app/qt_text.h"
#include "qr/qr_picture.h"
#include "qr/symbol_tables.h"

namespace veltrane {

namespace {

constexpr int kResolution = 600;        // device units per inch
// The total quiet zone in modules, of which the encoder's matrix already holds two.
constexpr int kQuietModules = 4;        // white modules around each code
constexpr double kCaptionShare = 0.22;  // of a cell's height, below the code
// 3 × 4 gives twelve codes per page.
constexpr int kCodesPerPage = kQrSheetColumns * kQrSheetRows;

// The code's modules, each dark one 1, with the encoder's two-module quiet zone (its picture
// at one pixel per module). Empty after an encoding error.
qr::字节矩阵类 modulesOf(const std::string& link) {
    // Uses level L at one pixel per module, so each matrix cell is exactly one module.
    return qr::encodeAndScale(link, qr::levelTable().L, 1, 1);
}

// Fills the dark modules as one path of horizontal runs, `unit` device units per module,
// the matrix's top-left corner at `origin`.
void drawModules(QPainter& painter, const qr::字节矩阵类& modules, QPoint origin, int unit) {
    QPainterPath path;
    // Winding fill keeps runs that overlap or touch filled, and one path draws far fewer shapes
    // than one square per module.
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < modules.height(); ++y) {
        const std::uint8_t* row = modules.row(y);
        for (int x = 0; x < modules.width();) {
            // Only the value 1 is dark; any other value is skipped as light.
            if (row[x] != 1) {
                ++x;
                continue;
            }
            int end = x;
            // For a row 1,1,0,1 this adds a run two units wide at x 0 and one a unit wide at x 3.
            while (end < modules.width() && row[end] == 1) {
                ++end;
            }
            path.addRect(origin.x() + x * unit, origin.y() + y * unit, (end - x) * unit, unit);
            x = end;
        }
    }
    painter.fillPath(path, Qt::black);
}

// Draws one entry into its cell: the code centred at the top, the caption lines below.
void drawEntry(QPainter& painter, const QrSheetEntry& entry, const qr::字节矩阵类& modules,
               const QRect& cell) {
    // A cell 1000 units high gives a caption height of 220, so the code has min(width, 780) to fit
    // in.
    const int captionHeight = static_cast<int>(cell.height() * kCaptionShare);
    const int codeRoom = std::min(cell.width(), cell.height() - captionHeight);
    // The encoder's matrix already holds two quiet modules a side; two more are left white.
    const int across = modules.width() + 2 * (kQuietModules - 2);
    const int unit = std::max(1, codeRoom / across);
    const int codeSide = unit * across;
    // The code is centred in its room, then shifted two units in each direction, because the
    // matrix's own quiet zone begins the extra two modules in.
    const QPoint origin(cell.x() + (cell.width() - codeSide) / 2 + (kQuietModules - 2) * unit,
                        cell.y() + (codeRoom - codeSide) / 2 + (kQuietModules - 2) * unit);
    drawModules(painter, modules, origin, unit);

    const QStringList lines = qrCaptionLines(entry);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const int lineHeight = static_cast<int>(metrics.lineSpacing());
    // Captions start right under the code's room, one line spacing apart, truncated to whole
    // units.
    int y = cell.y() + codeRoom;
    for (const QString& line : lines) {
        const QRect box(cell.x(), y, cell.width(), lineHeight);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(line, Qt::ElideRight, cell.width()));
        y += lineHeight;
    }
}

// The page's top line: the title, when the sheet was made (the time left is counted from
// then) and the page number.
void drawHeading(QPainter& painter, const QRect& line, const std::string& madeAt, int pageNo,
                 int pageCount) {
    QString left = QStringLiteral(u"分享成团链接二维码");
    if (!madeAt.empty()) {
        left += QStringLiteral(u"　　生成时间：") + toQt(madeAt);
    }
    painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, left);
    // The page number is drawn right-aligned in the same rectangle as the title.
    painter.drawText(line, Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral(u"第 %1 / %2 页").arg(pageNo).arg(pageCount));
}

}  // namespace

QStringList qrCaptionLines(const QrSheetEntry& entry) {
    QStringList lines{toQt(entry.shop), toQt(entry.goods)};
    if (!entry.timeLeft.empty()) {
        lines << QStringLiteral(u"剩余时间：") + toQt(entry.timeLeft);
    }
    return lines;
}

bool writeQrSheet(const std::vector<QrSheetEntry>& entries, const QString& path,
                  const std::string& madeAt) {
    // With no entries or no path, nothing is opened or written.
    if (entries.empty() || path.isEmpty()) {
        return false;
    }
    std::vector<qr::字节矩阵类> codes;
    codes.reserve(entries.size());
    // Every link is encoded before the file is opened, so an encoding error leaves the target
    // untouched.
    for (const QrSheetEntry& entry : entries) {
        codes.push_back(modulesOf(entry.link));
        // A width of 0 marks the empty matrix an encoding error gives.
        if (codes.back().width() == 0) {
            return false;
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral(u"分享成团链接二维码"));
        writer.setCreator(QStringLiteral("Veltrane"));
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return false;
        }
        QFont font = painter.font();
        font.setPointSizeF(9);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The viewport is the page area inside the 10 mm margins, in 600-per-inch device units.
        const QRect paper = painter.viewport();
        const int headingHeight =
            static_cast<int>(QFontMetricsF(painter.font(), painter.device()).lineSpacing() * 1.5);
        const QRect page = paper.adjusted(0, headingHeight, 0, 0);
        // Integer division; the few units left over at the right and bottom stay blank.
        const int cellWidth = page.width() / kQrSheetColumns;
        const int cellHeight = page.height() / kQrSheetRows;
        // Rounds up: 13 entries give (13 + 11) / 12 = 2 pages.
        const int pageCount =
            static_cast<int>((entries.size() + kCodesPerPage - 1) / kCodesPerPage);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Entry 13 (i = 13) has onPage 1, so it lands in column 1, row 0 of page 2.
            const int onPage = static_cast<int>(i % kCodesPerPage);
            if (onPage == 0) {
                // A new page is started before each page after the first, and each page then gets
                // its heading.
                if (i > 0 && !writer.newPage()) {
                    painter.end();
                    file.cancelWriting();
                    return false;
                }
                const int pageNo = static_cast<int>(i / kCodesPerPage) + 1;
                drawHeading(painter, QRect(paper.x(), paper.y(), paper.width(), headingHeight),
                            madeAt, pageNo, pageCount);
            }
            const QRect cell(page.x() + onPage % kQrSheetColumns * cellWidth,
                             page.y() + onPage / kQrSheetColumns * cellHeight, cellWidth,
                             cellHeight);
            // 40 units at 600 per inch is about 1.7 mm of white on each side of the entry.
            drawEntry(painter, entries[i], codes[i], cell.marginsRemoved(QMargins(40, 40, 40, 40)));
        }
        // If ending the painter fails, the save is cancelled and the old file stays as it was.
        if (!painter.end()) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

}  // namespace veltrane
