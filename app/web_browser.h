// The embedded browser 精易Web浏览器1 on Qt WebEngine (built into libveltrane_browser.so): a
// profile of its own whose cache and persistent cookies live in the folders it is given, the
// program's user agent, and a page that keeps every new window inside (its address is loaded
// in the same page).
//
// Clearing cookies and cache is asynchronous in the engine, and the cache clear drops the
// network connections when it completes, which cancels a load started meanwhile. So a load
// asked for while a clear runs waits until every cookie the store knew has been reported
// removed (at most a few seconds), and a load that the clear then cancels is started again.
#pragma once

#include <QUrl>
#include <QWidget>

#include <set>
#include <tuple>

#include "app/browser_view.h"

class QNetworkCookie;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace veltrane {

class WebBrowser final : public QWidget, public BrowserView {
  public:
    WebBrowser(const BrowserSettings& settings, BrowserEvents events, QWidget* parent);
    ~WebBrowser() override;

    QWidget* widget() override { return this; }
    void navigate(const QUrl& url) override;
    void back() override;
    void forward() override;
    void reload() override;
    void clearCookies() override;
    QUrl currentUrl() const override;

  private:
    using CookieId = std::tuple<QByteArray, QString, QString>;  // name, domain, path
    static CookieId idOf(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);
    void finishClearing();
    void loadAfterClear();
    void onLoadFinished(bool ok);

    BrowserEvents events_;
    std::set<CookieId> cookies_;  // what the store holds, as it reported
    bool clearing_ = false;
    QUrl afterClear_;    // asked for while clearing
    QUrl loadingAfter_;  // loaded after a clear; started again if the clear cancels it
    int retriesLeft_ = 0;
    QTimer* clearLimit_;  // the longest wait for the store's reports
    QTimer* loadLimit_;   // a load after a clear that neither finishes nor fails
    QWebEngineProfile* profile_;
    QWebEnginePage* page_;
    QWebEngineView* view_;
};

}  // namespace veltrane
