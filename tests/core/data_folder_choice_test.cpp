// Which data folder a started copy uses: --data-dir, beside a portable copy, per user for an
// installed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/data_folder_choice.h"

namespace veltrane {
namespace {

struct ChoiceCase {
    const char* name;
    DataFolderFacts facts;
    std::optional<std::string> folder;  // nothing: no folder can be chosen
    DataFolderSource source = DataFolderSource::kBesideProgram;
};

DataFolderFacts facts(std::string program, bool writable, std::string xdg = "",
                      std::string home = "/home/u", std::optional<std::string> given = {}) {
    DataFolderFacts f;
    f.programFolder = program;
    f.programFolderWritable = writable;
    f.xdgDataHome = std::move(xdg);
    f.home = std::move(home);
    if (given) {
        f.given = *given;
    }
    return f;
}

TEST(DataFolderChoiceTest, FollowsTheRuleForPortableInstalledAndGivenFolders) {
    const std::string cwd = std::filesystem::current_path().string();
    const std::vector<ChoiceCase> cases = {
        {"portable copy", facts("/home/u/veltrane", true), "/home/u/veltrane"},
        {"portable, trailing slash", facts("/home/u/veltrane/", true), "/home/u/veltrane"},
        {"unwritable folder", facts("/srv/app", false), "/home/u/.local/share/veltrane",
         DataFolderSource::kPerUser},
        {"under /usr even when writable (root)", facts("/usr/bin", true),
         "/home/u/.local/share/veltrane", DataFolderSource::kPerUser},
        {"under /opt", facts("/opt/veltrane/bin", true), "/home/u/.local/share/veltrane",
         DataFolderSource::kPerUser},
        {"/usrlocal is not /usr", facts("/usrlocal/bin", true), "/usrlocal/bin"},
        {"XDG_DATA_HOME wins over HOME", facts("/usr/bin", false, "/data/x"), "/data/x/veltrane",
         DataFolderSource::kPerUser},
        {"relative XDG_DATA_HOME is ignored", facts("/usr/bin", false, "rel/x"),
         "/home/u/.local/share/veltrane", DataFolderSource::kPerUser},
        {"no home at all", facts("/usr/bin", false, "", ""), std::nullopt},
        {"relative HOME", facts("/usr/bin", false, "", "home"), std::nullopt},
        {"--data-dir over a portable copy", facts("/home/u/veltrane", true, "", "/home/u", "/d/"),
         "/d", DataFolderSource::kGiven},
        {"--data-dir over an installed copy", facts("/usr/bin", false, "", "", "/d"), "/d",
         DataFolderSource::kGiven},
        {"relative --data-dir is made absolute", facts("/usr/bin", false, "", "", "rel/d"),
         cwd + "/rel/d", DataFolderSource::kGiven},
    };
    for (const ChoiceCase& c : cases) {
        const std::optional<DataFolderChoice> choice = chooseDataFolder(c.facts);
        ASSERT_EQ(choice.has_value(), c.folder.has_value()) << c.name;
        if (choice) {
            EXPECT_EQ(choice->folder.string(), *c.folder) << c.name;
            EXPECT_EQ(choice->source, c.source) << c.name;
        }
    }
}

TEST(DataFolderChoiceTest, FactsComeFromTheEnvironmentAndTheFolder) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string keepXdg = savedXdg != nullptr ? savedXdg : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    const std::filesystem::path writable = std::filesystem::temp_directory_path();
    const DataFolderFacts f = dataFolderFacts(std::nullopt, writable);
    EXPECT_EQ(f.xdgDataHome, "/xdg/data");
    EXPECT_TRUE(f.programFolderWritable);
    EXPECT_FALSE(f.home.empty());
    EXPECT_FALSE(dataFolderFacts(std::nullopt, "/no/such/folder").programFolderWritable);
    if (savedXdg != nullptr) {
        ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_FALSE(runningProgramFolder().empty());
}

TEST(DataFolderChoiceTest, DataDirOptionIsTakenOutOfTheArguments) {
    struct OptionCase {
        std::vector<std::string> args;
        bool ok;
        std::optional<std::string> folder;
        std::vector<std::string> rest;
    };
    const std::vector<OptionCase> cases = {
        {{"a", "b"}, true, std::nullopt, {"a", "b"}},
        {{"a", "--data-dir", "/d", "b"}, true, "/d", {"a", "b"}},
        {{"--data-dir=/d e", "x"}, true, "/d e", {"x"}},
        {{"a", "--data-dir"}, false, std::nullopt, {}},
        {{"--data-dir="}, false, std::nullopt, {}},
        {{"--data-dir", ""}, false, std::nullopt, {}},
        {{"--data-dir", "/a", "--data-dir", "/b"}, false, std::nullopt, {}},
    };
    for (const OptionCase& c : cases) {
        std::vector<std::string> args = c.args;
        std::optional<std::string> folder;
        EXPECT_EQ(takeDataDirOption(args, folder), c.ok) << c.args.size();
        EXPECT_EQ(folder, c.folder);
        if (c.ok) {
            EXPECT_EQ(args, c.rest);
        }
    }
}

}  // namespace
}  // namespace veltrane
