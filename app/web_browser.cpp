#include "app/web_browser.h"

#include <QQuickWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

// Sets up the graphics context the browser engine shares with the window. Qt runs it before
// the application object when the engine is linked to the program; a module loaded later
// calls it itself, on the GUI thread, before the first engine object.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace veltrane {
namespace {

// How long a load waits for the cookie store to report a clear done.
constexpr int kClearLimitMs = 3000;
// A load after a clear that has not finished by then is started again, at most twice.
constexpr int kLoadLimitMs = 6000;
constexpr int kLoadRetries = 2;

// The page's console stays silent: what a page logs (its cookies, say) reaches no log.
class QuietPage final : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

}  // namespace

WebBrowser::WebBrowser(const BrowserSettings& settings, BrowserEvents events, QWidget* parent)
    : QWidget(parent), events_(std::move(events)) {
    const bool onDisk = !settings.cookieDirectory.isEmpty();
    // A named profile keeps its cookies on disk; the off-the-record one keeps nothing.
    profile_ = onDisk ? new QWebEngineProfile(QStringLiteral("veltrane")) : new QWebEngineProfile();
    if (onDisk) {
        profile_->setPersistentStoragePath(settings.cookieDirectory);
        profile_->setCachePath(settings.cacheDirectory);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    if (!settings.userAgent.isEmpty()) {
        profile_->setHttpUserAgent(settings.userAgent);
    }

    clearLimit_ = new QTimer(this);
    clearLimit_->setSingleShot(true);
    clearLimit_->setInterval(kClearLimitMs);
    connect(clearLimit_, &QTimer::timeout, this, &WebBrowser::finishClearing);
    loadLimit_ = new QTimer(this);
    loadLimit_->setSingleShot(true);
    loadLimit_->setInterval(kLoadLimitMs);
    connect(loadLimit_, &QTimer::timeout, this, [this] { onLoadFinished(false); });

    QWebEngineCookieStore* store = profile_->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
        cookies_.insert(idOf(c));
        if (events_.cookieAdded) {
            events_.cookieAdded(c);
        }
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &WebBrowser::onCookieRemoved);
    store->loadAllCookies();  // the stored ones arrive through cookieAdded

    page_ = new QuietPage(profile_);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // A page that opens a new window gets its address loaded here instead.
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { navigate(request.requestedUrl()); });
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (events_.addressChanged) {
            events_.addressChanged(url);
        }
    });
    // Every finished load sets the address again, also a reload of the same address, so that
    // text typed into the address bar and not opened does not outlive the next load.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (events_.addressChanged) {
            events_.addressChanged(page_->url());
        }
        onLoadFinished(ok);
    });

    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

WebBrowser::~WebBrowser() {
    // The view goes before its page, the page before its profile.
    delete view_;
    delete page_;
    delete profile_;
}

WebBrowser::CookieId WebBrowser::idOf(const QNetworkCookie& cookie) {
    return {cookie.name(), cookie.domain(), cookie.path()};
}

void WebBrowser::navigate(const QUrl& url) {
    if (!url.isValid()) {
        return;
    }
    if (clearing_) {
        afterClear_ = url;
        return;
    }
    loadingAfter_.clear();
    loadLimit_->stop();
    page_->load(url);
}

void WebBrowser::back() {
    page_->triggerAction(QWebEnginePage::Back);
}

void WebBrowser::forward() {
    page_->triggerAction(QWebEnginePage::Forward);
}

void WebBrowser::reload() {
    page_->triggerAction(QWebEnginePage::Reload);
}

void WebBrowser::clearCookies() {
    // The page shown must not set cookies again while they go.
    page_->triggerAction(QWebEnginePage::Stop);
    loadingAfter_.clear();
    loadLimit_->stop();
    clearing_ = true;
    profile_->clearHttpCache();
    profile_->cookieStore()->deleteAllCookies();
    clearLimit_->start();
    if (cookies_.empty()) {
        // Nothing to report: give the engine's queues one turn.
        QTimer::singleShot(0, this, [this] {
            if (clearing_ && cookies_.empty()) {
                finishClearing();
            }
        });
    }
}

void WebBrowser::onCookieRemoved(const QNetworkCookie& cookie) {
    cookies_.erase(idOf(cookie));
    if (events_.cookieRemoved) {
        events_.cookieRemoved(cookie);
    }
    if (clearing_ && cookies_.empty()) {
        finishClearing();
    }
}

void WebBrowser::finishClearing() {
    if (!clearing_) {
        return;
    }
    clearing_ = false;
    clearLimit_->stop();
    if (afterClear_.isValid()) {
        loadingAfter_ = std::exchange(afterClear_, QUrl());
        retriesLeft_ = kLoadRetries;
        loadAfterClear();
    }
}

void WebBrowser::loadAfterClear() {
    loadLimit_->start();
    page_->load(loadingAfter_);
}

void WebBrowser::onLoadFinished(bool ok) {
    if (loadingAfter_.isEmpty()) {
        return;
    }
    if (ok) {
        loadingAfter_.clear();
        loadLimit_->stop();
    } else if (retriesLeft_ > 0) {
        --retriesLeft_;
        loadAfterClear();
    } else {
        loadingAfter_.clear();
        loadLimit_->stop();
    }
}

QUrl WebBrowser::currentUrl() const {
    return page_->url();
}

}  // namespace veltrane

extern "C" Q_DECL_EXPORT veltrane::BrowserView* veltraneCreateBrowser(
    const veltrane::BrowserSettings& settings, veltrane::BrowserEvents events, QWidget* parent) {
    static const bool ready = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
        QtWebEngineCore::initialize();
        return true;
    }();
    (void)ready;
    return new veltrane::WebBrowser(settings, std::move(events), parent);
}
