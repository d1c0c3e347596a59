#include "config/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "profile_test_folder.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::fileBytes;
using testing::fileExists;
using testing::putFile;
using testing::TestFolder;

class ProfileFileTest : public ::testing::Test {
  protected:
    TestFolder folder_;
    std::string cfg_ = folder_.path("店铺.cfg");
};

TEST_F(ProfileFileTest, NamesMatchWithoutAsciiCaseButGbkBytesExactly) {
    // "丄" is 81 41 and "乤" is 81 61: their trail bytes look like "A" and "a".
    struct Case {
        const char* writtenSection;
        const char* writtenKey;
        const char* readSection;
        const char* readKey;
        bool found;
    };
    const Case cases[] = {
        {"Shop", "Key", "SHOP", "kEY", true},
        {"旗舰店A", "店铺编号", "旗舰店a", "店铺编号", true},
        {"综合配置", "更新间隔", "综合配置", "  更新间隔\t", true},
        {"丄", "k", "乤", "k", false},
        {"s", "丄", "s", "乤", false},
        {"丄A", "k", "丄a", "k", true},
        {"ab", "k", "ab ", "k", false},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        const std::string path = folder.path("x.cfg");
        ASSERT_TRUE(writeProfileValue(path, c.writtenSection, c.writtenKey, "v"));
        EXPECT_EQ(readProfileValue(path, c.readSection, c.readKey, "none"), c.found ? "v" : "none")
            << c.writtenSection << " / " << c.readSection;
        // Writing under the other spelling changes the same entry or adds a new one.
        ASSERT_TRUE(writeProfileValue(path, c.readSection, c.readKey, "w"));
        EXPECT_EQ(readProfileValue(path, c.writtenSection, c.writtenKey), c.found ? "w" : "v");
    }
}

TEST_F(ProfileFileTest, ReadTrimsBlanksAndDropsOnePairOfQuotes) {
    struct Case {
        const char* line;
        const char* value;
    };
    const Case cases[] = {
        {"k=plain", "plain"},
        {"k=  padded \t", "padded"},
        {"  k  =  v", "v"},
        {"k=\"quoted\"", "quoted"},
        {"k=' single '", " single "},
        {"k=\"\"\"twice\"\"\"", "\"\"twice\"\""},
        {"k=\"open", "\"open"},
        {"k=\"mixed'", "\"mixed'"},
        {"k=\"", "\""},
        {"k=a=b", "a=b"},
        {"k=", ""},
        {"k=中文 值", "中文 值"},
    };
    for (const Case& c : cases) {
        putFile(cfg_, std::string("[s]\r\n") + c.line + "\r\n");
        EXPECT_EQ(readProfileValue(cfg_, "s", "k", "default"), c.value) << c.line;
    }
}

TEST_F(ProfileFileTest, ValuesRoundTripExactly) {
    const char* values[] = {
        "",    "5",   " lead",           "trail ", "  ",         "\"quoted\"",
        "'q'", "a=b", "; not a comment", "[x]",    "登录已失效", "收件人：张三 （北京）"};
    for (const char* value : values) {
        ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", value)) << value;
        EXPECT_EQ(readProfileValue(cfg_, "s", "k", "default"), value);
    }
}

TEST_F(ProfileFileTest, LongValuesAreCutWithoutSplittingACharacter) {
    struct Case {
        std::string value;
        std::size_t readLength;
    };
    const std::string chinese = "中";  // two bytes
    const Case cases[] = {
        {std::string(10239, 'a'), 10239},           {std::string(10240, 'a'), 10239},
        {std::string(20000, 'b'), 10239},           {std::string(10237, 'a') + chinese, 10239},
        {std::string(10238, 'a') + chinese, 10238}, {"\"" + std::string(10239, 'q') + "\"", 10239},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", c.value));
        const std::string read = readProfileValue(cfg_, "s", "k");
        EXPECT_EQ(read.size(), c.readLength) << c.value.size();
        EXPECT_EQ(read, c.value.substr(0, c.readLength));
    }
}

TEST_F(ProfileFileTest, EmptyHeaderIsASectionAndBlankNamesReadEmpty) {
    putFile(cfg_, "[A]\r\nk=1\r\n[]\r\nk=2\r\n[B]\r\nk=3\r\n");
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"A", "", "B"}));
    putFile(cfg_, "[A]\nk=1\n[]\n[B]\n");
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"A", "", "B"}));
    // "乚" ends in the byte of "]": an unclosed header holding it is no header.
    putFile(cfg_, "[A]\nk=1\n[乚\nk=2\n");
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"A"}));

    // A blank section, key or path gives the empty text, never the default.
    EXPECT_EQ(readProfileValue(cfg_, "", "k", "d"), "");
    EXPECT_EQ(readProfileValue(cfg_, " \t", "k", "d"), "");
    EXPECT_EQ(readProfileValue(cfg_, "A", "  ", "d"), "");
    EXPECT_EQ(readProfileValue(" ", "A", "k", "d"), "");
    EXPECT_EQ(readProfileValue(cfg_, "A", "k", "d"), "1");
    EXPECT_EQ(readProfileValue(cfg_, "A", "missing", "d"), "d");
}

