/*
 * Tests the dynamic elements from locale scoring to download. Small helpers write the JSON
 * documents, and each element's text serves as its label, so the tests can see which group's list
 * was kept. Most behaviour is laid out in tables of cases that run against one service or
 * environment, with the log cleared or the known list restored between cases where an earlier one
 * could affect the result. The last test drives the whole service through a fake transport and a
 * clock it moves forward itself.
 */
#include "kzcore/services/dynamic/KZDynamicElementService.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "platform/base/Exception.h"
#include "platform/intl/Locale.h"
#include "platform/net/FakeTransport.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/values/JSON.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Service = KZDynamicElementService;

// A text that does not parse fails the test but does not stop it; the caller goes on with a
// default `Value`. The text "null" does parse and is used as a case of its own.
platform::Value json(std::string_view text)
{
    auto value = platform::JSON::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : platform::Value();
}

// A label element whose text names it, so a test can tell which group's list was chosen.
std::string element(const char* text, const char* months = nullptr)
{
    // The arguments go into the JSON unescaped, so they must not contain quotes or backslashes.
    // Without `months` the key is left out altogether, which is not the same document as one with
    // an empty string.
    std::string element = std::string(R"({"class":"Label","options":{"text":")") + text + "\"}";
    if (months)
        element += std::string(R"(,"activeMonths":")") + months + "\"";
    return element + "}";
}

// `locales` is raw JSON with its own brackets, so a test can also pass a malformed list.
// `elements` is zero or more objects already joined by commas.
std::string group(const char* locales, const std::string& elements)
{
    return std::string(R"({"locales":)") + locales + R"(,"elements":[)" + elements + "]}";
}

// Every element passed in needs a string option "text", because the value is unwrapped unchecked.
std::vector<std::string> texts(const Service::Elements& elements)
{
    std::vector<std::string> texts;
    for (auto& element : elements)
        texts.push_back(*element->options()["text"].stringValue());
    return texts;
}

// Sets up the environment, installs the service's test address and counts the notifications of new
// lists. `env` is the first member and so is destroyed last, after the destructor body has removed
// the observer.
struct Fixture {
    TestEnvironment env;
    int notifications { 0 };
    explicit Fixture(bool withShippedResources = false)
    {
        KZServiceTestInfo::installWithAddresses(env.sandbox(), "4.1",
            { { "KZDynamicElementService", "http://127.0.0.1:9/elements.js" } }, withShippedResources);
        // The handler captures `this`, so the observer must be removed before the fixture goes
        // away.
        platform::NotificationCenter::defaultCenter()->addObserver(
            this, Service::kKZDynamicElementServiceElementsChangedNotification, [this](auto&) { ++notifications; });
    }
    ~Fixture() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }
};

// Covers each score and each reason for refusing a list, with en_US as the device's locale, then
// repeats a few lists after the locale has changed.
TEST(KZDynamicElementService, ScoresLocaleListsAgainstTheDevice)
{
    Fixture f;
    auto service = Service::sharedInstance();
    struct Case {
        const char* locales;
        int score;
        const char* logLine;
    };
    // Two of the cases show that order matters: ["*", "en_US"] stops at the wildcard with 1, while
    // ["de_DE", "en_US"] passes over the entry that does not fit and reaches 5.
    const Case cases[] = {
        { R"(["en_US"])", 5, nullptr },
        { R"(["*_US"])", 4, nullptr },
        { R"(["en_*"])", 4, nullptr },
        { R"(["*"])", 1, nullptr },
        { R"(["*_*"])", 1, nullptr },
        { R"(["*_GB", "fr_*", "de_DE"])", 0, nullptr },
        { R"(["*", "en_US"])", 1, nullptr },
        { R"(["de_DE", "en_US"])", 5, nullptr },
        { R"(["en-US"])", -1,
            "Language and Region of a locale identifier must be separated by exactly one underscore" },
        { R"(["en_US_POSIX"])", -1, "Locale identifiers must match one of: *, *_*, *_RG, ln_*, or ln_RG" },
        { R"(["en"])", -1, "Locale identifiers must match one of: *. *_*, *_RG, ln_*, or ln_RG" },
        { R"([5])", -1, "Locale identifiers must be strings" },
        { R"([])", -1, "Locales array cannot be empty." },
        { R"("en_US")", -1, "Locales array cannot be nil" },
        { "null", -1, "Locales array cannot be nil" },
    };
    for (auto& c : cases) {
        // Without this, a line logged by an earlier case could satisfy the check of a later one.
        f.env.log().clear();
        EXPECT_EQ(c.score, service->calculateLocaleMatch(json(c.locales))) << c.locales;
        if (c.logLine) {
            EXPECT_TRUE(f.env.log().contains(c.logLine)) << c.locales;
        }
    }
    // Under fr_CA the region follows the new locale, so "*_CA" scores 4, but "en_*" still scores 4
    // as well: the language used for matching does not come from the locale set here. "en_US" no
    // longer fits in any way.
    platform::Locale::setCurrentForTesting("fr_CA");
    EXPECT_EQ(4, service->calculateLocaleMatch(json(R"(["*_CA"])")));
    EXPECT_EQ(4, service->calculateLocaleMatch(json(R"(["en_*"])")));
    EXPECT_EQ(0, service->calculateLocaleMatch(json(R"(["en_US"])")));
}

