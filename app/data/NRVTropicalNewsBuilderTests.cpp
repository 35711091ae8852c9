/*
 * Runs NRVTropicalNewsBuilder over sample documents and inline XML and checks the bulletin it
 * leaves behind: for a complete document, for documents that give no bulletin, and for documents
 * with parts left out. The tests go through build(), which turns a document into a bulletin or a
 * null pointer.
 */
#include "app/data/NRVTropicalNewsBuilder.h"

#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The returned pointer is a copy that shares ownership, so the bulletin outlives the builder
// destroyed here.
std::shared_ptr<NRVTropicalNews> build(const std::string& xml)
{
    NRVTropicalNewsBuilder builder;
    builder.buildWithXML(xml);
    return builder.tropicalNews();
}

TEST(NRVTropicalNewsBuilder, ReadsTheBulletinWithItsStoriesInOrder)
{
    platform::TestEnvironment env;
    auto news = build(NRVSampleDocument("tropical-news/news.xml"));
    // An assertion that ends the test, since the lines below dereference the pointer; the story
    // count is asserted for the same reason before the list is indexed.
    ASSERT_TRUE(news);
    EXPECT_EQ("Hurricane Bret nears the northern Bahamas", news->headline());
    EXPECT_EQ("Bret is a category 2 hurricane; tropical storm Erick moves away from Mexico.", news->synopsis());
    EXPECT_EQ("June 15, 2025", news->reportDateString());
    EXPECT_EQ("8:00 AM EDT", news->reportTimeString());
    ASSERT_EQ(2u, news->stories().size());
    // Child names in any case; text split at an entity keeps the blanks around it.
    EXPECT_EQ((std::vector<std::string> { "Hurricane Bret is moving west-northwest near 12 mph.",
                  "Hurricane warnings are in effect for the northern Bahamas & parts of the Florida coast." }),
        news->stories()[0]->elements());
    EXPECT_EQ((std::vector<std::string> { "Tropical storm Erick is expected to weaken over cooler waters." }),
        news->stories()[1]->elements());
}

TEST(NRVTropicalNewsBuilder, UnreadableDocumentsBuildNothing)
{
    platform::TestEnvironment env;
    EXPECT_FALSE(build(NRVSampleDocument("tropical-news-failures/malformed.xml")))
        << "a partly built bulletin is dropped";
    // The builder lowercases the names of child elements, but handleTag() compares the root as
    // written, so no bulletin is started.
    EXPECT_FALSE(build(NRVSampleDocument("tropical-news-failures/wrong-root.xml")))
        << "\"Tropical\" is not \"tropical\"";
    EXPECT_FALSE(build(""));
    EXPECT_FALSE(build("<news><tropical><headline>x</headline></tropical></news>"))
        << "only an outermost element is offered";
}

TEST(NRVTropicalNewsBuilder, MissingPartsStayAbsent)
{
    platform::TestEnvironment env;
    // The stray paragraph is collected before a story opens and is cleared when the first story
    // starts. The empty paragraph is skipped, "  kept  " is trimmed, and the self-closing story
    // still counts as a story, with no paragraphs.
    auto news = build("<tropical><para>stray</para><story><para/><para>  kept  </para></story><story/></tropical>");
    ASSERT_TRUE(news);
    EXPECT_FALSE(news->headline());
    EXPECT_FALSE(news->synopsis());
    EXPECT_FALSE(news->reportDateString());
    ASSERT_EQ(2u, news->stories().size());
    // A paragraph without any text is left out; one with text is trimmed.
    EXPECT_EQ((std::vector<std::string> { "kept" }), news->stories()[0]->elements());
    EXPECT_TRUE(news->stories()[1]->elements().empty());

    // A self-closing root still reports a start and an end, so the bulletin exists with an empty
    // story list.
    auto bare = build("<tropical/>");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->stories().empty());
}

} // namespace
