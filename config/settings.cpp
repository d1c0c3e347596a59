#include "config/settings.h"

#include <algorithm>
#include <string>

#include "config/profile_file.h"
#include "core/decimal_value.h"

namespace veltrane {

int parallelShopCount(std::string_view settingsPath) {
    const std::string text = readProfileValue(settingsPath, kSettingsSection, kParallelShopsKey);
    const std::int64_t value = decimalValue(text);
    if (text.empty() || value < 1) {
        return kDefaultParallelShops;
    }
    return static_cast<int>(std::min<std::int64_t>(value, kMaxParallelShops));
}
namespace {

constexpr std::string_view kTicked = "真";
constexpr std::string_view kUnticked = "假";

}  // namespace

void loadSettings(AppContext& context) {
    const std::string path = context.settingsPath();
    if (path.empty()) {
        return;
    }
    const ProfileDocument settings = ProfileDocument::load(path);
    context.window.setText(TextControl::kUpdateInterval,
                           settings.value(kSettingsSection, kIntervalKey, "5"));
    context.window.setText(TextControl::kUpdateFeature,
                           settings.value(kSettingsSection, kFeatureKey));
    context.window.setUpdateNoticeChecked(settings.value(kSettingsSection, kNoticeKey, kUnticked) !=
                                          kUnticked);
}

bool saveSettings(AppContext& context) {
    const std::string path = context.settingsPath();
    if (path.empty()) {
        return false;
    }
    const std::string interval = context.window.text(TextControl::kUpdateInterval);
    const std::string feature = context.window.text(TextControl::kUpdateFeature);
    const std::string_view notice = context.window.updateNoticeChecked() ? kTicked : kUnticked;
    bool stored = true;
    const bool saved = ProfileFile::update(path, [&](ProfileDocument& settings) {
        stored = settings.setValue(kSettingsSection, kIntervalKey, interval) &&
                 settings.setValue(kSettingsSection, kFeatureKey, feature) &&
                 settings.setValue(kSettingsSection, kNoticeKey, notice);
    });
    return saved && stored;
}

IntervalCheck checkUpdateInterval(AppContext& context) {
    const std::string interval = context.window.text(TextControl::kUpdateInterval);
    if (decimalValue(interval) < 5) {
        TimedMessage message;
        message.text = std::string(kIntervalTooShortText);
        message.owner = MessageOwner::kMainWindow;
        context.messages.showTimedMessage(message);
        return IntervalCheck::kRefused;
    }
    const std::string path = context.settingsPath();
    if (path.empty()) {
        // Start-up has not read the settings yet; it starts the countdown itself.
        return IntervalCheck::kUnchanged;
    }
    IntervalCheck outcome = IntervalCheck::kUnchanged;
    if (readProfileValue(path, kSettingsSection, kIntervalKey) != interval) {
        restartCountdown(context);
        outcome = IntervalCheck::kRestarted;
    }
    saveSettings(context);
    return outcome;
}

}  // namespace veltrane
