// Which addresses share an origin: the rule that decides what a redirect hop may carry.
#include "net/request_url.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(RequestUrl, AnOriginIsSchemeHostAndPortWithTheDefaultPortSpeltOrNot) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"http://mms.example/a", "http://mms.example:80/b?x=1", true},
        {"https://mms.example:443/", "https://mms.example", true},
        {"https://MMS.Example/", "https://mms.example/", true},
        {"http://u:p@mms.example/", "http://mms.example/", true},
        {"http://mms.example/", "https://mms.example/", false},
        {"http://mms.example/", "http://mms.example:8080/", false},
        {"https://mms.example/", "https://mms.example:80/", false},
        {"https://mms.example/", "https://other.example/", false},
        {"http://127.0.0.1:8000/", "http://localhost:8000/", false},
    };
    for (const Case& c : cases) {
        const std::optional<RequestUrl> a = parseRequestUrl(c.a);
        const std::optional<RequestUrl> b = parseRequestUrl(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(sameOrigin(*a, *b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(sameOrigin(*b, *a), c.same) << c.a << " " << c.b;
    }
}

}  // namespace
}  // namespace veltrane
