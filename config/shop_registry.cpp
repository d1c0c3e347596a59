/*
 * Stores, reads and deletes shop sections of the registry file and rebuilds the shop list from it.
 * Each write is one read-modify-write under the registry's lock, through ProfileFile::update or a
 * ProfileLock held around load and save. storeShopLogin checks its result twice: by reparsing the
 * new bytes before saving and by reloading the file after. listedShopLogin turns a login that
 * unseals to the expired marker into the plain marker, and writeIfLoginUnchanged, readShopRows and
 * deleteExpiredShops all compare against that form. The menu commands ask first, then write, then
 * reload the list, except the delete of all shops.
 */
#include "config/shop_registry.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/settings.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// Asks the confirmation of a menu command (style 52, owner the main window).
bool confirmed(AppContext& context, std::string_view question) {
    // Only kResultYes counts; No, any other answer and the time-out give false.
    TimedMessage message;
    message.text = std::string(question);
    message.title = "警告";
    message.style = kStyleYesNoWarning;
    message.owner = MessageOwner::kMainWindow;
    return context.messages.showTimedMessage(message) == kResultYes;
}

// A delete the user confirmed that could not be written: the shops stay, and the user hears so.
void noticeNotDeleted(AppContext& context, std::string_view text) {
    TimedMessage message;
    message.text = std::string(text);
    message.owner = MessageOwner::kMainWindow;
    context.messages.showTimedMessage(message);
}

// wholeValue reads without the cut of ordinary reads, so a long sealed login is compared whole.
bool holdsEntry(const ProfileDocument& registry, const ShopLoginEntry& entry) {
    return registry.wholeValue(entry.name, kShopIdKey) == entry.mallId &&
           registry.wholeValue(entry.name, kShopLoginKey) == entry.sealedLogin &&
           registry.wholeValue(entry.name, kShopTimeKey) == entry.updateTime;
}

// Only a login that unseals under `key` to exactly the marker counts as expired; a marker stored
// unsealed does not.
bool sealsExpiredMarker(std::string_view login, std::string_view key) {
    return unsealLoginCache(login, key) == kExpiredMarker;
}

}  // namespace

std::optional<std::string> listedShopLogin(const ProfileDocument& registry, std::string_view shop,
                                           std::string_view loginKey) {
    // A missing section gives nothing, which never equals a startedFrom text, so
    // writeIfLoginUnchanged treats a deleted shop as superseded and never re-creates it.
    if (!registry.hasSection(shop)) {
        return std::nullopt;
    }
    std::string login = registry.wholeValue(shop, kShopLoginKey);
    return sealsExpiredMarker(login, loginKey) ? std::string(kExpiredMarker) : login;
}

LoginBoundWrite writeIfLoginUnchanged(
    std::string_view registryPath, std::string_view loginKey, std::string_view shop,
    std::string_view startedFrom,
    const std::vector<std::pair<std::string_view, std::string>>& values) {
    // Names and values are checked before the lock is taken, so a value that cannot be stored
    // gives kWriteFailed without touching the file.
    if (isBlankName(registryPath) || !isStorableSectionName(shop)) {
        return LoginBoundWrite::kWriteFailed;
    }
    for (const auto& [key, value] : values) {
        if (!isStorableKey(key) || !isStorableValue(value)) {
            return LoginBoundWrite::kWriteFailed;
        }
    }
    bool current = false;
    const bool saved = ProfileFile::update(registryPath, [&](ProfileDocument& registry) {
        // The login is read again inside the locked update, so a login stored or a shop deleted
        // since the work started is seen here.
        current = listedShopLogin(registry, shop, loginKey) == startedFrom;
        if (!current) {
            return;
        }
        for (const auto& [key, value] : values) {
            registry.setValue(shop, key, value);
        }
    });
    // A failed read or write wins over the login comparison.
    if (!saved) {
        return LoginBoundWrite::kWriteFailed;
    }
    return current ? LoginBoundWrite::kWritten : LoginBoundWrite::kSuperseded;
}

ShopStoreResult storeShopLogin(std::string_view registryPath, const ShopLoginEntry& entry) {
    if (isBlankName(registryPath) || isBlankName(entry.name) ||
        !isStorableSectionName(entry.name) || !isStorableValue(entry.mallId) ||
        !isStorableValue(entry.sealedLogin) || !isStorableValue(entry.updateTime)) {
        return ShopStoreResult::kNotStorable;
    }
    // The lock lives until return, so the load, the save, the read-back and any restore all happen
    // under it.
    ProfileLock lock(registryPath);
    const ProfileDocument before = ProfileDocument::load(registryPath);
    if (lock.stopped() || before.loadFailed()) {
        return ShopStoreResult::kWriteFailed;
    }
    ProfileDocument after = before;
    after.setValue(entry.name, kShopIdKey, entry.mallId);
    after.setValue(entry.name, kShopLoginKey, entry.sealedLogin);
    after.setValue(entry.name, kShopTimeKey, entry.updateTime);
    // Reparsing the new bytes catches a name or value that would not read back before anything
    // reaches the disk.
    if (!holdsEntry(ProfileDocument::parse(after.bytes()), entry)) {
        return ShopStoreResult::kNotStorable;
    }
    if (!after.save(registryPath)) {
        return ShopStoreResult::kWriteFailed;
    }
    // The file is read back after the save; on a mismatch the earlier contents are saved again.
    if (!holdsEntry(ProfileDocument::load(registryPath), entry)) {
        before.save(registryPath);
        return ShopStoreResult::kWriteFailed;
    }
    return ShopStoreResult::kStored;
}

