/*
 * Tests the link mark-up and word rules of a post, together with the sort order of an account
 * handle and the age limits of the image cache. Mark-up cases are a table of input and exact
 * output, with two helpers building the expected links from an already escaped core and shown
 * text. The cache test moves a controlled clock to each limit and then one second past it.
 */
#include "app/data/NRVNewsSvcImageCache.h"
#include "app/data/NRVTweet.h"
#include "app/data/NRVTwitterHandle.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Neither argument is escaped here, so each case has to spell out the escaped forms itself.
std::string tagLink(const std::string& core, const std::string& shown)
{
    return "<a href=\"http://mobile.socialposts.example/search?q=%23" + core + "\">" + shown + "</a>";
}

std::string userLink(const std::string& core, const std::string& shown)
{
    return "<a href=\"http://mobile.socialposts.example/" + core + "\">" + shown + "</a>";
}

TEST(NRVTweet, MarkUp)
{
    struct Case {
        const char* text;
        std::string expected;
    };
    // Only one closing sign is split off: "#snow!!" keeps "snow!" as its core, which becomes
    // "snow%21" in the address, and the last "!" follows the link. "#a" and "@b" stay plain
    // because they have two characters.
    const Case cases[] = {
        { "#snow!", tagLink("snow", "#snow") + "!" },
        { "#snow!!", tagLink("snow%21", "#snow!") + "!" },
        { "#a @b #ab @bc", "#a @b " + tagLink("ab", "#ab") + " " + userLink("bc", "@bc") },
        { "@storm_desk, hi", userLink("storm_desk", "@storm_desk") + ", hi" },
        { "http://x http:// https://x HTTP://x ftp://x",
            "<a href=\"http://x\">http://x</a> http:// <a href=\"https://x\">https://x</a> HTTP://x ftp://x" },
        { "two  spaces ", "two  spaces " },
        { "", "" },
        // Hostile words: nothing the post carries becomes mark-up of its own.
        { "<script>alert(1)</script> & \"quoted\"", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot;" },
        { "http://x\"onmouseover=\"steal()",
            "<a href=\"http://x&quot;onmouseover=&quot;steal()\">http://x&quot;onmouseover=&quot;steal()</a>" },
        { "javascript:alert(1)", "javascript:alert(1)" },
        { "#x\"><b>", tagLink("x%22%3E%3Cb%3E", "#x&quot;&gt;&lt;b&gt;") },
        { "@x/../admin?", userLink("x%2F..%2Fadmin", "@x/../admin") + "?" },
    };
    for (auto& c : cases) {
        NRVTweet tweet;
        tweet.setText(c.text);
        EXPECT_EQ(tweet.html(), c.expected) << c.text;
    }
}

TEST(NRVTweet, WordTests)
{
    EXPECT_TRUE(NRVTweet::isSignAtEnd("word:"));
    EXPECT_TRUE(NRVTweet::isSignAtEnd("word?"));
    EXPECT_FALSE(NRVTweet::isSignAtEnd("word;"));
    // An empty word has no last character to look at, so the answer must be false.
    EXPECT_FALSE(NRVTweet::isSignAtEnd(""));
    // Three characters, not three bytes.
    EXPECT_FALSE(NRVTweet::isStringHashtag("#\xC3\xA9"));
    // Five bytes but three UTF-16 units, which just reaches the minimum; the word before it has
    // three bytes and only two units.
    EXPECT_TRUE(NRVTweet::isStringHashtag("#\xC3\xA9\xC3\xA9"));
}

TEST(NRVTweet, Description)
{
    NRVTweet tweet;
    tweet.setTweeter("stormdesk");
    tweet.setTweetID("42");
    // Zero seconds is the start of 1970 in UTC, which gives the description a fixed date text.
    tweet.setDate(platform::Date(0));
    tweet.setText("Rain");
    EXPECT_EQ(tweet.description(), "stormdesk: id:42 date:1970-01-01 00:00:00 +0000 -- Rain");
}

TEST(NRVTwitterHandle, SortOrderFromTextOrNumber)
{
    EXPECT_EQ(NRVTwitterHandle("desk", "Ann", "Lee", platform::Value("12")).sortOrder(), 12);
    EXPECT_EQ(NRVTwitterHandle("desk", "Ann", "Lee", platform::Value(7)).sortOrder(), 7);
    // Text is read up to its first non-digit, so "3rd" sorts as 3; the description puts the last
    // name before the first.
    NRVTwitterHandle handle("desk", "Ann", "Lee", platform::Value("3rd"));
    EXPECT_EQ(handle.description(), "desk (Lee, Ann) sort=3");
}

TEST(NRVNewsSvcImageCache, StaleAfterThreeHoursInvalidAfterADay)
{
    platform::TestEnvironment env;
    NRVNewsSvcImageCache cache;
    // Without an update date the age is 0.
    EXPECT_EQ(cache.age(), 0);
    cache.setLastUpdateDate(platform::Date(env.now()));
    // Exactly 10800 seconds still counts as fresh; the limit has to be passed, not just reached.
    env.advanceClock(10800);
    EXPECT_FALSE(cache.isStale());
    env.advanceClock(1);
    EXPECT_TRUE(cache.isStale());
    EXPECT_FALSE(cache.isInvalid());
    // Brings the total to exactly 86400, where the cache is stale but not yet invalid.
    env.advanceClock(86400 - 10801);
    EXPECT_FALSE(cache.isInvalid());
    env.advanceClock(1);
    EXPECT_TRUE(cache.isInvalid());
}

} // namespace
