/*
 * Checks how places are compared and named, how data objects answer lookups by key, and how errors
 * are kept per category. Most place tests build small identities through one helper and compare
 * them directly, without stored state. The error tests share a fixture that records every fired or
 * cleared notification in order of arrival, so a test can check both what the error store holds
 * and what it announced. Error state is reached through static calls, while the recorded list
 * belongs to the fixture object of one test.
 */
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVError.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Leaving out the country keeps the country code unset, and passing std::nullopt as the key builds
// an identity without one, which the equality tests rely on.
std::shared_ptr<NRVLocationIdentity> makeIdentity(
    std::optional<std::string> key, int32_t type, std::optional<std::string> country = {})
{
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setKey(std::move(key));
    identity->setType(type);
    identity->setCountryCode(std::move(country));
    return identity;
}

// Country and nickname differ between the first two identities and they still match. Changing the
// type from 1 to 4, or the key by its last digit, breaks the match, and a null argument answers
// false instead of failing.
TEST(NRVLocationIdentity, IsTheSamePlaceByKeyAndTypeOnly)
{
    auto atlanta = makeIdentity("USGA0028", 1, "US");
    auto nicknamed = makeIdentity("USGA0028", 1, "GB");
    nicknamed->setNickname("Home");
    EXPECT_TRUE(atlanta->isEqualToLocation(nicknamed));
    EXPECT_FALSE(atlanta->isEqualToLocation(makeIdentity("USGA0028", 4)));
    EXPECT_FALSE(atlanta->isEqualToLocation(makeIdentity("USGA0029", 1)));
    EXPECT_FALSE(atlanta->isEqualToLocation(nullptr));

    // A place record is compared as its identity.
    auto record = std::make_shared<NRVLocation>();
    record->setKey("USGA0028");
    record->setType(1);
    EXPECT_TRUE(record->isEqualToLocation(atlanta));
}

// Two missing keys do not count as equal: both identities here have no key and type 0, yet the
// comparison is false. It is also false when just the argument lacks a key. Callers can therefore
// compare against an empty identity without checking for one first.
TEST(NRVLocationIdentity, WithoutAKeyEqualsNothingNotEvenItself)
{
    auto empty = std::make_shared<NRVLocationIdentity>();
    EXPECT_EQ(empty->type(), 0);
    EXPECT_FALSE(empty->isEqualToLocation(empty));
    EXPECT_FALSE(empty->isEqualToLocation(makeIdentity(std::nullopt, 0)));
    EXPECT_FALSE(makeIdentity("USGA0028", 1)->isEqualToLocation(empty));
}

// The nickname stays out of the identifier, so renaming a place does not change the string under
// which the location manager counts its uses.
TEST(NRVLocationIdentity, NamesItselfByKeyAndType)
{
    auto identity = makeIdentity("USGA0028", 1);
    identity->setNickname("Home");
    EXPECT_EQ(identity->identifierAsString(), "USGA0028:1");
    EXPECT_EQ(makeIdentity("30303", 4)->identifierAsString(), "30303:4");
    // The search starts at the closing bracket, which leaves the text before it in the description
    // unchecked.
    EXPECT_NE(identity->description().find("> key:USGA0028 nick:Home"), std::string::npos);
    EXPECT_EQ(identity->identity(), identity);
}

TEST(NRVLocationIdentity, CountryTests)
{
    // The table below fills these fields by position, so a new country flag needs a new column in
    // every row at the same place.
    struct Case {
        std::optional<std::string> code;
        bool canada, china, france, india, unitedKingdom, unitedStates;
    };
    // "GB" and "UK" both answer as the United Kingdom. Lowercase "us" and a missing code match no
    // country, which pins the comparison as case-sensitive.
    const Case cases[] = {
        { "CA", true, false, false, false, false, false },
        { "CN", false, true, false, false, false, false },
        { "FR", false, false, true, false, false, false },
        { "IN", false, false, false, true, false, false },
        { "GB", false, false, false, false, true, false },
        { "UK", false, false, false, false, true, false },
        { "US", false, false, false, false, false, true },
        { "us", false, false, false, false, false, false },
        { std::nullopt, false, false, false, false, false, false },
    };
    for (auto& c : cases) {
        auto identity = makeIdentity("K", 1, c.code);
        // All rows run through the same expectations, so the trace is what tells a failing row
        // apart.
        SCOPED_TRACE(c.code.value_or("(null)"));
        EXPECT_EQ(identity->isCanada(), c.canada);
        EXPECT_EQ(identity->isChina(), c.china);
        EXPECT_EQ(identity->isFrance(), c.france);
        EXPECT_EQ(identity->isIndia(), c.india);
        EXPECT_EQ(identity->isUnitedKingdom(), c.unitedKingdom);
        EXPECT_EQ(identity->isUnitedStates(), c.unitedStates);
    }
}

