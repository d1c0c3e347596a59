// A notification the program draws itself, for desktops that have no tray to show one: a
// small frameless box at the bottom right of the screen with a bold title and the text, on
// top of other windows without taking the focus. It closes itself after the given time, or
// on a click (which it reports first), and deletes itself when closed.
#pragma once

#include <QFrame>
#include <QString>

namespace veltrane {

class NoticePopup final : public QFrame {
    Q_OBJECT

  public:
    NoticePopup(const QString& title, const QString& text, int showMs);

    // Shows the box at the bottom right of the primary screen's free area.
    void popUp();

    QString title() const { return title_; }
    QString text() const { return text_; }

  signals:
    // The user clicked the box (it closes right after).
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString title_;
    QString text_;
};

}  // namespace veltrane
