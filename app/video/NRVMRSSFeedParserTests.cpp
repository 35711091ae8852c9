/*
 * Checks the Media RSS reader from feed text to the values a group answers. Most tests pass item
 * markup to a helper that wraps it in a whole feed, parses it with the plug-in in the feed
 * parser's Media RSS slot and gives back the groups the delegate received. Two tests leave that
 * path: one builds groups by hand to compare missing elements with bare ones, the other calls the
 * plug-in's start and end handlers directly. Expected values cover both what the markup gives and
 * what is answered when it gives nothing.
 */
#include "app/video/NRVMRSSFeedContent.h"
#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVMRSSFeedParser.h"
#include "app/video/NRVOptionalElement.h"
#include "platform/intl/Locale.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/xml/FeedParser.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Words = std::vector<std::string>;

// Keeps the groups in the order they ended, sharing ownership so that they outlive the plug-in and
// the parser.
class GroupCollector : public NRVMRSSFeedParserDelegate {
public:
    void parserDidParseMRSSGroup(NRVMRSSFeedParser&, const std::shared_ptr<NRVMRSSFeedGroup>& group) override
    {
        groups.push_back(group);
    }
    std::vector<std::shared_ptr<NRVMRSSFeedGroup>> groups;
};

// The groups of a feed whose items hold `items`, read through the feed parser's Media RSS slot.
std::vector<std::shared_ptr<NRVMRSSFeedGroup>> groupsOf(const std::string& items,
    const std::string& mediaNamespace = NRVMRSSFeedParser::kMediaRSSNamespace, const char* encoding = "UTF-8")
{
    // The plug-in holds its delegate weakly, so this pointer must stay alive until parsing is
    // over; without it no group would be collected.
    auto collector = std::make_shared<GroupCollector>();
    auto plugin = std::make_shared<NRVMRSSFeedParser>();
    plugin->setDelegate(collector);
    // The encoding is only declared here: the bytes of the items go in unchanged, so a caller
    // naming another encoding must pass text already in it.
    FeedParser parser(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><rss xmlns:media=\""
        + mediaNamespace + "\"><channel><item>" + items + "</item></channel></rss>");
    parser.setMediaRSSDelegate(plugin);
    // An EXPECT, because a fatal ASSERT needs a function returning void; after a failed parse the
    // groups gathered so far are still returned.
    EXPECT_TRUE(parser.parse());
    return collector->groups;
}

} // namespace

TEST(NRVMRSSFeedParser, AGroupWithTwoContentsAndTheirTitles)
{
    TestEnvironment env;
    // Each content carries its own title and attributes, and the rating and thumbnail belong to
    // the group itself, so a value filed at the wrong level shows up below.
    auto groups = groupsOf(R"xml(<media:group>
        <media:content url="http://127.0.0.1/a.m3u8" width="640" bitrate="x" isDefault="true" samplingrate="44.1">
          <media:title type="plain"><![CDATA[First & best]]></media:title></media:content>
        <media:content url="javascript:alert(1)" fileSize="1200"><media:title><![CDATA[Second]]></media:title>
        </media:content>
        <media:rating>nonadult</media:rating>
        <media:thumbnail url="http://127.0.0.1/t.png" height="68"/>
      </media:group>)xml");
    ASSERT_EQ(groups.size(), 1u);
    auto& contents = groups[0]->content();
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[0]->title(), "First & best");
    EXPECT_EQ(contents[0]->titleType(), "plain");
    EXPECT_EQ(contents[1]->title(), "Second");
    EXPECT_EQ(contents[0]->url()->absoluteString(), "http://127.0.0.1/a.m3u8");
    EXPECT_EQ(contents[0]->width(), 640);
    // A number that is present but unreadable, here "x", gives 0, while an attribute that is
    // absent, like the height below, gives -1.
    EXPECT_EQ(contents[0]->bitrate(), 0);
    EXPECT_EQ(contents[0]->height(), -1);
    EXPECT_TRUE(contents[0]->isDefault());
    EXPECT_DOUBLE_EQ(contents[0]->samplingrate(), 44.1);
    EXPECT_DOUBLE_EQ(contents[1]->samplingrate(), -1.0);
    // Only web addresses are answered.
    EXPECT_FALSE(contents[1]->url());
    EXPECT_EQ(contents[1]->fileSize(), 1200);
    EXPECT_FALSE(contents[1]->isDefault());
    // The group's own elements: the rating has no text kept (only CDATA is), but its scheme defaults.
    EXPECT_TRUE(groups[0]->doesHaveOptionalElement("rating"));
    EXPECT_FALSE(groups[0]->rating());
    EXPECT_EQ(groups[0]->ratingScheme(), "urn:simple");
    EXPECT_EQ(groups[0]->thumbnailHeight(), 68);
    EXPECT_EQ(groups[0]->thumbnailWidth(), -1);
    EXPECT_EQ(groups[0]->thumbnailURL()->absoluteString(), "http://127.0.0.1/t.png");
    // The titles inside the two contents must not become the title of the group around them.
    EXPECT_FALSE(groups[0]->title());
}

