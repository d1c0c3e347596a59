// The shop registry 店铺.cfg (one section per shop, named by the shop's name) and the shop
// list 超级列表框_店铺 rebuilt from it, with the shop counter of 导航_店铺登录 and the three
// commands of the list's menu "店铺_菜单"; and the rule for writes that depend on the login a
// piece of work read earlier (writeIfLoginUnchanged).
//
// Every call does nothing while the context's paths are not set yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/profile_document.h"
#include "core/app_context.h"

namespace veltrane {

// Keys of a shop section.
inline constexpr std::string_view kShopIdKey = "店铺编号";       // mall id, decimal digits
inline constexpr std::string_view kShopLoginKey = "登录缓存";    // sealed cookies or marker
inline constexpr std::string_view kShopTimeKey = "更新时间";     // last capture or check
inline constexpr std::string_view kShopWaitingKey = "等待成团";  // orders in the store
inline constexpr std::string_view kShopHiddenKey = "筛选成团";   // of them hidden by the feature

// The login of a shop that the online check found no longer valid: stored sealed under
// 登录缓存, shown plain in column 5 of the list.
inline constexpr std::string_view kExpiredMarker = "登录已失效";
// Columns 3 and 4 of a shop whose order counts were never written.
inline constexpr std::string_view kUncountedText = "待查";

// Shown when a confirmed delete could not be written: the registry stays as it was.
inline constexpr std::string_view kShopsNotDeletedText =
    "店铺配置无法写入,店铺未删除!请检查数据文件夹";

// One shop as a capture stores it.
struct ShopLoginEntry {
    std::string name;         // section name
    std::string mallId;       // 店铺编号
    std::string sealedLogin;  // 登录缓存 (sealLoginCache), of any length
    std::string updateTime;   // 更新时间
};

enum class ShopStoreResult {
    kStored,       // the three values are in the file and read back exactly
    kNotStorable,  // a name or value cannot be written so that it reads back; nothing written
    kWriteFailed,  // the registry could not be read or replaced; the old file stays
};

// Writes (or overwrites) the shop's three values in one atomic write under the registry's
// lock, then reads the file back: a login that does not read back whole is never left in
// the file (the old file is put back and kWriteFailed given). Values are read back without
// the cut of ordinary profile reads, so logins of any length are kept.
ShopStoreResult storeShopLogin(std::string_view registryPath, const ShopLoginEntry& entry);

// A shop's login as the shop list shows it in column 5: kExpiredMarker when the stored login
// unseals (with `loginKey`) to the marker, else the sealed text as stored. Nothing when the
// registry has no section of that name.
std::optional<std::string> listedShopLogin(const ProfileDocument& registry, std::string_view shop,
                                           std::string_view loginKey);

// Work on a shop (an online check, a capture) starts from the login it read and writes its
// outcome much later. Meanwhile another writer may have stored a new login or deleted the
// shop; the outcome of the old login must then not land.
enum class LoginBoundWrite {
    kWritten,
    kSuperseded,   // the shop is gone or holds another login: nothing written
    kWriteFailed,  // the registry could not be read or replaced, or a value cannot be stored
};

// Sets `values` (key, value) in the shop's section in one read-modify-write under the
// registry's lock, only when the section exists and its login, as listedShopLogin gives it, is
// still `startedFrom` (the row's column 5 the work used). A deleted shop is never brought back.
LoginBoundWrite writeIfLoginUnchanged(
    std::string_view registryPath, std::string_view loginKey, std::string_view shop,
    std::string_view startedFrom,
    const std::vector<std::pair<std::string_view, std::string>>& values);

// The rows of 店铺.cfg as the shop list shows them, read under the registry's lock: the login
// column holds the sealed login, or kExpiredMarker when it seals that marker under `key`;
// `valid` counts the others.
struct ShopRows {
    std::vector<ShopRow> rows;
    int valid = 0;
};
ShopRows readShopRows(const std::string& registryPath, std::string_view key);

// Rebuilds the shop list and the label "店铺登录[valid/rows]" from the registry, after saving
// the settings. The whole reload holds locks.shopListReload, and the list is replaced in
// one step. valid counts the rows whose column 5 is not "登录已失效". Rows carry the stored
// login whole, whatever its length. The registry is read under its ProfileLock. A run hands
// in the login-cache key it read at its start; otherwise the settings file gives it.
void reloadShopList(AppContext& context);
void reloadShopList(AppContext& context, std::string_view loginKey);

// Menu "删除选择店铺": asks "是否删除选中店铺？"; on Yes deletes the section of the row that was
// selected when the command started (nothing when no row was) and reloads the list.
bool deleteSelectedShop(AppContext& context);

// Menu "清空所有店铺": asks "是否删除所有店铺？"; on Yes deletes the registry file. The list
// keeps its rows until the next reload.
bool deleteAllShops(AppContext& context);

// Menu "删除失效店铺": asks "是否删除失效店铺？"; on Yes deletes, in one write, the section of
// every row that showed "登录已失效" when the command started and still holds the marker (a
// shop captured again meanwhile stays), then reloads the list.
bool deleteExpiredShops(AppContext& context);

// Each command gives true when it was confirmed (answered Yes) and did its work; false when
// the registry could not be written (the old file stays whole, and kShopsNotDeletedText is
// shown). Every other answer, the
// time-out included, changes nothing and gives false.

}  // namespace veltrane
