// What the program asks of the embedded browser widget 精易Web浏览器1, and how it is made.
//
// The widget lives in a module of its own (libveltrane_browser.so, on Qt WebEngine) that the
// program loads only when the browser page is first shown, so that a program that never opens
// the page neither maps the browser engine nor sets up its graphics (start-up time, memory at
// rest). Program and module are built together; they share these C++ types.
#pragma once

#include <QNetworkCookie>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace veltrane {

// Where and as whom the browser works. Empty folders: nothing is kept on disk.
struct BrowserSettings {
    QString userAgent;
    QString cacheDirectory;
    QString cookieDirectory;

    bool operator==(const BrowserSettings&) const = default;
};

// What the browser reports, on the GUI thread.
struct BrowserEvents {
    // The page's address: a load began or was redirected, and again when any load finished.
    std::function<void(const QUrl&)> addressChanged;
    std::function<void(const QNetworkCookie&)> cookieAdded;
    std::function<void(const QNetworkCookie&)> cookieRemoved;
};

// The widget's operations; GUI thread only.
class BrowserView {
  public:
    virtual ~BrowserView() = default;
    // The widget itself (owned by the parent it was made on).
    virtual QWidget* widget() = 0;
    virtual void navigate(const QUrl& url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    // Removes every cookie of the browser (memory and disk) and empties its cache.
    virtual void clearCookies() = 0;
    virtual QUrl currentUrl() const = 0;
};

// The module's one export: makes the widget on `parent`.
using BrowserFactory = BrowserView* (*)(const BrowserSettings& settings, BrowserEvents events,
                                        QWidget* parent);
inline constexpr char kBrowserFactorySymbol[] = "veltraneCreateBrowser";
inline constexpr char kBrowserModuleName[] = "libveltrane_browser.so";

// The user agent the back office sees from the embedded browser.
inline QString programUserAgent() {
    return QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/69.0.3497.100 Safari/537.36");
}

}  // namespace veltrane
