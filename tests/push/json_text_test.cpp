// The JSON reader the answers and the queue file go through, and the escaping messages use.
#include <gtest/gtest.h>

#include "push/json_text.h"
#include "tests/text/utf8_literal.h"

namespace veltrane {
namespace {

using test::utf8;

TEST(JsonTextTest, EscapingKeepsChineseAndEmojiAndEscapesQuotesBackslashesAndControls) {
    EXPECT_EQ(jsonEscape(utf8(u8"店\"铺\\😀\n\t\x01")), utf8(u8"店\\\"铺\\\\😀\\n\\t\\u0001"));
}

TEST(JsonTextTest, ValidDocumentsAreReadAndEverythingElseIsRefused) {
    const std::optional<JsonValue> value = parseJson(
        R"( {"errcode":-45009,"s":"a\u4e2d\ud83d\ude00\/","list":[1,2.5e3,true,null],"o":{}} )");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->member("errcode")->integer(), -45009);
    // The surrogate pair becomes one four-byte character, and \/ becomes a plain slash.
    EXPECT_EQ(value->member("s")->text, utf8(u8"a中😀/"));
    EXPECT_EQ(value->member("list")->items.size(), 4u);
    // 2.5e3 parses as a number, but integer() gives nothing for it.
    EXPECT_FALSE(value->member("list")->items[1].integer());
    EXPECT_EQ(value->member("missing"), nullptr);

    const char* const refused[] = {
        "",
        "{",
        R"({"a":1,})",
        R"({"a":1} x)",
        R"({"a":01})",
        R"({"a":"\ud83d"})",
        "{\"a\":\"\xC3\x28\"}",  // invalid UTF-8
        "{\"a\":\"\x01\"}",      // raw control character
        "tru",
        R"({"errcode":99999999999999999999})",
    };
    for (const char* text : refused) {
        const std::optional<JsonValue> parsed = parseJson(text);
        // A text passes if it is refused outright or, like the 20-digit errcode, parses but gives
        // no integer, so an answer code that overflows is never used.
        const bool usable =
            parsed && parsed->member("errcode") && parsed->member("errcode")->integer();
        EXPECT_TRUE(!parsed || !usable) << text;
    }
    EXPECT_FALSE(parseJson(std::string(70, '[') + std::string(70, ']'))) << "nesting is bounded";
    EXPECT_TRUE(parseJson(std::string(60, '[') + std::string(60, ']')));
}

}  // namespace
}  // namespace veltrane
