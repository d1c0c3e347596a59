#include "app/qr_window.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "app/qr_image.h"
#include "app/qr_sheet.h"
#include "app/qr_sheet_command.h"
#include "app/save_dialogs.h"
#include "links/share_link.h"

namespace veltrane {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWindowWidth = 320;
constexpr int kMargin = 8;  // around the caption and the status line
const QColor kStatusColor{96, 96, 96};

QString chooseWithDialog(QWidget* parent, const QString& suggested) {
    return SaveDialogs().choose(parent, SavedKind::kPicture, suggested);
}

QLabel* textLine(QWidget* parent, const QString& name) {
    auto* line = new QLabel(parent);
    line->setObjectName(name);
    line->setTextFormat(Qt::PlainText);
    return line;
}

}  // namespace

QrWindow::QrWindow(const std::string& content, QWidget* owner)
    : QDialog(owner),
      content_(content),
      chooseFile_(chooseWithDialog),
      suggestedName_(QStringLiteral(u"分享成团链接二维码.png")) {
    setWindowTitle(QStringLiteral(u"分享成团链接二维码"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    caption_ = textLine(this, QStringLiteral(u"标签_二维码说明"));
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    status_ = textLine(this, QStringLiteral(u"标签_二维码状态"));
    QPalette grey = status_->palette();
    grey.setColor(QPalette::WindowText, kStatusColor);
    status_->setPalette(grey);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral(u"图片框_二维码"));
    picture_->setAlignment(Qt::AlignCenter);
    statusText_ = QStringLiteral(u"右键点击二维码可复制或保存图片");

    menu_ = new QMenu(this);
    connect(menu_->addAction(QStringLiteral(u"复制二维码图片")), &QAction::triggered, this,
            &QrWindow::copyPicture);
    connect(menu_->addAction(QStringLiteral(u"保存二维码图片...")), &QAction::triggered, this,
            &QrWindow::savePicture);
    picture_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (hasPicture_) {
            menu_->popup(picture_->mapToGlobal(at));
        }
    });

    setCaption({});
    redraw();
}

void QrWindow::setCaption(const QStringList& lines) {
    captionLines_ = lines;
    caption_->setToolTip(lines.join(u'\n'));
    caption_->setVisible(!lines.isEmpty());
    placeParts();  // the caption's text at the present width, so its height is known
    const QSize smallest(kWindowWidth, 2 * kMargin + captionHeight() + kDefaultPictureSide +
                                           kBoxMargin + fontMetrics().lineSpacing());
    setMinimumSize(smallest);
    resize(smallest);
    if (parentWidget() != nullptr) {
        const QRect over = parentWidget()->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    placeParts();
}

// What the caption's lines need, a line of emoji (drawn from another font) included.
int QrWindow::captionHeight() const {
    return captionLines_.isEmpty() ? 0 : caption_->sizeHint().height();
}

int QrWindow::pictureSideFor(QSize box) {
    return std::max(kDefaultPictureSide, std::min(box.width(), box.height()) - kBoxMargin);
}

void QrWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeParts();
}

void QrWindow::placeParts() {
    const int lineHeight = fontMetrics().lineSpacing();
    const int inner = width() - 2 * kMargin;
    QStringList cut;
    for (const QString& line : captionLines_) {
        cut << fontMetrics().elidedText(line, Qt::ElideRight, inner);
    }
    caption_->setText(cut.join(u'\n'));
    caption_->setGeometry(kMargin, kMargin, inner, captionHeight());
    const int statusTop = height() - kMargin - lineHeight;
    status_->setGeometry(kMargin, statusTop, inner, lineHeight);
    status_->setText(fontMetrics().elidedText(statusText_, Qt::ElideMiddle, inner));
    status_->setToolTip(statusText_);
    const int boxTop = kMargin + captionHeight();
    picture_->setGeometry(0, boxTop, width(), std::max(0, statusTop - boxTop));
    if (hasPicture_) {
        redraw();
    }
}

void QrWindow::tell(const QString& line) {
    statusText_ = line;
    placeParts();
}

// Draws the code in device pixels, so that a screen with a pixel ratio above 1 shows whole
// modules too; a side already shown is not drawn again.
void QrWindow::redraw() {
    const qreal ratio = devicePixelRatioF();
    const int side =
        static_cast<int>(std::lround(pictureSideFor(picture_->size()) * std::max(ratio, 1.0)));
    if (side == drawnSide_) {
        return;
    }
    const QImage image = qrImage(content_, side);
    hasPicture_ = !image.isNull();
    if (!hasPicture_) {
        picture_->clear();
        drawnSide_ = 0;
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(std::max(ratio, 1.0));
    picture_->setPixmap(pixmap);
    drawnSide_ = side;
}

QImage QrWindow::exportImage() const {
    if (!hasPicture_) {
        return {};
    }
    return qrImage(content_, std::max(drawnSide_, kExportSide));
}

void QrWindow::copyPicture() {
    const QImage image = exportImage();
    if (!image.isNull()) {
        QGuiApplication::clipboard()->setImage(image);
        tell(QStringLiteral(u"二维码图片已复制"));
    }
}

bool QrWindow::savePicture() {
    QString path = chooseFile_(this, suggestedName_);
    if (path.isEmpty()) {
        return false;
    }
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".png");
    }
    if (!savePictureTo(path)) {
        QMessageBox::warning(this, QStringLiteral(u"保存二维码图片"),
                             QStringLiteral(u"无法写入文件：") + path);
        return false;
    }
    tell(QStringLiteral(u"已保存：") + QDir::toNativeSeparators(path));
    return true;
}

bool QrWindow::savePictureTo(const QString& path) const {
    return saveQrImage(exportImage(), path);
}

void showOrderQr(const AppContext& context, QWidget* owner, const QrWindow::FileChooser& chooser) {
    const int current = context.window.currentOrderRow();
    const std::string qrContent = buildShareLink(context, current);
    QrWindow window(qrContent, owner);
    if (const std::optional<OrderRow> row = context.window.orderRow(current)) {
        window.setSuggestedFileName(savedFileName(row->shopName, row->groupId, 1, u".png"_s));
        const std::vector<QrSheetEntry> entry =
            orderSheetEntries(context, {*row}, context.clock.unixTime());
        window.setCaption(qrCaptionLines(entry.front()));
    }
    if (chooser) {
        window.setFileChooser(chooser);
    }
    if (window.hasPicture()) {
        window.exec();
    }
}

}  // namespace veltrane
