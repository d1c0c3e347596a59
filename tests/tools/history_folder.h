// The data folder of the update history test, kept as a user keeps one with veltrane-tool:
// its back-office addresses on the simulator, 成团时限 1 hour, shops logged in with add-shop,
// robots added with `robot add` (the secret on standard input). Updates and pushes run as
// child processes (tool_process.h) that the test may end at any moment; the store, the order
// journal and the db folder are read back as a user or a second program would.
//
// Everything goes in and out as UTF-8; the folder is a fresh one under the system's temporary
// folder, removed at the end unless keep() was called.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool_process.h"

namespace veltrane::testing {

struct StoredOrder {
    std::string shop;
    std::string number;
    std::string group;
};

class HistoryFolder {
  public:
    explicit HistoryFolder(std::string program);
    ~HistoryFolder();
    HistoryFolder(const HistoryFolder&) = delete;
    HistoryFolder& operator=(const HistoryFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    void keep() { keep_ = true; }

    // Each gives the empty text, or what went wrong.
    std::string configure(const std::string& simBase);
    std::string addShop(const std::string& cookies);
    std::string addRobot(const std::string& name, const std::string& address,
                         const std::string& kind, const std::string& secret);

    // `veltrane-tool COMMAND DIR` started as a child process ("update", "push").
    std::unique_ptr<ToolProcess> start(const std::string& command) const;

    // `veltrane-tool orders DIR --all --format tsv`: the stored orders, or nothing with the
    // reason in `problem` when the command failed.
    std::optional<std::vector<StoredOrder>> storedOrders(std::string& problem) const;
    // `veltrane-tool orders DIR --format tsv` (the shown rows): its exit code.
    int listShown() const;

    // The store file's inode: a replacement changes it (0 while there is none).
    std::uint64_t storeIdentity() const;
    // Temporary files of the atomic writes a completed update makes (store, shop list, settings).
    std::vector<std::string> temporaries() const;
    std::filesystem::path journalPath() const { return folder_ / "db" / "订单历史.sqlite"; }

  private:
    std::string program_;
    std::filesystem::path folder_;
    std::filesystem::path scratch_;  // the processes' own files, outside the data folder
    bool keep_ = false;
};

}  // namespace veltrane::testing
