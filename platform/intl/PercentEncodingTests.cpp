/*
 * Checks escaping, decoding and the refusal of damaged input, with table cases run in both
 * directions.
 */
#include "platform/intl/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(PercentEncoding, ComponentKeepsOnlyUnreservedCharacters)
{
    struct Case {
        const char* input;
        const char* escaped;
    };
    const Case cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "a b&c", "a%20b%26c" },
        { "/?#[]@!$'()*+,;=%", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%3D%25" },
        { "Zürich", "Z%C3%BCrich" },
        { "#storm", "%23storm" },
        { "\xF0\x9F\x8C\xA7", "%F0%9F%8C%A7" },
        { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEscapeURIComponent(c.input), c.escaped) << c.input;
        EXPECT_EQ(removePercentEncoding(c.escaped), c.input) << c.escaped;
    }
}

TEST(PercentEncoding, ExtraKeptCharactersNeverIncludeThePercentSign)
{
    // The "%" is listed as kept and still comes out as "%25"; otherwise decoding could not tell it
    // from an escape.
    EXPECT_EQ(percentEscape("http://h/p a?q=1&r=%", ":/?&=%"), "http://h/p%20a?q=1&r=%25");
    EXPECT_EQ(percentEscape("é", "é"), "%C3%A9");
}

TEST(PercentEncoding, DamagedEscapesDecodeToNothing)
{
    // "%C3" is well-formed as an escape but decodes to a lead byte without its continuation, so
    // the UTF-8 check refuses it.
    for (const char* damaged : { "%", "%4", "a%zz", "%C3", "%FF%FE" })
        EXPECT_EQ(removePercentEncoding(damaged), std::nullopt) << damaged;
    // Lower-case digits decode too, and "+" stays a plus sign, not a space.
    EXPECT_EQ(removePercentEncoding("%c3%a9+x"), "é+x");
}

} // namespace
