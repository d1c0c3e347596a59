// Small files named on the command line (a cookie file): read whole up to a cap, with a plain
// reason for every way that can fail. Pipes and /dev/stdin work; a folder, an unreadable file
// or one that goes on past the cap (the zero device) is refused, never read without bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace veltrane::tool {

inline constexpr std::size_t kCookieFileCap = 1024 * 1024;

// The bytes of the file at `path`, or nothing with `problem` set to a sentence that names the
// file ("cannot read FILE: reason", "FILE is a folder", "FILE is larger than N bytes").
std::optional<std::string> readInputFile(const std::string& path, std::size_t cap,
                                         std::string& problem);

}  // namespace veltrane::tool
