/*
 * Reads the service addresses out of a parsed settings document. An empty back-office or
 * storefront value gives its default address, while the counter page, certificate file and contact
 * are taken as stored. loadServiceAddresses parses the file afresh and passes it to
 * serviceAddresses.
 */
#include "config/address_settings.h"

namespace veltrane {

namespace {

// An empty value counts as unset, so a key written as "key=" still gives the fallback rather than
// an empty address.
std::string valueOr(std::string value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

ServiceAddresses serviceAddresses(const ProfileDocument& settings) {
    ServiceAddresses addresses;
    addresses.backOffice =
        valueOr(settings.value(kAddressSection, kBackOfficeKey), kDefaultBackOfficeAddress);
    addresses.storefront =
        valueOr(settings.value(kAddressSection, kStorefrontKey), kDefaultStorefrontAddress);
    addresses.counterPage = settings.value(kAddressSection, kCounterPageKey);
    addresses.caFile = settings.value(kAddressSection, kCaFileKey);
    addresses.contact = settings.value(kAddressSection, kContactKey);
    return addresses;
}

ServiceAddresses loadServiceAddresses(std::string_view settingsPath) {
    return serviceAddresses(ProfileDocument::load(settingsPath));
}

}  // namespace veltrane
