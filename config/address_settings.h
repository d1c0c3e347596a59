// The addresses of the outside services, section 服务地址 of 设置.cfg:
//   商家后台  the merchant back office's base address (default https://mms.pinduoduo.com)
//   移动商城  the mobile storefront's base address (default https://mobile.yangkeduo.com)
//   计数页面  the counter page's address (no default; empty means no counter)
//   证书文件  a PEM file of further certificate authorities for HTTPS servers
//   联系作者  the address behind the window's contact link (no default; empty: no link)
// A missing or empty back-office or storefront value gives its default; the others are used
// as they stand. The paths the program appends to them are in net/service_addresses.h.
#pragma once

#include <string>
#include <string_view>

#include "config/profile_document.h"

namespace veltrane {

inline constexpr std::string_view kAddressSection = "服务地址";
inline constexpr std::string_view kBackOfficeKey = "商家后台";
inline constexpr std::string_view kStorefrontKey = "移动商城";
inline constexpr std::string_view kCounterPageKey = "计数页面";
inline constexpr std::string_view kCaFileKey = "证书文件";
inline constexpr std::string_view kContactKey = "联系作者";

inline constexpr std::string_view kDefaultBackOfficeAddress = "https://mms.pinduoduo.com";
inline constexpr std::string_view kDefaultStorefrontAddress = "https://mobile.yangkeduo.com";

struct ServiceAddresses {
    std::string backOffice{kDefaultBackOfficeAddress};
    std::string storefront{kDefaultStorefrontAddress};
    std::string counterPage;
    std::string caFile;
    std::string contact;

    bool operator==(const ServiceAddresses&) const = default;
};

ServiceAddresses serviceAddresses(const ProfileDocument& settings);

// From the settings file at settingsPath (GBK), read afresh on every call; a missing or
// unreadable file gives the defaults.
ServiceAddresses loadServiceAddresses(std::string_view settingsPath);

}  // namespace veltrane
