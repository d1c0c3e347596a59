// HTML pages of the simulated back office (UTF-8, plain HTML without scripts).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/sim/sim_types.h"

namespace veltrane::sim {

std::string htmlEscape(const std::string& text);

// The login form: a shop picker (value: mall id), a password field, a submit button.
// `notice` is shown above the form when non-empty.
std::string loginPage(const std::vector<SimShop>& shops, const std::string& notice);

// The page shown to a logged-in shop.
std::string loggedInPage(const SimShop& shop);

// The counter page. The count is followed by an HTML character reference ("累计访问：N&#…").
// No meta charset tag: the page's bytes are UTF-8 and its header says so.
std::string counterPage(std::int64_t count);

// The group page of the mobile storefront that share links open.
std::string storefrontPage(const std::map<std::string, std::string>& query);

// The page an anti-bot front answers with instead of the API's answer (status 200).
std::string verificationPage();

// The page of an error status, as a front proxy would send it.
std::string errorStatusPage(int status);

}  // namespace veltrane::sim
