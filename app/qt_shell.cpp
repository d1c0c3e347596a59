#include "app/qt_shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

#include "app/on_gui_thread.h"
#include "app/qt_text.h"
#include "core/message_codes.h"

namespace veltrane {

QtShell::QtShell(TimedMessageBox* messages, Opener opener, QObject* parent)
    : QObject(parent),
      messages_(messages),
      opener_(opener ? std::move(opener) : Opener(&QDesktopServices::openUrl)) {}

bool QtShell::isOpenable(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.isLocalFile();
}

void QtShell::openLink(const std::string& link) {
    const QString url = toQt(link);
    if (!isOpenable(url)) {
        return;
    }
    onThreadOf(this, [this, url] {
        if (opener_(QUrl(url, QUrl::StrictMode))) {
            return;
        }
        if (unopened_.isEmpty()) {
            QTimer::singleShot(0, this, &QtShell::reportUnopened);
        }
        unopened_ << url;
    });
}

void QtShell::openFolder(const QString& folder) {
    onThreadOf(this, [this, folder] {
        if (opener_(QUrl::fromLocalFile(folder))) {
            return;
        }
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(folder);
        }
        if (messages_ != nullptr) {
            messages_->showTimedMessage(TimedMessage{
                "没有找到可以打开文件夹的程序,路径已复制到剪贴板:\r\n" + fromQt(folder),
                "打开文件夹", kStyleOk, MessageOwner::kMainWindow});
        }
    });
}

void QtShell::reportUnopened() {
    const QStringList links = std::exchange(unopened_, {});
    if (links.isEmpty()) {
        return;
    }
    const QString lineEnd = QStringLiteral("\r\n");
    const QString text = links.size() == 1 ? links.front() : links.join(lineEnd) + lineEnd;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
    if (messages_ != nullptr) {
        messages_->showTimedMessage(TimedMessage{unopenedLinksText(links), "打开链接", kStyleOk,
                                                 MessageOwner::kMainWindow});
    }
}

void QtShell::setClipboardText(const std::string& text) {
    onThreadOf(this, [text = toQt(text)] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    });
}

std::string unopenedLinksText(const QStringList& links) {
    const std::string start = "没有找到可以打开链接的浏览器,";
    const std::string paste = "请粘贴到浏览器中打开";
    if (links.size() == 1) {
        return start + "链接已复制到剪贴板," + paste + ":\r\n" + fromQt(links.front());
    }
    return start + std::to_string(links.size()) + "个链接已复制到剪贴板(每行一个)," + paste + "。";
}

}  // namespace veltrane
