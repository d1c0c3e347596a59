#include "net/cookie_text.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

TEST(CollectSetCookies, FirstPairOfEachExactSetCookieLine) {
    struct Case {
        const char* headers;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n\r\n", "a=1; b=2"},
        {"HTTP/1.1 200 OK\r\nset-cookie: a=1\r\nSET-COOKIE: b=2\r\n\r\n", ""},  // name case counts
        {"HTTP/1.1 200 OK\r\nSet-Cookie:a=1\r\n\r\n", ""},  // no ": " after the name
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", ""},
        {"", ""},
        {"Set-Cookie:   sid=x y ; HttpOnly\r\n", "sid=x y"},  // trimmed at both ends
        {"Set-Cookie: \xA1\xA1k=v\xA1\xA1\r\n", "k=v"},       // full-width spaces too
        {"Set-Cookie: a=1; Expires=Wed, 21 Oct 2099 07:28:00 GMT; Secure\r\n", "a=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collectSetCookies(c.headers), c.expected) << c.headers;
    }
}

TEST(CollectSetCookies, PairWithStrayLineBreakIsLeftOut) {
    EXPECT_EQ(collectSetCookies("Set-Cookie: a=1\rX-Evil: 1; Path=/\r\nSet-Cookie: b=2\r\n"),
              "b=2");
    EXPECT_EQ(collectSetCookies("Set-Cookie: a=1\nX: 2\r\n"), "");
}

TEST(MergeCookieTexts, NewPairsFirstThenOldOnesByName) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* expected;
    };
    const Case cases[] = {
        {"a=1; b=2", "b=3", "b=3; a=1"},
        {"a=1; b=2", "a=deleted", "b=2"},
        {"a = 1;a=1", "", "a=1"},
        {"b=0; c=3", "a=1; b=2", "a=1; b=2; c=3"},
        {"", "a=1; b=2", "a=1; b=2"},
        {"", "", ""},
        {"a=1;", "", "a=1"},            // an empty piece at the end is no item
        {"A=1", "a=2", "a=2; A=1"},     // names compare with their letter case
        {"x=1; y", "y=2", "y=2; x=1"},  // a pair without "=" is named by its whole text
        {"a=\xA1\xA1"
         "1",
         "", "a=1"},  // full-width spaces are removed as well
        {"a=1; b=deleted", "c=3", "c=3; a=1"},
        // A Set-Cookie pair that would become a header of its own is not merged.
        {"a=1", "X-Planted:v=Cookie:k=v", "a=1"},
        {"a=1", "b=2; Host:x", "b=2; a=1"},
    };
    for (const Case& c : cases) {
        std::string oldText = c.oldText;
        EXPECT_EQ(mergeCookieTexts(oldText, c.newText), c.expected)
            << c.oldText << " + " << c.newText;
        EXPECT_EQ(oldText, c.expected);  // the old text is replaced by the result
    }
}

TEST(MergeCookieTexts, AMergeThatWouldGrowPastSixteenKilobytesIsRefused) {
    std::string bloated;  // 1000 pairs of 115 bytes, as one answer once set
    for (int i = 0; i < 1000; ++i) {
        bloated += "t" + std::to_string(1000 + i) + "=" + std::string(109, 'x') + "; ";
    }
    const std::string atLimit = "a=" + std::string(16382, 'x');     // 16384 bytes
    const std::string pastLimit = "a=" + std::string(16383, 'x');   // 16385 bytes
    const std::string oldBig = "big=" + std::string(20000, 'y');    // stored before the limit
    const std::string sameSize = "big=" + std::string(20000, 'z');  // a rotated token
    struct Case {
        const char* what;
        std::string oldText;
        std::string newText;
        std::string expected;
        bool fits;
    };
    const Case cases[] = {
        {"115 KB set", "PASS_ID=1; a=2", bloated, "PASS_ID=1; a=2", false},
        {"at the limit", "", atLimit, atLimit, true},
        {"one byte past", "", pastLimit, "", false},
        {"past, not growing", oldBig, sameSize, sameSize, true},
        {"past, growing", oldBig, "c=1", oldBig, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cookieMergeFits(c.oldText, c.newText), c.fits);
        std::string text = c.oldText;
        EXPECT_TRUE(mergeCookieTexts(text, c.newText) == c.expected);
        EXPECT_TRUE(text == c.expected);
        // Asked again after the merge, only a refused one still does not fit.
        EXPECT_EQ(cookieMergeFits(text, c.newText), c.fits);
    }
}

TEST(MergeCookieTexts, SeparatorsWithoutSpacesAndEmptyItems) {
    std::string oldText = "a=1;;b=2";
    EXPECT_EQ(mergeCookieTexts(oldText, ""), "a=1; ; b=2");
}

TEST(RemoveDuplicateItems, KeepsFirstOccurrences) {
    EXPECT_EQ(removeDuplicateItems("a; b; a; c; b", "; "), "a; b; c");
    EXPECT_EQ(removeDuplicateItems("a=1; a=2", "; "), "a=1; a=2");
    EXPECT_EQ(removeDuplicateItems("", "; "), "");
    EXPECT_EQ(removeDuplicateItems("x|x|y|", "|"), "x|y|");
}

TEST(CookieName, TextBeforeFirstEqualsTrimmed) {
    EXPECT_EQ(cookieName(" sid =a=b"), "sid");
    EXPECT_EQ(cookieName("flag"), "flag");
    EXPECT_EQ(cookieName("=x"), "");
}

}  // namespace
}  // namespace veltrane
