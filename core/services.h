// What the workflows need from outside the window: the timed message box, the shell and
// clipboard, the notification sound, the embedded browser and the clock.
//
// Every method may be called from any thread. Texts are GBK. The desktop program implements
// these on Qt; core/fake_services.h holds recording fakes for tests and veltrane-tool.
#pragma once

#include <cstdint>
#include <string>

#include "core/message_codes.h"
#include "text/date_time.h"

namespace veltrane {

// Who owns a timed box.
enum class MessageOwner {
    kMainWindow,  // the caller passes the main window: the box shows at once
    kFound,       // no owner given: the box waits until a window of the program is visible
};

struct TimedMessage {
    std::string text;
    std::string title = "友情提醒";
    int style = kStyleOk;
    MessageOwner owner = MessageOwner::kFound;
    int timeoutMs = kDefaultMessageTimeoutMs;
};

class TimedMessageBox {
  public:
    virtual ~TimedMessageBox() = default;
    // Shows the box modally for the calling thread and returns its result code
    // (core/message_codes.h); the box closes itself after message.timeoutMs, giving
    // kResultTimedOut, unless that is kNoMessageTimeout. Callable from worker threads; two boxes
    // may be up at once.
    virtual int showTimedMessage(const TimedMessage& message) = 0;
};

class Shell {
  public:
    virtual ~Shell() = default;
    // Hands a link to the system to open in the user's browser; nothing is reported.
    virtual void openLink(const std::string& link) = 0;
    // Puts plain text on the clipboard; the empty text empties it.
    virtual void setClipboardText(const std::string& text) = 0;
};

class Sound {
  public:
    virtual ~Sound() = default;
    // Plays the new-order notice once and returns at once.
    virtual void playNewOrderSound() = 0;
};

// The embedded browser 精易Web浏览器1, as far as the shop capture and the fresh login use it.
class Browser {
  public:
    virtual ~Browser() = default;
    // The cookies of the page shown, as "name=value; name=value".
    virtual std::string currentPageCookies() = 0;
    virtual void navigate(const std::string& url) = 0;
    // Removes every cookie of the browser.
    virtual void clearCookies() = 0;
    // Deletes the browser's "cache" and "cookie" folders under the data directory.
    virtual void deleteStorageFolders() = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // The current date and time of China, the marketplace's, whatever the machine's zone (the
    // time texts of the shop registry, formatDateTime(clock.now(), 2, 0), are made from it).
    virtual DateTime now() const = 0;
    // The current time as seconds since 1970-01-01 00:00 UTC, whatever the machine's zone
    // (the time left of the orders is counted from it).
    virtual std::int64_t unixTime() const = 0;
};

// The real clock.
class SystemClock final : public Clock {
  public:
    DateTime now() const override;
    std::int64_t unixTime() const override;
};

// The system's current Unix time in seconds.
std::int64_t currentUnixTime();

}  // namespace veltrane
