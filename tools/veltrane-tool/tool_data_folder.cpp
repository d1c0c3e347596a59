/*
 * Turns an optional command-line folder into an absolute path that must exist, or else takes the
 * folder that chooseDataFolder picks, writing the reason for any refusal to err.
 */
#include "tool_data_folder.h"

#include <system_error>

#include "core/data_folder_choice.h"

namespace veltrane::tool {

std::optional<std::filesystem::path> resolveToolDataFolder(
    const std::optional<std::string>& folderArg, bool create, std::ostream& err) {
    std::error_code error;
    if (folderArg) {
        const std::filesystem::path folder = std::filesystem::absolute(*folderArg, error);
        // An empty argument is refused, and so is any failure of absolute() or is_directory(),
        // which sets error.
        if (folderArg->empty() || error || !std::filesystem::is_directory(folder, error)) {
            err << "veltrane-tool: no such folder: " << *folderArg << "\n";
            return std::nullopt;
        }
        return folder;
    }
    const std::optional<DataFolderChoice> choice =
        chooseDataFolder(dataFolderFacts(std::nullopt, runningProgramFolder()));
    if (!choice) {
        err << "veltrane-tool: no data folder: set HOME or XDG_DATA_HOME, or give DATA_DIR\n";
        return std::nullopt;
    }
    // When create is set, a missing default folder is still returned so that the caller can lay it
    // out.
    if (!create && !std::filesystem::is_directory(choice->folder, error)) {
        err << "veltrane-tool: no data folder at " << choice->folder.string()
            << " yet (start veltrane once, or give DATA_DIR)\n";
        return std::nullopt;
    }
    return choice->folder;
}

}  // namespace veltrane::tool
