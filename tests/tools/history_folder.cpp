/*
 * Keeps the test's data folder and drives veltrane-tool on it. Configuration, shops and robots go
 * through the tool's own commands, while the store's inode and the db folder's temporary files are
 * read directly. The constructor makes a fresh temporary root holding data and scratch side by
 * side, and the destructor removes that whole root unless keep() was called. Commands either run
 * to the end through runToolCommand or start as ToolProcess children. Failures come back as text
 * built from the exit code and standard error.
 */
#include "history_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tool_run.h"

namespace veltrane::testing {

namespace {

std::filesystem::path freshRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltrane-history-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with the name it created. On failure the empty path is
    // returned, and folder_ becomes a relative "data".
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

std::string failureOf(const ToolRun& run, const std::string& what) {
    return run.exitCode == 0 ? ""
                             : what + " exited " + std::to_string(run.exitCode) + ": " + run.err;
}

// Splits on tabs, keeping empty fields between tabs; a trailing tab adds no empty field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        result.push_back(field);
    }
    return result;
}

}  // namespace

HistoryFolder::HistoryFolder(std::string program)
    : program_(std::move(program)), folder_(freshRoot() / "data") {
    // folder_ is declared before scratch_, so it is already set here.
    scratch_ = folder_.parent_path() / "scratch";
    std::filesystem::create_directories(scratch_);
    std::filesystem::create_directories(folder_);
}

HistoryFolder::~HistoryFolder() {
    if (!keep_) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(folder_.parent_path(), ignored);
    }
}

std::string HistoryFolder::configure(const std::string& simBase) {
    const std::string dir = folder_.string();
    // Both back-office addresses point at the simulator, and 成团时限 1 matches kGroupSeconds in the
    // model.
    const std::vector<std::vector<std::string>> settings = {
        {"服务地址/商家后台", simBase},
        {"服务地址/移动商城", simBase},
        {"综合配置/成团时限", "1"},
    };
    // Stops at the first setting that fails, so the later ones are not applied.
    for (const auto& setting : settings) {
        const ToolRun run = runToolCommand({"config", dir, setting[0], setting[1]});
        if (const std::string failure = failureOf(run, "config " + setting[0]); !failure.empty()) {
            return failure;
        }
    }
    return "";
}

std::string HistoryFolder::addShop(const std::string& cookies) {
    const std::filesystem::path file = scratch_ / "cookies.txt";
    // The cookies go through a scratch file that is removed after the command, whether it failed
    // or not.
    std::ofstream(file, std::ios::binary) << cookies << "\n";
    const ToolRun run =
        runToolCommand({"add-shop", folder_.string(), "--cookie-file", file.string()});
    std::filesystem::remove(file);
    return failureOf(run, "add-shop");
}

std::string HistoryFolder::addRobot(const std::string& name, const std::string& address,
                                    const std::string& kind, const std::string& secret) {
    std::vector<std::string> args = {"robot", "add",   "--data-dir", folder_.string(),
                                     name,    address, "--kind",     kind};
    if (!secret.empty()) {
        // With "--secret -" the secret is read from standard input. The input text is secret plus
        // a newline even when the secret is empty.
        args.insert(args.end(), {"--secret", "-"});
    }
    ToolProcess process(program_, args, scratch_, secret + "\n");
    // A false wait means the process did not end by itself.
    if (!process.wait()) {
        return "robot add did not end by itself";
    }
    return failureOf({process.exitCode(), process.out(), process.err()}, "robot add");
}

std::unique_ptr<ToolProcess> HistoryFolder::start(const std::string& command) const {
    return std::make_unique<ToolProcess>(
        program_, std::vector<std::string>{command, folder_.string()}, scratch_);
}

std::optional<std::vector<StoredOrder>> HistoryFolder::storedOrders(std::string& problem) const {
    const ToolRun run = runToolCommand({"orders", folder_.string(), "--all", "--format", "tsv"});
    problem = failureOf(run, "orders --all");
    if (!problem.empty()) {
        return std::nullopt;
    }
    std::vector<StoredOrder> orders;
    std::istringstream lines(run.out);
    std::string line;
    // The first line is skipped as the column titles.
    std::getline(lines, line);  // the titles
    while (std::getline(lines, line)) {
        const std::vector<std::string> columns = fields(line);
        // A single row with fewer than five columns fails the whole read.
        if (columns.size() < 5) {
            problem = "a short line from orders: " + line;
            return std::nullopt;
        }
        // Columns 0, 1 and 4 are taken as shop, number and group.
        orders.push_back(StoredOrder{columns[0], columns[1], columns[4]});
    }
    return orders;
}

int HistoryFolder::listShown() const {
    return runToolCommand({"orders", folder_.string(), "--format", "tsv"}).exitCode;
}

std::uint64_t HistoryFolder::storeIdentity() const {
    struct stat info {};
    const std::filesystem::path store = folder_ / "db" / "待成团.db";
    // 0 when stat fails, for example before any store exists.
    return ::stat(store.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> HistoryFolder::temporaries() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a missing db folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "db", error)) {
        const std::string name = entry.path().filename().string();
        // The files a completed update writes; each write clears what killed writers left.
        const bool written = name.starts_with("待成团.db.") || name.starts_with("店铺.cfg.") ||
                             name.starts_with("设置.cfg.");
        if (written && name.ends_with(".tmp")) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace veltrane::testing
