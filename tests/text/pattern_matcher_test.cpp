#include "text/pattern_matcher.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

const char* const kOrderPattern = "\"orderSn\":\"(.*?)\"";

std::string orderNumber(int i) {
    return "191025-" + std::to_string(560000000 + i * 7919);
}

// A list answer of the back office as it looks after decoding.
std::string orderListAnswer(int orders) {
    std::string text =
        "{\"success\":true,\"errorCode\":1000000,\"result\":{\"total\":" + std::to_string(orders) +
        ",\"list\":[";
    for (int i = 0; i < orders; ++i) {
        text +=
            std::string(i ? "," : "") + "{\"orderSn\":\"" + orderNumber(i) +
            "\",\"goodsName\":\"夏季纯棉T恤 男款\",\"receiveName\":\"张*\",\"groupOrderId\":\"" +
            std::to_string(8800000 + i) + "\"}";
    }
    return text + "]}}";
}

TEST(PatternMatcher, PicksEveryOrderNumberOutOfAListAnswer) {
    PatternMatcher m;
    ASSERT_TRUE(m.execute(kOrderPattern, orderListAnswer(30)));
    ASSERT_EQ(m.matchCount(), 30);
    EXPECT_EQ(m.submatchCount(), 1);
    for (int j = 1; j <= 30; ++j) {
        EXPECT_EQ(m.submatchText(j, 1), orderNumber(j - 1)) << j;
    }
    EXPECT_EQ(m.matchText(1), "\"orderSn\":\"" + orderNumber(0) + "\"");
    // The same matcher runs again over another page.
    ASSERT_TRUE(m.execute(kOrderPattern, orderListAnswer(2)));
    EXPECT_EQ(m.matchCount(), 2);
    ASSERT_TRUE(m.execute("#引号orderSn#引号:#引号(.*?)#引号", orderListAnswer(3), false, true,
                          true, true));
    EXPECT_EQ(m.matchCount(), 3);
    EXPECT_EQ(m.patternText(), kOrderPattern);
}

TEST(PatternMatcher, NumbersBeyondTheExistingOnesGiveEmptyText) {
    PatternMatcher m;
    EXPECT_EQ(m.matchCount(), 0);
    EXPECT_EQ(m.submatchText(1, 1), "");
    EXPECT_EQ(m.patternText(), "");
    ASSERT_TRUE(m.execute("(a)(b)?", "a a"));
    EXPECT_EQ(m.matchCount(), 2);
    EXPECT_EQ(m.submatchCount(), 2);
    EXPECT_EQ(m.submatchText(1, 2), "");  // group that took no part
    EXPECT_EQ(m.submatchText(1, 3), "");
    EXPECT_EQ(m.submatchText(1, 0), "");
    EXPECT_EQ(m.submatchText(3, 1), "");
    EXPECT_EQ(m.matchText(0), "");
    EXPECT_EQ(m.matchText(-1), "");
    EXPECT_EQ(m.matchText(3), "");
    ASSERT_TRUE(m.execute("x", "a"));
    EXPECT_EQ(m.submatchCount(), 0);
}

TEST(PatternMatcher, InvalidPatternGivesFalseAndNoMatches) {
    PatternMatcher m;
    ASSERT_TRUE(m.execute("a", "aaa"));
    EXPECT_FALSE(m.execute("(a", "aaa"));
    EXPECT_EQ(m.matchCount(), 0);
    EXPECT_EQ(m.matchText(1), "");
    EXPECT_EQ(m.replace("b"), "");
    EXPECT_EQ(m.patternText(), "(a");
    EXPECT_FALSE(m.execute("a{2,1}", "aaa"));
    EXPECT_TRUE(m.execute("a", "aaa"));
    EXPECT_EQ(m.matchCount(), 3);
    // "\C" (one byte) would split the Chinese characters of the subject: refused.
    for (const char* pattern : {"\\C", "店\\C+", "(?:\\C)", "a|\\C"}) {
        EXPECT_FALSE(m.execute(pattern, "店铺店铺")) << pattern;
        EXPECT_EQ(m.matchCount(), 0);
    }
    EXPECT_TRUE(m.execute("\\\\C", "a\\C"));  // a backslash, then C
    EXPECT_EQ(m.matchCount(), 1);
}

struct Semantics {
    const char* name;
    std::string pattern, subject;
    bool caseSensitive, multiLine, global;
    int count;
    std::string first;  // text of match 1
};

class PatternSemantics : public ::testing::TestWithParam<Semantics> {};

