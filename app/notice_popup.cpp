#include "app/notice_popup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui_style.h"

namespace veltrane {

namespace {

constexpr int kWidth = 300;
constexpr int kScreenGap = 12;

}  // namespace

NoticePopup::NoticePopup(const QString& title, const QString& text, int showMs)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      title_(title),
      text_(text) {
    setObjectName(QStringLiteral("NoticePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setStyleSheet(
        QStringLiteral("#NoticePopup { background: #ffffff; border: 1px solid #0088ff; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    auto* heading = new QLabel(title, this);
    heading->setFont(windowFont(true));
    auto* body = new QLabel(text, this);
    body->setFont(windowFont());
    body->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(body);
    setFixedWidth(kWidth);
    QTimer::singleShot(showMs, this, &QWidget::close);
}

void NoticePopup::popUp() {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        move(free.right() - width() - kScreenGap, free.bottom() - height() - kScreenGap);
    }
    show();
}

void NoticePopup::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit clicked();
    close();
}

}  // namespace veltrane