void reloadShopList(AppContext& context) {
    reloadShopList(context, loginCacheKey(context.settingsPath()));
}

ShopRows readShopRows(const std::string& registryPath, std::string_view key) {
    // Under the registry's lock, which also clears away what killed writes left behind.
    const ProfileDocument registry =
        withProfileLock(registryPath, [&] { return ProfileDocument::load(registryPath); });
    ShopRows shops;
    std::vector<ShopRow>& rows = shops.rows;
    // Row numbers count from 1 in the order of the sections in the file.
    for (const std::string& name : registry.sectionNames()) {
        ShopRow row;
        row.number = std::to_string(rows.size() + 1);
        row.name = name;
        row.shopId = registry.value(name, kShopIdKey);
        // Counts never written show kUncountedText.
        row.waiting = registry.value(name, kShopWaitingKey, kUncountedText);
        row.hidden = registry.value(name, kShopHiddenKey, kUncountedText);
        std::string login = registry.wholeValue(name, kShopLoginKey);
        if (sealsExpiredMarker(login, key)) {
            row.loginCache = std::string(kExpiredMarker);
        } else {
            row.loginCache = std::move(login);  // a marker stored unsealed counts as valid
            ++shops.valid;
        }
        row.updateTime = registry.value(name, kShopTimeKey);
        rows.push_back(std::move(row));
    }
    return shops;
}

void reloadShopList(AppContext& context, std::string_view key) {
    const AppPaths paths = context.paths();
    if (!paths.ready()) {
        return;
    }
    // The lock is held through the settings save, the registry read and the list replacement, so
    // two reloads cannot interleave their rows.
    std::lock_guard lock(context.locks.shopListReload);
    // The page's settings are written first under the same lock; its result is not looked at here.
    saveSettings(context);

    ShopRows shops = readShopRows(paths.shopRegistryPath, key);
    // E.g. three rows with one expired give "店铺登录[2/3]".
    const std::string label =
        "店铺登录[" + std::to_string(shops.valid) + "/" + std::to_string(shops.rows.size()) + "]";
    context.window.setShopRows(std::move(shops.rows));
    context.window.setText(TextControl::kShopNavigation, label);
}

bool deleteSelectedShop(AppContext& context) {
    // The row is taken before the question, so a selection that changes while it is shown does not
    // change what is deleted.
    const std::optional<ShopRow> selected =
        context.window.shopRow(context.window.selectedShopRow());
    if (!confirmed(context, "是否删除选中店铺？")) {
        return false;
    }
    const std::string path = context.shopRegistryPath();
    if (path.empty()) {
        return false;
    }
    // With no row selected nothing is written and the command counts as done.
    const bool deleted = !selected || ProfileFile::deleteSection(path, selected->name);
    reloadShopList(context);
    if (!deleted) {
        noticeNotDeleted(context, kShopsNotDeletedText);
    }
    return deleted;
}

bool deleteAllShops(AppContext& context) {
    if (!confirmed(context, "是否删除所有店铺？")) {
        return false;
    }
    const std::string path = context.shopRegistryPath();
    if (path.empty()) {
        return false;
    }
    // std::filesystem::remove reports no error for a file that is already gone, so a missing
    // registry counts as deleted.
    std::error_code error;
    {
        ProfileLock lock(path);
        std::filesystem::remove(gbkToPath(path), error);
    }
    if (error) {
        noticeNotDeleted(context, kShopsNotDeletedText);
    }
    return !error;
}

bool deleteExpiredShops(AppContext& context) {
    // The rows are taken before the question, as the list showed them when the command started.
    const std::vector<ShopRow> rows = context.window.shopRows();
    if (!confirmed(context, "是否删除失效店铺？")) {
        return false;
    }
    const std::string path = context.shopRegistryPath();
    if (path.empty()) {
        return false;
    }
    std::vector<std::string> expired;
    for (const ShopRow& row : rows) {
        if (row.loginCache == kExpiredMarker) {
            expired.push_back(row.name);
        }
    }
    // Only shops still expired now: one captured again while the question was up stays.
    const std::string key = loginCacheKey(context.settingsPath());
    // With no expired rows nothing is written and the command counts as done.
    const bool deleted =
        expired.empty() || ProfileFile::update(path, [&](ProfileDocument& registry) {
            for (const std::string& name : expired) {
                // Each name is checked again against the file under the lock, with the current
                // login-cache key.
                if (listedShopLogin(registry, name, key) == kExpiredMarker) {
                    registry.removeSection(name);
                }
            }
        });
    reloadShopList(context);
    if (!deleted) {
        noticeNotDeleted(context, kShopsNotDeletedText);
    }
    return deleted;
}

}  // namespace veltrane
