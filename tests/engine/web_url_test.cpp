#include <gtest/gtest.h>

#include <string>

#include "engine/web/url.h"

using engine::web::EscapeUrlComponent;
using engine::web::UnescapeUrlComponent;

namespace {

TEST(WebUrl, ComponentsArePercentEncodedExceptTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},  // today's ASCII values go out unchanged
        {"1.2.3", "1.2.3"},
        {"a b", "a%20b"},
        {"k&x=1#f", "k%26x%3D1%23f"},
        {"?/+%", "%3F%2F%2B%25"},
        {"\xC3\xA9", "%C3%A9"},  // UTF-8 byte by byte
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EscapeUrlComponent(c.in), c.out);
        EXPECT_EQ(UnescapeUrlComponent(c.out), c.in);
    }
    EXPECT_EQ(UnescapeUrlComponent("a+b%2"), "a+b%2");  // "+" is no blank; a cut escape stays
}

}  // namespace
