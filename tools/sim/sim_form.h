// Form and query texts ("a=1&b=%E5%BA%97+x") as servers read them: split at "&", each name and
// value decoded once ("%XX" to its byte, "+" to a space; a "%" without two hex digits stays).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace veltrane::sim {

// The pairs in order; an item without "=" has the empty value; empty items are skipped.
std::vector<std::pair<std::string, std::string>> formPairs(const std::string& text);

}  // namespace veltrane::sim
