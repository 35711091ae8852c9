/*
 * Checks the path from sentinels to pattern, from template to static text and tokens, and from
 * there to rendered text. A map-backed data source records what it is asked, so order and
 * repetition can be checked as well as the result. The last test builds tokenized strings directly
 * to reach the assertions on sentinel lengths, and passes a null data source for the one on
 * rendering.
 */
#include "kzcore/foundation/KZApplicationState.h"
#include "kzcore/foundation/KZTokenizedStringFactory.h"

#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Notes each name before looking it up, so a name without a value is recorded too and renders as
// empty text.
class RecordingDatasource : public KZTokenDatasource {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> asked;

    std::string valueForToken(const std::string& token) override
    {
        asked.push_back(token);
        auto found = values.find(token);
        return found == values.end() ? std::string() : found->second;
    }
};

TEST(KZTokenizedStringTest, FactoriesEscapeTheirSentinelsIntoThePattern)
{
    EXPECT_EQ(KZTokenizedStringFactory::factoryUsingPercentEscapes()->pattern(), "%%.+?%%");
    EXPECT_EQ(KZTokenizedStringFactory::factoryUsingBraceEscapes()->pattern(), "\\{.+?\\}");
    // The closing "]" is not in the set of characters to escape and stays bare, while "." gets its
    // backslash.
    auto factory = KZTokenizedStringFactory::factoryWithStartSentinelEndSentinel("$(", "].");
    EXPECT_EQ(factory->pattern(), "\\$\\(.+?]\\.");
    EXPECT_EQ(factory->startSentinelLength(), 2u);
    EXPECT_EQ(factory->escapeStringUsingCharacterSet("a*b|c", "*|"), "a\\*b\\|c");
}

TEST(KZTokenizedStringTest, TemplatesSplitIntoStaticTextAndTokens)
{
    platform::TestEnvironment env;
    auto percent = KZTokenizedStringFactory::factoryUsingPercentEscapes();
    auto braces = KZTokenizedStringFactory::factoryUsingBraceEscapes();
    // Positions count bytes of the static text, not of the template: "Hello " puts the first value
    // at 6, and the 5 bytes of " and " put the second at 11. Adjacent tokens share one position.
    // "%%%%" alone holds no token, as the pattern wants at least one character between the
    // sentinels.
    struct Case {
        std::shared_ptr<KZTokenizedStringFactory> factory;
        const char* text;
        std::vector<std::string> tokens;
        std::vector<size_t> positions;
        const char* staticText;
    } cases[] = {
        { percent, "Hello %%name%% and %% Other %%", { "NAME", "OTHER" }, { 6, 11 }, "Hello  and " },
        { percent, "no tokens here", {}, {}, "no tokens here" },
        { percent, "%%A%%%%B%%", { "A", "B" }, { 0, 0 }, "" },
        { percent, "a%%%%b", {}, {}, "a%%%%b" },
        // Fewer than five characters after a token cannot hold another one.
        { percent, "%%A%%%%B%", { "A" }, { 0 }, "%%B%" },
        { percent, "x %%never closed", {}, {}, "x %%never closed" },
        { braces, "/weather/{zip}/{ lang }.json", { "ZIP", "LANG" }, { 9, 10 }, "/weather//.json" },
        { braces, "{a}{b", { "A" }, { 0 }, "{b" },
    };
    for (auto& c : cases) {
        auto tokenized = c.factory->tokenizeString(c.text);
        EXPECT_EQ(tokenized->tokens(), c.tokens) << c.text;
        EXPECT_EQ(tokenized->positions(), c.positions) << c.text;
        EXPECT_EQ(tokenized->staticText(), c.staticText) << c.text;
    }
}

TEST(KZTokenizedStringTest, RenderingAsksTheDatasourceOncePerOccurrenceInOrder)
{
    platform::TestEnvironment env;
    RecordingDatasource datasource;
    datasource.values = { { "NAME", "A" }, { "OTHER", "B" }, { "ZIP", "10001" } };
    auto percent = KZTokenizedStringFactory::factoryUsingPercentEscapes();

    EXPECT_EQ(
        percent->tokenizeString("Hello %%name%% and %% Other %%")->valueUsingDatasource(&datasource), "Hello A and B");
    EXPECT_EQ(percent->tokenizeString("%%name%%%%other%%!")->valueUsingDatasource(&datasource), "AB!");
    // Drops the names asked for by the renderings above, so the list compared below holds just
    // this template's.
    datasource.asked.clear();
    EXPECT_EQ(percent->tokenizeString("%%zip%%-%%ZIP%%")->valueUsingDatasource(&datasource), "10001-10001");
    EXPECT_EQ(datasource.asked, (std::vector<std::string> { "ZIP", "ZIP" }));
    EXPECT_EQ(KZTokenizedStringFactory::factoryUsingBraceEscapes()->tokenizeString("z={zip}")->valueUsingDatasource(
                  &datasource),
        "z=10001");
    EXPECT_EQ(percent->tokenizeString("plain")->valueUsingDatasource(&datasource), "plain");

    // The application state serves as a data source too and answers "nl" for both of these names.
    KZApplicationState state;
    EXPECT_EQ(percent->tokenizeString("a=%%A%%&b=%%B%%&c")->valueUsingDatasource(&state), "a=nl&b=nl&c");
}

TEST(KZTokenizedStringTest, MissingPartsAreAssertions)
{
    // Only an AssertionFailure is caught; another kind of exception would leave the lambda and
    // fail the test.
    auto expectAssertion = [](auto&& call, const char* description) {
        try {
            call();
            ADD_FAILURE() << description;
        } catch (const platform::AssertionFailure& failure) {
            EXPECT_EQ(failure.reason(), description);
        }
    };
    expectAssertion([] { KZTokenizedString("a", "%%.+?%%", 0, 2); }, "Start Sentinel must exist");
    expectAssertion([] { KZTokenizedString("a", "%%.+?%%", 2, 0); }, "End Sentinel must exist");
    expectAssertion(
        [] {
            // The template holds no token, so the assertion must not depend on there being a name
            // to ask about.
            KZTokenizedStringFactory::factoryUsingPercentEscapes()->tokenizeString("a")->valueUsingDatasource(nullptr);
        },
        "Datasource cannot be nil!");
}

} // namespace
