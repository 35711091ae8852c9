/*
 * Checks the demographics service together with the user defaults behind it: the limits on birth
 * dates, the survival of the profile across a relaunch, and the rule that a setter without effect
 * writes nothing. Each test makes its TestEnvironment before it asks for the shared service.
 * Expectations look both at the getters and at the stored keys, because memory and store can
 * differ when something else changes the defaults.
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/demographics/KZDemographicsService.h"
#include "kzcore/services/demographics/KZExpectAssertion.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/TestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Service = KZDemographicsService;

TEST(KZDemographicsService, BirthDateLimits)
{
    // The virtual clock starts in 2025.
    TestEnvironment env;
    auto service = Service::sharedInstance();
    struct Case {
        std::function<void(int32_t)> set;
        int32_t value;
        const char* failure;
    };
    auto year = [&](int32_t v) { service->setBirthYear(v); };
    auto month = [&](int32_t v) { service->setBirthMonth(v); };
    auto day = [&](int32_t v) { service->setBirthDay(v); };
    // The limits are tested on both sides: ages 12 and 125 pass while 11 and 126 fail. 0 and -1
    // pass as exempt values, but -2 is an ordinary number out of range.
    const Case cases[] = {
        { year, 2025 - 12, nullptr },
        { year, 2025 - 125, nullptr },
        { year, 2025 - 11, "Minimum allowed age is 12" },
        { year, 2025 - 126, "Maximum allowed age is 125" },
        { year, 2025, "Minimum allowed age is 12" },
        { year, 0, nullptr },
        { year, -1, nullptr },
        { month, 12, nullptr },
        { month, 1, nullptr },
        { month, 0, nullptr },
        { month, -1, nullptr },
        { month, 13, "BirthMonth must be a valid month" },
        { month, -2, "BirthMonth must be a valid month" },
        { day, 31, nullptr },
        { day, -1, nullptr },
        { day, 32, "BirthDay must be a valid month" },
    };
    for (auto& c : cases) {
        // Puts a valid date back before each row, so that a failed row can be checked against
        // known values whatever the previous row stored.
        service->setBirthYear(1990);
        service->setBirthMonth(6);
        service->setBirthDay(15);
        if (c.failure) {
            // A refused value must leave all three fields alone, not just the one being set.
            expectAssertion([&] { c.set(c.value); }, c.failure);
            EXPECT_EQ(1990, service->birthYear());
            EXPECT_EQ(6, service->birthMonth());
            EXPECT_EQ(15, service->birthDay());
        } else {
            EXPECT_NO_THROW(c.set(c.value)) << c.value;
        }
    }

    service->setBirthYear(-1);
    // -1 is a real stored value, while 0 below removes the key altogether.
    EXPECT_EQ(-1, KZServiceDefaults::integerForKey(Service::KZDemographicsServiceBirthYearKey));
    service->setBirthYear(0);
    EXPECT_FALSE(KZServiceDefaults::objectForKey(Service::KZDemographicsServiceBirthYearKey));
}

TEST(KZDemographicsService, StoresTheProfileAndReadsItBackAfterARestart)
{
    TestEnvironment env;
    auto service = Service::sharedInstance();
    // Nothing is stored yet, so the number reads 0 and the text is absent.
    EXPECT_EQ(0, service->gender());
    EXPECT_FALSE(service->homeDMA());

    service->setGender(2);
    service->setMaritalStatus(3);
    service->setBirthYear(1980);
    service->setBirthMonth(2);
    service->setBirthDay(29);
    service->setAgeRange(4);
    service->setHomeDMA("501");
    service->setHomeCountry("US");
    EXPECT_EQ(2, KZServiceDefaults::integerForKey(Service::KZDemographicsServiceGenderKey));
    EXPECT_EQ("501", KZServiceDefaults::stringForKey(Service::KZDemographicsServiceHomeDMAKey));

    // A relaunch: the defaults and the service are read again from disk.
    platform::SingletonRegistry::shared().resetAllForTesting();
    auto relaunched = Service::sharedInstance();
    // The old pointer is still held, so the new service cannot reuse its address. Equal pointers
    // would mean that the values below came from memory and not from the store.
    ASSERT_NE(service, relaunched);
    EXPECT_EQ(2, relaunched->gender());
    EXPECT_EQ(3, relaunched->maritalStatus());
    EXPECT_EQ(1980, relaunched->birthYear());
    EXPECT_EQ(2, relaunched->birthMonth());
    EXPECT_EQ(29, relaunched->birthDay());
    EXPECT_EQ(4, relaunched->ageRange());
    EXPECT_EQ("501", relaunched->homeDMA());
    EXPECT_EQ("US", relaunched->homeCountry());

    relaunched->setGender(0);
    EXPECT_FALSE(KZServiceDefaults::objectForKey(Service::KZDemographicsServiceGenderKey)) << "0 is never stored";
}

TEST(KZDemographicsService, SettersThatChangeNothingWriteNothing)
{
    TestEnvironment env;
    auto service = Service::sharedInstance();
    service->setGender(1);
    service->setHomeDMA("501");
    service->setHomeCountry("US");
    // Changed behind the service's back: a write of the whole profile would put them back.
    KZServiceDefaults::setObjectForKey("changed elsewhere", Service::KZDemographicsServiceHomeCountryKey);

    // None of these four calls may write: the first repeats the current value, and the others pass
    // nothing or the marker for a declined answer.
    service->setGender(1);
    service->setHomeDMA(std::nullopt);
    service->setHomeDMA(Service::KZDemographicsServicePreferNotToSay);
    service->setHomeCountry(Service::KZDemographicsServicePreferNotToSay);
    EXPECT_EQ("501", service->homeDMA());
    EXPECT_EQ("US", service->homeCountry());
    // The foreign value survives only if no write took place, since any write would cover the
    // country as well.
    EXPECT_EQ("changed elsewhere", KZServiceDefaults::stringForKey(Service::KZDemographicsServiceHomeCountryKey));

    // A real change to one field writes the whole profile, so the country in memory, "US",
    // replaces the foreign value.
    service->setHomeDMA("602");
    EXPECT_EQ("US", KZServiceDefaults::stringForKey(Service::KZDemographicsServiceHomeCountryKey));
    EXPECT_EQ("602", KZServiceDefaults::stringForKey(Service::KZDemographicsServiceHomeDMAKey));

    // The key helpers are called directly here, because the service's own calls pass a key
    // constant.
    expectAssertion([&] { service->retrieveIntegerValueForKey(std::nullopt); }, "key cannot be nil");
    expectAssertion([&] { service->writeStringValueForKey("x", std::nullopt); }, "key cannot be nil");
}

} // namespace