TEST_F(ProfileFileTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(readProfileValue(cfg_, "s", "k", "5"), "5");
    EXPECT_EQ(readProfileValue(cfg_, "s", "k"), "");
    EXPECT_TRUE(ProfileFile::sectionNames(cfg_).empty());
    EXPECT_TRUE(ProfileFile::deleteSection(cfg_, "s"));
    EXPECT_FALSE(fileExists(cfg_));

    ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", ""));
    EXPECT_TRUE(std::filesystem::exists(folder_.folder() / u8"店铺.cfg"));
    EXPECT_EQ(readProfileValue(cfg_, "s", "k", "default"), "");  // the key stays, empty
}

TEST_F(ProfileFileTest, MissingFolderOrUnreadableFileMakesTheWriteFail) {
    const std::string inMissingFolder = folder_.path("db/设置.cfg");
    EXPECT_FALSE(writeProfileValue(inMissingFolder, "s", "k", "v"));
    EXPECT_FALSE(fileExists(folder_.path("db")));
    EXPECT_EQ(readProfileValue(inMissingFolder, "s", "k", "d"), "d");

    // A folder where the file should be cannot be read, so it is not replaced either.
    const std::string folderAsFile = folder_.path("dir.cfg");
    std::filesystem::create_directory(gbkToPath(folderAsFile));
    EXPECT_FALSE(writeProfileValue(folderAsFile, "s", "k", "v"));
    EXPECT_FALSE(ProfileFile::deleteSection(folderAsFile, "s"));
    EXPECT_EQ(readProfileValue(folderAsFile, "s", "k", "d"), "d");
    EXPECT_TRUE(std::filesystem::is_directory(gbkToPath(folderAsFile)));
}

TEST_F(ProfileFileTest, WritesCrlfKeepsOrderAndOtherLines) {
    ASSERT_TRUE(writeProfileValue(cfg_, "A", "a", "1"));
    ASSERT_TRUE(writeProfileValue(cfg_, "B", "b", "1"));
    ASSERT_TRUE(writeProfileValue(cfg_, "A", "c", "2"));
    ASSERT_TRUE(writeProfileValue(cfg_, "a", "A", "3"));
    EXPECT_EQ(fileBytes(cfg_), "[A]\r\na=3\r\nc=2\r\n\r\n[B]\r\nb=1\r\n");

    // An LF file (with a comment, a line without "=" and lines before the first header) is
    // read, and written back with CRLF and every line kept.
    putFile(cfg_, "top\n[A]\n; note\na=1\n\nloose\n[B]\nb=2");
    EXPECT_EQ(readProfileValue(cfg_, "A", "a"), "1");
    EXPECT_EQ(readProfileValue(cfg_, "B", "b"), "2");
    ASSERT_TRUE(writeProfileValue(cfg_, "A", "new", "x"));
    EXPECT_EQ(fileBytes(cfg_),
              "top\r\n[A]\r\n; note\r\na=1\r\nnew=x\r\n\r\nloose\r\n[B]\r\nb=2\r\n");

    // CR alone ends a line as well.
    putFile(cfg_, "[A]\ra=1\r[B]\rb=2\r");
    EXPECT_EQ(readProfileValue(cfg_, "B", "b"), "2");
}

TEST_F(ProfileFileTest, SpecialSectionNamesRoundTrip) {
    const std::vector<std::string> names = {
        "a]b",    "]",  "[",     "[x]",    "x]]",          "a=b",
        ";c",     "#d", " lead", "trail ", "in side",      "旗舰店（官方）",
        "【店】", "乚", "a乚",   "乕[",    "店；铺，。！", "x]=1",
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(writeProfileValue(cfg_, names[i], "店铺编号", std::to_string(i))) << names[i];
    }
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(readProfileValue(cfg_, names[i], "店铺编号"), std::to_string(i)) << names[i];
    }
}