// Feeds whole documents to the service and checks the outcome, the number of notifications and the
// list that remains. A known list, "before", is in place ahead of each case.
TEST(KZDynamicElementService, ChoosesTheBestGroupOrRefusesTheDocument)
{
    Fixture f;
    auto service = Service::sharedInstance();
    ASSERT_TRUE(
        service->updateServiceWithJSON(json(R"({"dynamicElements":[)" + group(R"(["*"])", element("before")) + "]}")));
    ASSERT_EQ(1, f.notifications);
    // Holds the very list object, so that a refusal can be checked by identity and not just by
    // equal contents.
    auto before = service->elements();

    struct Case {
        const char* what;
        std::string groups;
        std::optional<std::vector<std::string>> chosen;
    };
    // In the first case the scores are 1 and then 5, and the search stops there, so "later" is not
    // looked at. A case without a `chosen` value stands for a refused document; an empty vector
    // stands for an accepted one with no elements.
    const Case cases[] = {
        { "the exact locale beats the wildcard",
            group(R"(["*"])", element("any")) + "," + group(R"(["en_US"])", element("exact")) + ","
                + group(R"(["en_US"])", element("later")),
            std::vector<std::string> { "exact" } },
        { "equal scores keep the earlier group",
            group(R"(["*"])", element("first")) + "," + group(R"(["*_*"])", element("second")),
            std::vector<std::string> { "first" } },
        { "language wildcard beats the full wildcard",
            group(R"(["*"])", element("any")) + "," + group(R"(["en_*"])", element("english")),
            std::vector<std::string> { "english" } },
        { "a group without elements is an empty list", R"({"locales":["*"]})", std::vector<std::string> {} },
        { "a rejected element in a group not chosen does no harm",
            group(R"(["*"])", element("any")) + "," + group(R"(["de_DE"])", R"({"class":"Nope"})"),
            std::vector<std::string> { "any" } },
        { "only another region", group(R"(["*_GB"])", element("uk")), std::nullopt },
        { "a rejected element in the chosen group", group(R"(["*"])", element("ok") + R"(,{"options":{}})"),
            std::nullopt },
        { "a locale list without underscore", group(R"(["en-US"])", element("x")), std::nullopt },
        { "a group without locales", R"({"elements":[)" + element("x") + "]}", std::nullopt },
        { "a group that is no object", "7", std::nullopt },
        { "elements of the wrong type", R"({"locales":["*"],"elements":{}})", std::nullopt },
    };
    for (auto& c : cases) {
        // Read anew for each case, because restoring the known list posts a notification too.
        int notificationsBefore = f.notifications;
        bool isAccepted = service->updateServiceWithJSON(json(R"({"dynamicElements":[)" + c.groups + "]}"));
        EXPECT_EQ(c.chosen.has_value(), isAccepted) << c.what;
        EXPECT_EQ(notificationsBefore + (isAccepted ? 1 : 0), f.notifications) << c.what;
        if (c.chosen) {
            EXPECT_EQ(*c.chosen, texts(*service->elements())) << c.what;
            // Put the known list back, so each refusal shows that it kept it.
            service->updateServiceWithJSON(
                json(R"({"dynamicElements":[)" + group(R"(["*"])", element("before")) + "]}"));
            // Restoring creates a new list object, so the old pointer would no longer compare
            // equal in the next refusal.
            before = service->elements();
        } else {
            EXPECT_EQ(before, service->elements()) << c.what;
        }
    }
    // An empty array has no group to choose, and a string is no array; both refuse the document.
    EXPECT_FALSE(service->updateServiceWithJSON(json(R"({"dynamicElements":[]})")));
    EXPECT_FALSE(service->updateServiceWithJSON(json(R"({"dynamicElements":"none"})")));
}

