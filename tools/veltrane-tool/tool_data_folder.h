// The data folder a subcommand works on: the DATA_DIR of its command line (or --data-dir) when
// given, else the folder the program itself would use when started from this tool's folder
// (core/data_folder_choice.h: beside a portable copy, ~/.local/share/veltrane for an installed
// one).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace veltrane::tool {

// The folder, absolute. A given folder must exist. The default folder may be missing only
// when `create` is set (the caller lays it out, as the program's start-up does). Nothing,
// with the reason on err, otherwise.
std::optional<std::filesystem::path> resolveToolDataFolder(
    const std::optional<std::string>& folderArg, bool create, std::ostream& err);

}  // namespace veltrane::tool
