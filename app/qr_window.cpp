#include "app/qr_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "app/qr_image.h"
#include "app/save_dialogs.h"
#include "links/share_link.h"

namespace veltrane {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kWindowSize(227, 254);
constexpr int kBoxRightGap = 3;    // window width less picture box width
constexpr int kBoxBottomGap = 30;  // window height less picture box height
constexpr int kBoxMargin = 124;    // 224 less the default 100

QString chooseWithDialog(QWidget* parent, const QString& suggested) {
    return SaveDialogs().choose(parent, SavedKind::kPicture, suggested);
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
    move(50, 50);
    setMinimumSize(kWindowSize);
    resize(kWindowSize);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral(u"图片框_二维码"));
    picture_->setGeometry(0, 0, kWindowSize.width() - kBoxRightGap,
                          kWindowSize.height() - kBoxBottomGap);
    picture_->setAlignment(Qt::AlignCenter);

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

    redraw();
}

int QrWindow::pictureSideFor(QSize box) {
    return std::max(kDefaultPictureSide, std::min(box.width(), box.height()) - kBoxMargin);
}

void QrWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    picture_->setGeometry(0, 0, width() - kBoxRightGap, height() - kBoxBottomGap);
    if (hasPicture_) {
        redraw();
    }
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
    }
    if (chooser) {
        window.setFileChooser(chooser);
    }
    if (window.hasPicture()) {
        window.exec();
    }
}

}  // namespace veltrane