TEST_F(ProfileFileTest, NamesAndValuesThatCannotRoundTripAreRefused) {
    ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", "v"));
    const std::string before = fileBytes(cfg_);
    struct Case {
        std::string section;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"a\rb", "k", "v"},
        {"a\nb", "k", "v"},
        {std::string("a\0b", 3), "k", "v"},
        {"bad\x81", "k", "v"},  // a lone lead byte would swallow the closing "]"
        {"s", "k\r\n", "v"},
        {"s", std::string("k\0", 2), "v"},
        {"s", "a=b", "v"},
        {"s", "[k]", "v"},
        {"s", "", "v"},
        {"s", " \t", "v"},
        {"s", "k", "line1\r\nline2"},
        {"s", "k", "x\n[s]"},
        {"s", "k", std::string("x\0y", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(writeProfileValue(cfg_, c.section, c.key, c.value));
        EXPECT_EQ(fileBytes(cfg_), before);
    }
    EXPECT_FALSE(writeProfileValue("", "s", "k", "v"));
}

TEST_F(ProfileFileTest, DeleteSectionRemovesAllItsKeysAndEveryCopy) {
    putFile(cfg_, "[A]\r\na=1\r\n[B]\r\nb=1\r\nb2=2\r\n[C]\r\nc=1\r\n[b]\r\nb=9\r\n");
    EXPECT_TRUE(ProfileFile::deleteSection(cfg_, "B"));
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(readProfileValue(cfg_, "B", "b", "gone"), "gone");
    EXPECT_EQ(readProfileValue(cfg_, "A", "a"), "1");
    EXPECT_EQ(readProfileValue(cfg_, "C", "c"), "1");

    const std::string before = fileBytes(cfg_);
    EXPECT_TRUE(ProfileFile::deleteSection(cfg_, "none"));
    EXPECT_TRUE(ProfileFile::deleteSection(cfg_, ""));
    EXPECT_EQ(fileBytes(cfg_), before);

    // The section written again comes back at the end, empty of its old keys.
    ASSERT_TRUE(writeProfileValue(cfg_, "B", "b", "new"));
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(readProfileValue(cfg_, "B", "b2", "gone"), "gone");
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNothing) {
    constexpr int kWrites = 100;
    auto writer = [this](const std::string& prefix) {
        for (int i = 0; i < kWrites; ++i) {
            writeProfileValue(cfg_, "s", prefix + std::to_string(i), std::to_string(i));
        }
    };
    // Read-modify-write spans on one counter, through a differently spelled path.
    const std::string otherSpelling = folder_.path("./sub/../店铺.cfg");
    std::filesystem::create_directory(folder_.folder() / "sub");
    auto counter = [&otherSpelling]() {
        for (int i = 0; i < kWrites; ++i) {
            ProfileFile::update(otherSpelling, [](ProfileDocument& document) {
                const int count = std::stoi("0" + document.value("count", "n"));
                document.setValue("count", "n", std::to_string(count + 1));
            });
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(writer, "a");
    threads.emplace_back(writer, "b");
    threads.emplace_back(counter);
    threads.emplace_back(counter);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(readProfileValue(cfg_, "s", "a" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(readProfileValue(cfg_, "s", "b" + std::to_string(i)), std::to_string(i));
    }
    EXPECT_EQ(readProfileValue(cfg_, "count", "n"), std::to_string(2 * kWrites));
    // No temporary sibling is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder_.folder())) {
        ++files;
    }
    EXPECT_EQ(files, 3u);  // the file, its lock file and "sub"
}

TEST_F(ProfileFileTest, LeftoverTemporaryFileDoesNotConfuseReadsOrWrites) {
    ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", "real"));
    const std::string leftovers[] = {cfg_ + "." + std::to_string(::getpid()) + "-1.tmp",
                                     cfg_ + ".tmp", cfg_ + ".1-1.tmp"};
    for (const std::string& leftover : leftovers) {
        putFile(leftover, "[s]\r\nk=half");
    }
    EXPECT_EQ(readProfileValue(cfg_, "s", "k"), "real");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeProfileValue(cfg_, "s", "k", "new" + std::to_string(i)));
    }
    EXPECT_EQ(readProfileValue(cfg_, "s", "k"), "new2");
    EXPECT_EQ(ProfileFile::sectionNames(cfg_), (std::vector<std::string>{"s"}));
    for (const std::string& leftover : leftovers) {
        EXPECT_EQ(fileBytes(leftover), "[s]\r\nk=half");
    }
}

TEST_F(ProfileFileTest, DocumentSpanEqualsPerCallWrites) {
    const std::string perCall = folder_.path("per-call.cfg");
    putFile(cfg_, "[B]\nold=1\n");
    putFile(perCall, "[B]\nold=1\n");
    auto change = [](auto&& set) {
        for (int shop = 0; shop < 20; ++shop) {
            set("店" + std::to_string(shop), "等待成团", "0");
        }
        for (int order = 0; order < 200; ++order) {
            set("店" + std::to_string(order % 7), "等待成团", std::to_string(order));
        }
        set("b", "OLD", " padded ");
        set("bad\n", "k", "v");
    };
    ASSERT_TRUE(ProfileFile::update(cfg_, [&](ProfileDocument& document) {
        change([&](const std::string& s, const std::string& k, const std::string& v) {
            document.setValue(s, k, v);
        });
        EXPECT_TRUE(document.modified());
        EXPECT_EQ(document.value("b", "old"), " padded ");
        EXPECT_EQ(document.value(" ", "old", "d"), "");
    }));
    change([&](const std::string& s, const std::string& k, const std::string& v) {
        writeProfileValue(perCall, s, k, v);
    });
    EXPECT_EQ(fileBytes(cfg_), fileBytes(perCall));
}

}  // namespace
}  // namespace veltrane
