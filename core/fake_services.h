// Recording fakes of the outside services, for tests and veltrane-tool. Thread-safe.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/notifier.h"
#include "core/services.h"

namespace veltrane {

// Records every box shown and answers from a scripted queue. With the queue empty a box
// is not answered: it times out (kResultTimedOut), which declines every question.
class RecordingMessageBox final : public TimedMessageBox {
  public:
    int showTimedMessage(const TimedMessage& message) override;

    // Queues the answer of the next box (kResultYes, kResultOk, ...).
    void queueAnswer(int result);
    std::vector<TimedMessage> shown() const;
    std::vector<std::string> shownTexts() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<TimedMessage> shown_;
};

class RecordingShell final : public Shell {
  public:
    void openLink(const std::string& link) override;
    void setClipboardText(const std::string& text) override;

    std::vector<std::string> openedLinks() const;
    std::string clipboardText() const;
    int clipboardWrites() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> links_;
    std::string clipboard_;
    int clipboardWrites_ = 0;
};

class RecordingSound final : public Sound {
  public:
    void playNewOrderSound() override;
    int playCount() const;

  private:
    mutable std::mutex mutex_;
    int plays_ = 0;
};

// Records every notification (title and text, GBK).
class RecordingNotifier final : public Notifier {
  public:
    struct Notice {
        std::string title;
        std::string text;
        bool operator==(const Notice&) const = default;
    };

    void notify(const std::string& title, const std::string& text) override;
    std::vector<Notice> notices() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
};

// A browser whose page cookies are set by the test (veltrane-tool reads them from a file).
class FakeBrowser final : public Browser {
  public:
    std::string currentPageCookies() override;
    void navigate(const std::string& url) override;
    void clearCookies() override;
    void deleteStorageFolders() override;

    void setPageCookies(std::string cookies);
    std::vector<std::string> navigations() const;
    int cookieClears() const;
    int folderDeletions() const;

  private:
    mutable std::mutex mutex_;
    std::string cookies_;
    std::vector<std::string> navigations_;
    int cookieClears_ = 0;
    int folderDeletions_ = 0;
};

// A clock that shows the times it was set to (the system's times until set).
class ManualClock final : public Clock {
  public:
    DateTime now() const override;
    std::int64_t unixTime() const override;
    void set(const DateTime& when);
    void setUnixTime(std::int64_t seconds);

  private:
    mutable std::mutex mutex_;
    bool set_ = false;
    DateTime time_;
    std::optional<std::int64_t> unixTime_;
};

// All fakes in one place: `FakeServices fakes; AppContext context(window, fakes.services());`
struct FakeServices {
    RecordingMessageBox messages;
    RecordingShell shell;
    RecordingSound sound;
    FakeBrowser browser;
    ManualClock clock;
    RecordingNotifier notifier;

    AppServices services() { return AppServices{messages, shell, sound, browser, clock, notifier}; }
};

}  // namespace veltrane
