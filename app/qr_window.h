// The QR window "分享成团链接二维码": the share link of the order list's current row as a QR code
// in the picture box 图片框_二维码, shown modally, centred on the main window, on white.
//
// At the top a caption (标签_二维码说明) names the order, centred: its shop, goods and time
// left, each line cut at its end to the window's width (the whole lines in its tip). At the bottom
// a status line (标签_二维码状态) says what a right-click offers, and after a copy or a save what
// was done and where the file went. Between them the picture box takes the window's whole width and
// the rest of its height, the code centred in it.
//
// The window opens with a kDefaultPictureSide code and can be resized (or maximised): the code
// is drawn anew by the encoder at its new size (whole pixels per module, at the screen's pixel
// ratio), never scaled as a bitmap. Its side is the box's shorter side less kBoxMargin, never
// under kDefaultPictureSide.
//
// A right-click on the code offers "复制二维码图片" (the picture to the clipboard) and
// "保存二维码图片..." (a PNG file chosen in a file dialog, app/save_dialogs.h, suggested by the
// order's shop and group number). Both take the code as shown, drawn at no less than
// kExportSide pixels so that a copy sent to a chat scans well.
#pragma once

#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

#include "core/app_context.h"

class QLabel;
class QMenu;

namespace veltrane {

class QrWindow : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kDefaultPictureSide = 240;
    static constexpr int kBoxMargin = 16;
    static constexpr int kExportSide = 300;

    // Makes the picture of `content` (GBK) at once: kDefaultPictureSide pixels at level L,
    // centred in the picture box; the window is placed centred on `owner`'s window. An encoding
    // error goes to the QR module's report; the window then has no picture.
    QrWindow(const std::string& content, QWidget* owner);

    // The caption's lines (app/qr_sheet.h's qrCaptionLines); none: no caption.
    void setCaption(const QStringList& lines);

    bool hasPicture() const { return hasPicture_; }
    QLabel* pictureBox() const { return picture_; }
    QLabel* caption() const { return caption_; }
    QLabel* status() const { return status_; }
    // The side of the code's picture for a picture box of that size, in logical pixels.
    static int pictureSideFor(QSize box);
    // The right-click menu of the picture box.
    QMenu* pictureMenu() const { return menu_; }

    // The picture that is copied and saved: the code at the side shown, at least kExportSide.
    QImage exportImage() const;
    // "复制二维码图片".
    void copyPicture();
    // "保存二维码图片...": asks for a file, then writes the PNG; the status line names the file
    // written, a failed write is shown in a message box. Gives whether a file was written
    // (false also when the user cancelled).
    bool savePicture();
    // Writes the PNG without asking; gives whether it was written.
    bool savePictureTo(const QString& path) const;

    // Asks for the file to save to (the suggested name given, no folder); an empty text
    // cancels. The default is a save dialog in the user's Pictures folder; the program's
    // dialogs remember the last folder, tests answer themselves.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The name the file chooser suggests (default "分享成团链接二维码.png").
    void setSuggestedFileName(const QString& name) { suggestedName_ = name; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Places the caption, the picture box and the status line for the window's size.
    void placeParts();
    int captionHeight() const;
    void tell(const QString& line);
    void redraw();

    std::string content_;
    QStringList captionLines_;
    QLabel* caption_;
    QLabel* status_;
    QString statusText_;  // whole, before it is cut to the width
    QLabel* picture_;
    QMenu* menu_;
    int drawnSide_ = 0;  // device pixels of the picture shown
    bool hasPicture_ = false;
    FileChooser chooseFile_;
    QString suggestedName_;
};

// The menu item "显示当前订单分享二维码": the current row's link (qrContent), then the window,
// modal to `owner`, captioned with the row's shop, goods and time left now, saving through
// `chooser` (when set) under the row's shop and group number. Nothing is shown when the
// picture could not be made.
void showOrderQr(const AppContext& context, QWidget* owner,
                 const QrWindow::FileChooser& chooser = {});

}  // namespace veltrane