// Runs month lists through the JSON entry point and compares all twelve flags, January first.
// "jun-aug" sets indexes 5 to 7; "dec-feb" runs over the year end and sets 11, 0 and 1.
TEST(KZDynamicElement, ReadsActiveMonthsAndRanges)
{
    TestEnvironment env;
    using Months = std::array<uint8_t, 12>;
    const Months all { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    struct Case {
        const char* months;
        std::optional<Months> active;
        const char* logLine;
    };
    // Empty items are skipped, so "jan,,feb" is accepted, and a blank list leaves every month on.
    // A bad item rejects the whole element, even after a good one: "jan,fe" gives nothing, and the
    // log names the whole list when an item has the wrong length.
    const Case cases[] = {
        { " Jun, JUL,aug ", Months { 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0 }, nullptr },
        { "jun-aug", Months { 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0 }, nullptr },
        { "dec-feb", Months { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, nullptr },
        { "mar - mar, nov", Months { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 }, nullptr },
        { "jan,,feb", Months { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, nullptr },
        { "", all, nullptr },
        { "   ", all, nullptr },
        { "june", std::nullopt, "Cannot decode value: june" },
        { "xyz", std::nullopt, "Cannot recognize month for: xyz" },
        { "jan,fe", std::nullopt, "Cannot decode value: jan,fe" },
        { "jan-xyz", std::nullopt, "Cannot recognize month for: xyz" },
        // Three or more parts name each month: no range between them.
        { "jan-apr-dec", Months { 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1 }, nullptr },
        { "jun - jul-aug, oct", Months { 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0 }, nullptr },
        { "jan-feb-xyz", std::nullopt, "Cannot recognize month for: xyz" },
    };
    for (auto& c : cases) {
        env.log().clear();
        auto element = KZDynamicElement::dynamicElementFromJSON(
            json(std::string(R"({"class":"Label","activeMonths":")") + c.months + "\"}"));
        // An assertion, not an expectation: it ends the test on a mismatch, so the flags below are
        // compared only when the case expects an element and there is one.
        ASSERT_EQ(c.active.has_value(), element != nullptr) << c.months;
        if (element) {
            EXPECT_EQ(*c.active, element->activeMonths()) << c.months;
        }
        if (c.logLine) {
            EXPECT_TRUE(env.log().contains(c.logLine)) << c.months;
        }
    }
    auto withoutMonths = KZDynamicElement::dynamicElementFromJSON(json(R"({"class":"Label"})"));
    EXPECT_EQ(all, withoutMonths->activeMonths());
    // A missing month name is a caller's error and asserts, whereas an unknown name in a document
    // is just refused.
    EXPECT_THROW(withoutMonths->updateActiveMonthsWithMonth(std::nullopt), platform::AssertionFailure);
}

// Each pass makes an environment whose clock stands at the given time, so the same "nov,dec"
// element is asked once in December and once in January.
TEST(KZDynamicElement, IsActiveInItsMonthsOnly)
{
    // Mid-December and mid-January, away from any time zone's change of month.
    for (auto [date, isActive] : { std::pair { 1765800000.0, true }, std::pair { 1768478400.0, false } }) {
        TestEnvironment env(date);
        auto element = KZDynamicElement::dynamicElementFromJSON(json(R"({"class":"Label","activeMonths":"nov,dec"})"));
        EXPECT_EQ(isActive, element->isActiveNow()) << date;
    }
}

// Creates a label through the document and reads its properties back, then checks that anything
// outside the table of classes and options is refused.
TEST(KZDynamicElement, CreatesOnlyAllowedClassesWithTheirDeclaredOptions)
{
    TestEnvironment env;
    // The spaces around the class name are trimmed, as the check of `className` shows. `alpha` is
    // written as the whole number 1, which is accepted for a real option.
    auto element = KZDynamicElement::dynamicElementFromJSON(json(
        R"({"class":" Label ","options":{"text":"Pollen counts are up","numberOfLines":2,"alpha":1,"hidden":true}})"));
    ASSERT_TRUE(element);
    EXPECT_EQ("Label", element->className());
    auto label = std::dynamic_pointer_cast<platform::Label>(element->instanceOfElement());
    ASSERT_TRUE(label);
    EXPECT_EQ("Pollen counts are up", label->text());
    EXPECT_EQ(2, label->numberOfLines());
    EXPECT_TRUE(label->isHidden());
    EXPECT_NE(label, element->instanceOfElement()) << "a new object each time";

    struct Case {
        const char* what;
        const char* element;
    };
    // The service's own class is refused just like an unknown one, so it is the list that decides
    // and not whether a class exists in the program. "numberOfLines" given as the string "2" is
    // refused rather than converted.
    const Case refused[] = {
        { "a class off the list", R"({"class":"FileManager"})" },
        { "a registered class off the list", R"({"class":"KZDynamicElementService"})" },
        { "an option the class does not declare", R"({"class":"Label","options":{"frame":"0,0,10,10"}})" },
        { "an option of the wrong type", R"({"class":"Label","options":{"numberOfLines":"2"}})" },
        { "no class", R"({"options":{"text":"x"}})" },
        { "a blank class", R"({"class":"  "})" },
        { "not an object", R"(["Label"])" },
    };
    for (auto& c : refused)
        EXPECT_EQ(nullptr, KZDynamicElement::dynamicElementFromJSON(json(c.element))) << c.what;
    // A default element has no class name, so there is nothing to create and the call asserts.
    EXPECT_THROW(KZDynamicElement().instanceOfElement(), platform::AssertionFailure);
}

// Follows the service from its shipped document through a download, a quiet rest of the day and a
// refused answer on the next day.
TEST(KZDynamicElementService, LoadsTheFirstCopyAndDownloadsOnceADay)
{
    Fixture f(true);
    auto service = Service::sharedInstance();
    // Nothing has been started yet: getting the shared instance is enough to have the shipped list
    // loaded and announced.
    ASSERT_TRUE(service->elements());
    EXPECT_EQ(2u, service->elements()->size()) << "the shipped document's group for en_US";
    EXPECT_EQ(1, f.notifications);

    KZServiceManager::sharedInstance()->startServices();
    f.env.runUntilIdle();
    ASSERT_EQ(1u, f.env.transport()->requestCount());
    EXPECT_EQ("http://127.0.0.1:9/elements.js", f.env.transport()->lastRequest()->url());
    // The answer carries version "1.0", the same as the service's `fileVersion`. Its "*" group
    // scores just 1, yet it replaces the shipped list, since scores are compared within one
    // document and not with the list in use.
    f.env.transport()->respond(f.env.transport()->lastRequest()->identifier, 200,
        R"({"version":"1.0","dynamicElements":[)" + group(R"(["*"])", element("downloaded")) + "]}");
    f.env.runUntilIdle();
    EXPECT_EQ(std::vector<std::string> { "downloaded" }, texts(*service->elements()));
    EXPECT_EQ(2, f.notifications);

    // The heartbeats of the same day find the day's refresh done.
    f.env.fastForwardBy(6 * 3600);
    EXPECT_EQ(1u, f.env.transport()->requestCount());
    // The next day fetches again (every heartbeat until an answer is accepted); a refused document
    // keeps the list.
    f.env.fastForwardBy(12 * 3600);
    // Six and twelve hours make eighteen: a new request goes out before a full day has passed,
    // because the rule goes by the calendar day.
    ASSERT_LT(1u, f.env.transport()->requestCount());
    // The download queue lets a few at a time through to the transport.
    while (!f.env.transport()->pendingRequests().empty()) {
        // Answers with a group that has no "locales", which refuses the document. Running until
        // idle afterwards lets queued downloads reach the transport, so the outer loop repeats
        // until none is pending.
        for (auto& request : f.env.transport()->pendingRequests()) {
            f.env.transport()->respond(
                request.identifier, 200, R"({"version":"1.0","dynamicElements":[{"elements":[]}]})");
        }
        f.env.runUntilIdle();
    }
    EXPECT_TRUE(f.env.log().contains("Locales array cannot be nil"));
    EXPECT_EQ(std::vector<std::string> { "downloaded" }, texts(*service->elements()));
    // Still two, one for the shipped list and one for the download: refused documents announce
    // nothing.
    EXPECT_EQ(2, f.notifications);
}

} // namespace
