#include "core/data_folder_choice.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace veltrane {
namespace {

std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
    path = path.lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string passwordHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

bool isSystemProgramFolder(const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    auto part = normal.begin();
    if (part == normal.end() || *part != "/") {
        return false;
    }
    ++part;
    return part != normal.end() && (*part == "usr" || *part == "opt");
}

std::optional<DataFolderChoice> chooseDataFolder(const DataFolderFacts& facts) {
    if (facts.given) {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::absolute(*facts.given, error);
        if (error || facts.given->empty()) {
            return std::nullopt;
        }
        return DataFolderChoice{withoutTrailingSeparator(folder), DataFolderSource::kGiven};
    }
    if (facts.programFolderWritable && !isSystemProgramFolder(facts.programFolder)) {
        return DataFolderChoice{withoutTrailingSeparator(facts.programFolder),
                                DataFolderSource::kBesideProgram};
    }
    std::filesystem::path base;
    if (!facts.xdgDataHome.empty() && facts.xdgDataHome.front() == '/') {
        base = facts.xdgDataHome;
    } else if (!facts.home.empty() && facts.home.front() == '/') {
        base = std::filesystem::path(facts.home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return DataFolderChoice{withoutTrailingSeparator(base / "veltrane"),
                            DataFolderSource::kPerUser};
}

DataFolderFacts dataFolderFacts(std::optional<std::filesystem::path> given,
                                const std::filesystem::path& programFolder) {
    DataFolderFacts facts;
    facts.given = std::move(given);
    facts.programFolder = programFolder;
    facts.programFolderWritable =
        !programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0;
    facts.xdgDataHome = environmentValue("XDG_DATA_HOME");
    facts.home = environmentValue("HOME");
    if (facts.home.empty()) {
        facts.home = passwordHome();
    }
    return facts;
}

std::filesystem::path runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

bool takeDataDirOption(std::vector<std::string>& args, std::optional<std::string>& folder) {
    constexpr std::string_view kOption = "--data-dir";
    folder.reset();
    for (std::size_t i = 0; i < args.size();) {
        const std::string& arg = args[i];
        std::optional<std::string> value;
        std::size_t taken = 1;
        if (arg == kOption) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                folder.reset();
                return false;
            }
            value = args[i + 1];
            taken = 2;
        } else if (arg.starts_with(std::string(kOption) + "=")) {
            value = arg.substr(kOption.size() + 1);
            if (value->empty()) {
                folder.reset();
                return false;
            }
        } else {
            ++i;
            continue;
        }
        if (folder) {
            folder.reset();
            return false;
        }
        folder = std::move(value);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    }
    return true;
}

}  // namespace veltrane