TEST(NRVMRSSFeedParser, KeywordsAreTrimmedWordsTakenOnceAndATitleAfterThemKeepsItsText)
{
    TestEnvironment env;
    // The text reaches the plug-in in several runs (split at the character references); it is
    // taken once, not once a run.
    const std::string keywordTexts[] = {
        "rain, ,  snow ,\n wind ",
        "rain&#44; &#44;  snow ,&#10; wind&#32;",
    };
    // With its references resolved, the second text equals the first: &#44; is a comma, &#10; a
    // line break and &#32; a space. Split at the commas, both give "rain", a blank piece, "  snow
    // " and a piece with "wind"; trimming drops the blank one and leaves three words.
    for (auto& keywords : keywordTexts) {
        SCOPED_TRACE(keywords);
        auto groups = groupsOf("<media:group><media:keywords>" + keywords
            + "</media:keywords><media:title><![CDATA[After the keywords]]></media:title></media:group>");
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->keywords(), (Words { "rain", "snow", "wind" }));
        // The keyword text must be gone by now, or it would show up in the title that follows.
        EXPECT_EQ(groups[0]->title(), "After the keywords");
    }
    // Empty text gives an empty list, not a list of one empty word.
    EXPECT_EQ(NRVMRSSElement::keywordsFromText(""), Words {});
}

TEST(NRVMRSSFeedParser, ListsOfManyPiecesSectionsAndNamesReadWhole)
{
    TestEnvironment env;
    // Within the feed parser's limit of kept text.
    constexpr size_t count = 5000;
    std::string keywords, sections, elements;
    for (size_t i = 0; i < count; ++i) {
        // The last keyword also ends in a comma, and the empty piece after it must not count as a
        // word.
        keywords += "k" + std::to_string(i) + "&#44;";
        sections += "<![CDATA[s" + std::to_string(i) + "]]>";
        elements += "<media:e" + std::to_string(i) + " a=\"" + std::to_string(i) + "\"/>";
    }
    // A keyword list split at every reference, an element of many sections, and a group of many
    // differently named elements, each named twice.
    auto groups = groupsOf("<media:group><media:keywords>" + keywords + "</media:keywords><media:credit>" + sections
        + "<![CDATA[last]]></media:credit>" + elements + elements + "</media:group>");
    ASSERT_EQ(groups.size(), 1u);
    auto words = groups[0]->keywords();
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), count);
    EXPECT_EQ(words->back(), "k" + std::to_string(count - 1));
    auto credit = groups[0]->getOptionalElementNamed("credit");
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->valueForAttribute("credit"), "last") << "each section replaces the one before";
    // All 5001 sections set the one attribute named "credit", so a single attribute is left.
    EXPECT_EQ(credit->attributes().size(), 1u);
    // The first, middle and last names, 0, 2500 and 4999, stand for the whole range.
    for (size_t i : { size_t(0), count / 2, count - 1 }) {
        auto element = groups[0]->getOptionalElementNamed("e" + std::to_string(i));
        ASSERT_TRUE(element) << i;
        EXPECT_EQ(element->valueForAttribute("a"), std::to_string(i));
    }
}

