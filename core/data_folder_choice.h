// Which folder a started program or veltrane-tool keeps its data in.
//
//   1. `--data-dir DIR` on the command line: DIR.
//   2. A copy run from a writable folder of its own (a portable copy, the demo, the build
//      tree): the program's folder, as ever.
//   3. An installed copy (its folder not writable, or under /usr or /opt):
//      $XDG_DATA_HOME/veltrane, or ~/.local/share/veltrane when XDG_DATA_HOME is unset,
//      empty or not an absolute path.
//
// chooseDataFolder is the rule on given facts; dataFolderFacts gathers the facts of the
// running process (the environment, the writability of the program's folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

enum class DataFolderSource {
    kGiven,          // --data-dir
    kBesideProgram,  // the program's own folder
    kPerUser,        // $XDG_DATA_HOME/veltrane or ~/.local/share/veltrane
};

struct DataFolderFacts {
    std::optional<std::filesystem::path> given;  // --data-dir, as typed
    std::filesystem::path programFolder;         // absolute
    bool programFolderWritable = false;
    std::string xdgDataHome;  // the environment's values, empty when unset
    std::string home;
};

struct DataFolderChoice {
    std::filesystem::path folder;  // absolute, no trailing separator
    DataFolderSource source = DataFolderSource::kBesideProgram;
};

// The folder the rule above picks. Nothing when the per-user folder is wanted but neither
// XDG_DATA_HOME nor HOME names an absolute folder.
std::optional<DataFolderChoice> chooseDataFolder(const DataFolderFacts& facts);

// True for a folder under /usr or /opt (where packages put their programs).
bool isSystemProgramFolder(const std::filesystem::path& folder);

// The facts of this process: the given folder, `programFolder` and whether this user may
// write in it, XDG_DATA_HOME, and HOME (the password database's home folder when HOME is
// unset).
DataFolderFacts dataFolderFacts(std::optional<std::filesystem::path> given,
                                const std::filesystem::path& programFolder);

// The folder of the running executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path runningProgramFolder();

// Takes "--data-dir DIR" and "--data-dir=DIR" out of `args` (the first one found). Gives
// false when the option is there without a folder or twice; `folder` then stays empty.
bool takeDataDirOption(std::vector<std::string>& args, std::optional<std::string>& folder);

}  // namespace veltrane
