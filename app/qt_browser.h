// The embedded browser as the workflows see it (core/services.h), on the browser module's
// widget (app/browser_view.h).
//
// The widget is made only when the browser page is first shown (createWidget is the main
// window's browser factory), so a program that never opens the page never starts the browser
// engine. A navigation asked for before that is loaded when the widget is made. Every method
// may be called from any thread: widget work is handed to the GUI thread without waiting; the
// cookie text is read from the copy kept in PageCookies.
#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/browser_view.h"
#include "app/page_cookies.h"
#include "core/services.h"

namespace veltrane {

class QtBrowser final : public QObject, public Browser {
    Q_OBJECT

  public:
    // Lives on the GUI thread.
    explicit QtBrowser(QObject* parent = nullptr);
    ~QtBrowser() override;

    // The start-up's browser settings: the program's user agent, the "cache" and "cookie"
    // folders of the data directory (GBK). Takes effect for the widget made afterwards.
    void applySettings(const std::string& dataDirectory);
    BrowserSettings settings() const;

    // Makes the widget on `page` (GUI thread): the browser, or a notice when the browser
    // module cannot be loaded. A navigation asked for earlier is loaded now.
    QWidget* createWidget(QWidget* page);
    // The browser, once made (GUI thread).
    BrowserView* view() const { return widget_ != nullptr ? view_ : nullptr; }

    std::string currentPageCookies() override;
    void navigate(const std::string& url) override;
    void clearCookies() override;
    void deleteStorageFolders() override;

  signals:
    // The page's address as a load begins, and again when any load finishes (GUI thread).
    void addressChanged(const QString& url);

  private:
    mutable std::mutex mutex_;
    BrowserSettings settings_;
    std::filesystem::path cacheFolder_;
    std::filesystem::path cookieFolder_;
    std::shared_ptr<PageCookies> cookies_ = std::make_shared<PageCookies>();
    BrowserView* view_ = nullptr;  // GUI thread only; valid while widget_ lives
    QPointer<QWidget> widget_;     // GUI thread only
    QUrl pendingUrl_;              // GUI thread only: asked for before the widget existed
};

}  // namespace veltrane
