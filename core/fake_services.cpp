#include "core/fake_services.h"

#include <utility>

namespace veltrane {

int RecordingMessageBox::showTimedMessage(const TimedMessage& message) {
    std::lock_guard lock(mutex_);
    shown_.push_back(message);
    if (answers_.empty()) {
        return kResultTimedOut;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageBox::queueAnswer(int result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
}

std::vector<TimedMessage> RecordingMessageBox::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::string> RecordingMessageBox::shownTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    texts.reserve(shown_.size());
    for (const TimedMessage& message : shown_) {
        texts.push_back(message.text);
    }
    return texts;
}

void RecordingMessageBox::clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

void RecordingShell::openLink(const std::string& link) {
    std::lock_guard lock(mutex_);
    links_.push_back(link);
}

void RecordingShell::setClipboardText(const std::string& text) {
    std::lock_guard lock(mutex_);
    clipboard_ = text;
    ++clipboardWrites_;
}

std::vector<std::string> RecordingShell::openedLinks() const {
    std::lock_guard lock(mutex_);
    return links_;
}

std::string RecordingShell::clipboardText() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

int RecordingShell::clipboardWrites() const {
    std::lock_guard lock(mutex_);
    return clipboardWrites_;
}

void RecordingSound::playNewOrderSound() {
    std::lock_guard lock(mutex_);
    ++plays_;
}

int RecordingSound::playCount() const {
    std::lock_guard lock(mutex_);
    return plays_;
}

void RecordingNotifier::notify(const std::string& title, const std::string& text) {
    std::lock_guard lock(mutex_);
    notices_.push_back(Notice{title, text});
}

std::vector<RecordingNotifier::Notice> RecordingNotifier::notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

void RecordingNotifier::clear() {
    std::lock_guard lock(mutex_);
    notices_.clear();
}

std::string FakeBrowser::currentPageCookies() {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void FakeBrowser::navigate(const std::string& url) {
    std::lock_guard lock(mutex_);
    navigations_.push_back(url);
}

void FakeBrowser::clearCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
    ++cookieClears_;
}

void FakeBrowser::deleteStorageFolders() {
    std::lock_guard lock(mutex_);
    ++folderDeletions_;
}

void FakeBrowser::setPageCookies(std::string cookies) {
    std::lock_guard lock(mutex_);
    cookies_ = std::move(cookies);
}

std::vector<std::string> FakeBrowser::navigations() const {
    std::lock_guard lock(mutex_);
    return navigations_;
}

int FakeBrowser::cookieClears() const {
    std::lock_guard lock(mutex_);
    return cookieClears_;
}

int FakeBrowser::folderDeletions() const {
    std::lock_guard lock(mutex_);
    return folderDeletions_;
}

DateTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return set_ ? time_ : currentChinaDateTime();
}

void ManualClock::set(const DateTime& when) {
    std::lock_guard lock(mutex_);
    time_ = when;
    set_ = true;
}

std::int64_t ManualClock::unixTime() const {
    std::lock_guard lock(mutex_);
    return unixTime_.value_or(currentUnixTime());
}

void ManualClock::setUnixTime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    unixTime_ = seconds;
}

}  // namespace veltrane
