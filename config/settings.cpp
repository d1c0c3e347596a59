/*
 * Moves the settings page between its controls and 设置.cfg, and checks the update interval when its
 * box loses focus. loadSettings fills the controls from a snapshot of the values in use, plus the
 * column widths when they parse. saveSettings writes the interval, feature, notice and widths in
 * one ProfileFile::update, skipping an interval the settings table refuses. checkUpdateInterval
 * refuses, normalises, compares with the stored text, restarts the countdown and then saves, in
 * that order. Column widths travel as a comma-joined text that must parse whole or is ignored.
 */
#include "config/settings.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/setting_table.h"
#include "config/settings_snapshot.h"
#include "core/decimal_value.h"

namespace veltrane {

int parallelShopCount(const ProfileDocument& settings) {
    return wholeNumberInUse(kSettingsSection, kParallelShopsKey, settings);
}

// A blank path gives the default without touching the disk.
int parallelShopCount(std::string_view settingsPath) {
    if (isBlankName(settingsPath)) {
        return kDefaultParallelShops;
    }
    return parallelShopCount(ProfileDocument::load(settingsPath));
}

namespace {

constexpr std::string_view kTicked = "真";
constexpr std::string_view kUnticked = "假";
constexpr int kNarrowestColumn = 8;
constexpr int kWidestColumn = 4000;

// A width of the list: one to four digits, within the bounds; else nothing.
std::optional<int> columnWidthOf(std::string_view text) {
    // At most four digits keeps decimalValue within an int before the bounds apply: "0008" gives
    // 8, while "7" and "4001" are refused.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto width = static_cast<int>(decimalValue(text));
    if (width < kNarrowestColumn || width > kWidestColumn) {
        return std::nullopt;
    }
    return width;
}

}  // namespace

// One bad piece makes the whole text unusable: "" or "8,9," (an empty last piece) gives an empty
// vector, and so does a text that does not hold exactly OrderRow::kColumnCount widths.
std::vector<int> orderColumnWidthsOf(std::string_view text) {
    std::vector<int> widths;
    while (true) {
        // With no comma left, substr(0, npos) takes the rest of the text as the last piece.
        const std::size_t comma = text.find(',');
        const std::optional<int> width = columnWidthOf(text.substr(0, comma));
        if (!width) {
            return {};
        }
        widths.push_back(*width);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    if (widths.size() != static_cast<std::size_t>(OrderRow::kColumnCount)) {
        return {};
    }
    return widths;
}

// An empty vector gives "", which saveSettings takes as widths never set and leaves out.
std::string orderColumnWidthsText(const std::vector<int>& widths) {
    std::string text;
    for (const int width : widths) {
        text += (text.empty() ? "" : ",") + std::to_string(width);
    }
    return text;
}

void loadSettings(AppContext& context) {
    const std::string path = context.settingsPath();
    if (path.empty()) {
        return;
    }
    const ProfileDocument settings = ProfileDocument::load(path);
    const SettingsSnapshot snapshot = settingsSnapshot(settings);
    context.window.setText(TextControl::kUpdateInterval, snapshot.interval);
    context.window.setText(TextControl::kUpdateFeature, snapshot.feature);
    context.window.setUpdateNoticeChecked(snapshot.updateNotice);
    const std::vector<int> widths =
        orderColumnWidthsOf(settings.value(kSettingsSection, kOrderColumnWidthsKey));
    if (!widths.empty()) {
        context.window.setOrderColumnWidths(widths);
    }
}

bool saveSettings(AppContext& context) {
    const std::string path = context.settingsPath();
    if (path.empty()) {
        return false;
    }
    // The table must hold the interval key, since findSetting's result is dereferenced here
    // without a check.
    const SettingSpec& intervalSpec = *findSetting(kSettingsSection, kIntervalKey);
    const std::string interval = context.window.text(TextControl::kUpdateInterval);
    // The window's values are all read before the file's lock is taken, so the update lambda only
    // writes.
    const bool intervalTaken = !settingRefusal(intervalSpec, interval);
    const std::string feature = context.window.text(TextControl::kUpdateFeature);
    const std::string_view notice = context.window.updateNoticeChecked() ? kTicked : kUnticked;
    const std::string widths = orderColumnWidthsText(context.window.orderColumnWidths());
    bool stored = true;
    const bool saved = ProfileFile::update(path, [&](ProfileDocument& settings) {
        // Short-circuit: a refused interval skips its write and the file keeps its own, and the
        // first setValue that fails stops the ones after it and leaves stored false.
        stored =
            (!intervalTaken || settings.setValue(kSettingsSection, kIntervalKey,
                                                 normalisedSettingValue(intervalSpec, interval))) &&
            settings.setValue(kSettingsSection, kFeatureKey, feature) &&
            settings.setValue(kSettingsSection, kNoticeKey, notice) &&
            (widths.empty() || settings.setValue(kSettingsSection, kOrderColumnWidthsKey, widths));
    });
    // True only when the file was written and every setValue that ran took its value.
    return saved && stored;
}

std::string settingsUnreadableText(std::string_view settingsPath) {
    return "设置文件无法读取, 未联系后台: " + std::string(settingsPath);
}

IntervalCheck checkUpdateInterval(AppContext& context) {
    const SettingSpec& spec = *findSetting(kSettingsSection, kIntervalKey);
    std::string interval = context.window.text(TextControl::kUpdateInterval);
    if (const std::optional<std::string> refusal = settingRefusal(spec, interval)) {
        TimedMessage message;
        message.text = *refusal;
        message.owner = MessageOwner::kMainWindow;
        context.messages.showTimedMessage(message);
        return IntervalCheck::kRefused;
    }
    // A value the table takes is written back to the box only when its stored form differs, e.g.
    // "007" becomes "7".
    if (std::string normalised = normalisedSettingValue(spec, interval); normalised != interval) {
        interval = std::move(normalised);
        context.window.setText(TextControl::kUpdateInterval, interval);
    }
    const std::string path = context.settingsPath();
    if (path.empty()) {
        // Start-up has not read the settings yet; it starts the countdown itself.
        return IntervalCheck::kUnchanged;
    }
    IntervalCheck outcome = IntervalCheck::kUnchanged;
    // The stored text must be read before saveSettings below overwrites it; read afterwards it
    // would always match and the countdown would never restart.
    if (readProfileValue(path, kSettingsSection, kIntervalKey) != interval) {
        restartCountdown(context);
        outcome = IntervalCheck::kRestarted;
    }
    // The settings are saved in the unchanged case too, so the feature and notice reach the file.
    if (!saveSettings(context)) {
        TimedMessage message;
        message.text = std::string(kSettingsNotSavedText);
        message.owner = MessageOwner::kMainWindow;
        context.messages.showTimedMessage(message);
    }
    return outcome;
}

}  // namespace veltrane