TEST(NRVMRSSFeedParser, GettersAnswerTheirDefaultsOnlyWhenTheElementExists)
{
    TestEnvironment env;
    // One group has no elements at all; the other has elements with a value, their own name, but
    // no attributes. A default may come only from the second.
    auto empty = std::make_shared<NRVMRSSFeedGroup>();
    auto bare = std::make_shared<NRVMRSSFeedGroup>();
    for (const char* name : { "rating", "category", "hash", "credit", "text", "restriction", "thumbnail", "player" })
        bare->addOptionalElementWithName(NRVOptionalElement::createWithValue(name), name);
    struct Case {
        const char* name;
        std::function<std::optional<std::string>(const NRVMRSSElement&)> getter;
        std::optional<std::string> withElement;
    };
    // The last two getters have no default, so they answer nothing even when their element exists.
    const Case cases[] = {
        { "ratingScheme", [](auto& e) { return e.ratingScheme(); }, "urn:simple" },
        { "categoryScheme", [](auto& e) { return e.categoryScheme(); }, "http://search.yahoo.com/mrss/category_schema" },
        { "hashAlgo", [](auto& e) { return e.hashAlgo(); }, "md5" },
        { "creditScheme", [](auto& e) { return e.creditScheme(); }, "urn:ebu" },
        { "textType", [](auto& e) { return e.textType(); }, "plain" },
        { "restrictionType", [](auto& e) { return e.restrictionType(); }, "sharing" },
        { "rating", [](auto& e) { return e.rating(); }, std::nullopt },
        { "creditRole", [](auto& e) { return e.creditRole(); }, std::nullopt },
    };
    for (auto& test : cases) {
        EXPECT_EQ(test.getter(*empty), std::nullopt) << test.name;
        EXPECT_EQ(test.getter(*bare), test.withElement) << test.name;
    }
    EXPECT_EQ(empty->thumbnailWidth(), -1);
    EXPECT_EQ(bare->thumbnailWidth(), -1);
    EXPECT_EQ(bare->playerHeight(), -1);
    EXPECT_FALSE(empty->keywords());
    // The bare element has no attributes, so this single word can only come from its value.
    EXPECT_EQ(bare->restriction(), (Words { "restriction" }));

    // Machine times are read in the POSIX locale's full time style, whatever the user's language.
    Locale::setCurrentForTesting("de_DE");
    auto timed = std::make_shared<NRVMRSSFeedGroup>();
    auto thumbnail = NRVOptionalElement::createWithValue("thumbnail");
    // A bare clock time with fractions is not in the full style, which ends in a time zone name,
    // so it gives no time rather than a guess.
    thumbnail->addAttributeWithNameAndValue("time", "12:05:01.123");
    timed->addOptionalElementWithName(thumbnail, "thumbnail");
    EXPECT_FALSE(timed->thumbnailTime());
    auto text = NRVOptionalElement::createWithValue("text");
    text->addAttributeWithNameAndValue("start", "3:04:05 PM Coordinated Universal Time");
    timed->addOptionalElementWithName(text, "text");
    ASSERT_TRUE(timed->textStart());
    EXPECT_FALSE(timed->textEnd());
    // The remainder by 86400, the seconds in a day, drops the date and leaves the time of day:
    // 3:04:05 PM is 15 * 3600 + 4 * 60 + 5 = 54245.
    EXPECT_EQ(static_cast<int64_t>(timed->textStart()->timeIntervalSince1970()) % 86400, 15 * 3600 + 4 * 60 + 5);
}

TEST(NRVMRSSFeedParser, ForeignNamespacesStrayEndsAndLatin1Titles)
{
    TestEnvironment env;
    // The whole name has to match, so a prefix that merely ends in "media:" fails, and so does a
    // line break, which the pattern's dot does not accept.
    EXPECT_TRUE(NRVMRSSFeedParser::isMRSSTagElement("media:title"));
    EXPECT_FALSE(NRVMRSSFeedParser::isMRSSTagElement("xmedia:title"));
    EXPECT_FALSE(NRVMRSSFeedParser::isMRSSTagElement("mrss:title"));
    EXPECT_FALSE(NRVMRSSFeedParser::isMRSSTagElement("media:ti\ntle"));

    // A "media:" prefix bound to another namespace is not Media RSS.
    EXPECT_TRUE(groupsOf("<media:group><media:title><![CDATA[x]]></media:title></media:group>", "http://127.0.0.1/other")
                    .empty());
    // Another prefix for the Media RSS namespace does not pass the "media:" rule either.
    EXPECT_TRUE(groupsOf("<m:group xmlns:m=\"http://search.yahoo.com/mrss/\"/>").empty());

    // An end that does not match the innermost open element changes nothing.
    auto plugin = std::make_shared<NRVMRSSFeedParser>();
    auto collector = std::make_shared<GroupCollector>();
    plugin->setDelegate(collector);
    // The handlers are called by hand because a well-formed document cannot contain a mismatched
    // end. The reader has no data and serves only as the parser argument, the same one in each
    // call.
    auto reader = XMLParser::createWithData("");
    XMLAttributes none;
    plugin->respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(
        reader, "group", NRVMRSSFeedParser::kMediaRSSNamespace, "media:group", none);
    plugin->respondToParserDidEndElementNamespaceURIQualifiedName(
        reader, "content", NRVMRSSFeedParser::kMediaRSSNamespace, "media:content");
    EXPECT_TRUE(collector->groups.empty());
    // The stray end left the group open, so its own end still delivers it, exactly once.
    plugin->respondToParserDidEndElementNamespaceURIQualifiedName(
        reader, "group", NRVMRSSFeedParser::kMediaRSSNamespace, "media:group");
    EXPECT_EQ(collector->groups.size(), 1u);

    // A title in CDATA of an ISO Latin 1 document.
    auto groups = groupsOf("<media:group><media:title><![CDATA[\xC9t\xE9 au lac]]></media:title></media:group>",
        NRVMRSSFeedParser::kMediaRSSNamespace, "ISO-8859-1");
    // The Latin 1 bytes C9 and E9 come out as the UTF-8 pairs C3 89 and C3 A9.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->title(), "\xC3\x89t\xC3\xA9 au lac");
    // The element named "title" has its name as value and its text as an attribute of that same
    // name, hence "title" twice.
    EXPECT_NE(groups[0]->description().find("/ title:< value -> [title]> < title -> [\xC3\x89t\xC3\xA9 au lac]>"),
        std::string::npos);
}