TEST(NRVDataObject, AnswersTheMissingMarkerForUnknownKeys)
{
    auto identity = makeIdentity("USGA0028", 1, "US");
    EXPECT_EQ(identity->valueForKey("key"), platform::Value("USGA0028"));
    EXPECT_EQ(identity->valueForKey("type"), platform::Value(1));
    EXPECT_EQ(identity->valueForKey("noSuchKey"), platform::Value("nl"));
    // A known property without a value is nothing, not the marker.
    EXPECT_TRUE(identity->valueForKey("nickname").isNull());

    auto conditions = std::make_shared<NRVCurrentConditions>();
    conditions->setTemperature(71);
    EXPECT_EQ(conditions->valueForKey("temperature"), platform::Value(71));
    // A shortened name is as unknown as a wrong one: "temperature" answers 71, "temp" the marker.
    EXPECT_EQ(conditions->valueForKey("temp"), platform::Value("nl"));

    // The argument counts in seconds: 86400 is one day after the epoch and comes back unchanged.
    EXPECT_EQ(NRVDataObject::timeSinceEpoch(86400).timeIntervalSince1970(), 86400);
}

// Keeps what a test needs after delivery, since the callback receives the notification by
// reference. The error is extracted at that moment, too.
struct RecordedNotification {
    std::string name;
    std::shared_ptr<platform::Object> sender;
    std::shared_ptr<NRVError> error;
};

class NRVErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both registrations use the fixture's address as observer, so the single removal in
        // TearDown ends both.
        for (auto* name : { kNRVErrorNotificationFired, kNRVErrorNotificationCleared }) {
            platform::NotificationCenter::defaultCenter()->addObserver(this, name, [this](auto& notification) {
                m_notifications.push_back(
                    { notification.name, notification.object, NRVError::errorFromNotification(notification) });
            });
        }
    }
    // The callback writes to this fixture, which is destroyed after its test. Left registered, it
    // would be called on a dead object by the next error posted.
    void TearDown() override { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

    // Declared first, so it is built before the recorded list and the sender and outlives them.
    // Its log is where the tests look for messages.
    platform::TestEnvironment m_env;
    std::vector<RecordedNotification> m_notifications;
    std::shared_ptr<platform::Object> m_sender = std::make_shared<platform::Object>();
};

// The second call for category 0 carries another text and is discarded with a log line, so the
// first error stays live. Category 1 then fires normally and brings the count to two.
TEST_F(NRVErrorTest, OneLiveErrorPerCategoryAnnouncedOnce)
{
    NRVError::fireErrorWithCategoryTypeTextKeySender(0, 1, "error.network.connectionfailed", m_sender);
    NRVError::fireErrorWithCategoryTypeTextKeySender(0, 1, "another text", m_sender);
    // An assertion that stops the test, because the lines below index the first element.
    ASSERT_EQ(m_notifications.size(), 1u);
    EXPECT_EQ(m_notifications[0].name, kNRVErrorNotificationFired);
    EXPECT_EQ(m_notifications[0].sender, m_sender);
    ASSERT_TRUE(m_notifications[0].error);
    EXPECT_EQ(m_notifications[0].error->category(), 0);
    EXPECT_EQ(m_notifications[0].error->type(), 1);
    EXPECT_EQ(m_notifications[0].error->textKey(), "error.network.connectionfailed");
    EXPECT_TRUE(m_env.log().contains("Error received for category 0; already fired (discarding)"));
    EXPECT_EQ(NRVError::errorForCategory(0)->textKey(), "error.network.connectionfailed");

    // Another category is independent.
    NRVError::fireErrorWithCategoryTypeTextKeySender(1, 1, "error.no.data.returned", m_sender);
    EXPECT_EQ(m_notifications.size(), 2u);
}

// Clearing a category without a live error still posts, with an error that carries the category,
// type 0 and no text key.
TEST_F(NRVErrorTest, ClearingAlwaysAnnouncesAndReopensTheCategory)
{
    NRVError::clearErrorWithCategorySender(0, m_sender);
    ASSERT_EQ(m_notifications.size(), 1u);
    EXPECT_EQ(m_notifications[0].name, kNRVErrorNotificationCleared);
    EXPECT_EQ(m_notifications[0].error->category(), 0);
    EXPECT_EQ(m_notifications[0].error->type(), 0);
    EXPECT_FALSE(m_notifications[0].error->textKey());

    NRVError::fireErrorWithCategoryTypeTextKeySender(0, 1, "first", m_sender);
    NRVError::clearErrorWithCategorySender(0, m_sender);
    EXPECT_TRUE(m_env.log().contains("error cleared for category 0 by "));
    EXPECT_FALSE(NRVError::errorForCategory(0));
    NRVError::fireErrorWithCategoryTypeTextKeySender(0, 1, "second", m_sender);
    // The four are the clear on an empty category, "first" fired, its clear, and "second" fired,
    // so index 3 is the last one.
    ASSERT_EQ(m_notifications.size(), 4u);
    EXPECT_EQ(m_notifications[3].name, kNRVErrorNotificationFired);
    EXPECT_EQ(m_notifications[3].error->textKey(), "second");
}

TEST_F(NRVErrorTest, ClearingAllIsSilent)
{
    NRVError::fireErrorWithCategoryTypeTextKeySender(0, 1, "a", m_sender);
    NRVError::fireErrorWithCategoryTypeTextKeySender(1, 1, "b", m_sender);
    // Drops the two fired notifications, so that an empty list afterwards shows that clearing all
    // posted nothing.
    m_notifications.clear();
    NRVError::clearAllErrors();
    EXPECT_TRUE(m_notifications.empty());
    EXPECT_FALSE(NRVError::errorForCategory(0));
    EXPECT_FALSE(NRVError::errorForCategory(1));
}

} // namespace