TEST_P(PatternSemantics, MatchLikeTheClassicEngine) {
    const Semantics& s = GetParam();
    PatternMatcher m;
    ASSERT_TRUE(m.execute(s.pattern, s.subject, s.caseSensitive, s.multiLine, s.global));
    EXPECT_EQ(m.matchCount(), s.count);
    EXPECT_EQ(m.matchText(1), s.first);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PatternSemantics,
    ::testing::Values(
        Semantics{"CaselessByDefault", "ordersn", "OrderSn orderSN", false, true, true, 2,
                  "OrderSn"},
        Semantics{"CaseSensitive", "ordersn", "OrderSn ordersn", true, true, true, 1, "ordersn"},
        Semantics{"DotStopsAtLineFeed", "a.b", "a\nb", false, true, true, 0, ""},
        Semantics{"DotTakesCarriageReturn", "a.b", "a\rb", false, true, true, 1, "a\rb"},
        // "a\r", the empty line between "\r" and "\n", "b".
        Semantics{"LineKeepsItsCarriageReturn", "^(.*)$", "a\r\nb", false, true, true, 3, "a\r"},
        Semantics{"EscapedAndClassDotsStayDots", "\\.[.][^]", "a.b..x", false, true, true, 1,
                  "..x"},
        Semantics{"DotTakesAChineseCharacter", "^.$", "中", false, true, true, 1, "中"},
        Semantics{"LazyGroupStopsEarly", "<(.*?)>", "<a><b>", false, true, true, 2, "<a>"},
        Semantics{"MultiLineAnchors", "^b$", "a\r\nb\r\nc", false, true, true, 1, "b"},
        Semantics{"MultiLineDollarBeforeCr", "a$", "a\rb", false, true, true, 1, "a"},
        Semantics{"SingleLineDollarOnlyAtEnd", "a$", "a\n", false, false, true, 0, ""},
        Semantics{"SingleLineCaretOnlyAtStart", "^b", "a\nb", false, false, true, 0, ""},
        Semantics{"WordIsAscii", "\\w+", "中文abc_1", false, true, true, 1, "abc_1"},
        Semantics{"ClassTakesChineseCharacters", "[^\"]+", "张三\"", false, true, true, 1, "张三"},
        Semantics{"UnicodeEscape", "\\u4E2D", "a中", false, true, true, 1, "中"},
        Semantics{"NotGlobalStopsAtFirst", "\\d", "1 2 3", false, true, false, 1, "1"},
        Semantics{"EmptyMatchesStepOneCharacter", "x*", "a中", false, true, true, 3, ""},
        Semantics{"UnsetBackReferenceMatchesEmpty", "(a)?\\1b", "b", false, true, true, 1, "b"},
        Semantics{"MetaCharset", "<meta.+?charset=[^\\w]?([-\\w]+)",
                  "<HTML><META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
                  false, true, true, 1,
                  "<META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternMatcher, GroupsComeBackAsGbk) {
    PatternMatcher m;
    ASSERT_TRUE(m.execute("\"receiveName\":\"(.*?)\"", orderListAnswer(1)));
    EXPECT_EQ(m.submatchText(1, 1), "张*");
    ASSERT_TRUE(m.execute("<meta.+?charset=[^\\w]?([-\\w]+)", "<meta charset=\"UTF-8\">"));
    EXPECT_EQ(m.submatchText(1, 1), "UTF-8");
}

TEST(PatternMatcher, ReplaceWorksOnTheLastSubject) {
    PatternMatcher m;
    ASSERT_TRUE(m.execute("(\\d+)", "件数1，共22元"));
    EXPECT_EQ(m.replace("<$1>"), "件数<1>，共<22>元");
    EXPECT_EQ(m.replace("[$&|$$|$2|$0]"), "件数[1|$|$2|$0]，共[22|$|$2|$0]元");
    ASSERT_TRUE(m.execute("b", "abc", false, true, false));
    EXPECT_EQ(m.replace("$`$'"), "aacc");
}

TEST(PatternMatcher, CopiesAreIndependent) {
    PatternMatcher a;
    ASSERT_TRUE(a.execute(kOrderPattern, orderListAnswer(5)));
    PatternMatcher b = a;
    ASSERT_TRUE(a.execute(kOrderPattern, orderListAnswer(1)));
    EXPECT_EQ(b.matchCount(), 5);
    EXPECT_EQ(b.submatchText(5, 1), orderNumber(4));
    ASSERT_TRUE(b.execute(kOrderPattern, orderListAnswer(2)));
    EXPECT_EQ(b.matchCount(), 2);
    EXPECT_EQ(a.matchCount(), 1);
    PatternMatcher c = std::move(b);
    EXPECT_EQ(c.matchCount(), 2);
}

TEST(PatternMatcher, CatastrophicBacktrackingEndsAsNoMatch) {
    const std::string subject = std::string(100 * 1024, 'a') + "b";
    PatternMatcher m;
    EXPECT_TRUE(m.execute("(a+)+$", subject));
    EXPECT_EQ(m.matchCount(), 0);
    // Matches found before the limit stand.
    EXPECT_TRUE(m.execute("x|(a+)+$", "x" + subject));
    EXPECT_EQ(m.matchCount(), 1);
    EXPECT_EQ(m.matchText(1), "x");
}

}  // namespace
}  // namespace veltrane
