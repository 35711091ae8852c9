/*
 * Keeps a demographic profile in memory and mirrors it to the user defaults. The setters check
 * their argument, then pass through one of two shared helpers that take the lock, skip unchanged
 * values and write the whole profile out. Registration loads the stored profile, and this has to
 * come before the first setter call: a write covers all the fields, so fields not yet loaded would
 * remove their stored keys. The lock guards the profile fields, and the getters return copies
 * taken under it.
 */
#include "kzcore/services/demographics/KZDemographicsService.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "platform/base/Exception.h"

std::shared_ptr<KZDemographicsService> KZDemographicsService::sharedInstance()
{
    return registeredSharedInstance<KZDemographicsService>();
}

KZDemographicsService::KZDemographicsService()
    : m_calendar(platform::Calendar::gregorian())
{
}

// The base class finishes its own registration first, then the stored profile replaces the initial
// zeros and empty texts.
void KZDemographicsService::serviceDidRegister()
{
    KZService::serviceDidRegister();
    loadFromStore();
}

int32_t KZDemographicsService::gender() const
{
    std::lock_guard lock(m_lock);
    return m_gender;
}

void KZDemographicsService::setGender(int32_t gender) { setIntegerField(&KZDemographicsService::m_gender, gender); }

int32_t KZDemographicsService::maritalStatus() const
{
    std::lock_guard lock(m_lock);
    return m_maritalStatus;
}

void KZDemographicsService::setMaritalStatus(int32_t status)
{
    setIntegerField(&KZDemographicsService::m_maritalStatus, status);
}

int32_t KZDemographicsService::birthMonth() const
{
    std::lock_guard lock(m_lock);
    return m_birthMonth;
}

// The check comes before the lock and the assignment, so a refused month leaves both the field and
// the store as they were.
void KZDemographicsService::setBirthMonth(int32_t month)
{
    if (month != 0 && month != kUnknownBirthValue)
        PLATFORM_ASSERT(month >= 1 && month <= 12, "BirthMonth must be a valid month");
    setIntegerField(&KZDemographicsService::m_birthMonth, month);
}

int32_t KZDemographicsService::birthDay() const
{
    std::lock_guard lock(m_lock);
    return m_birthDay;
}

// The range does not depend on the month already set, so day and month can be set in either order.
void KZDemographicsService::setBirthDay(int32_t day)
{
    if (day != 0 && day != kUnknownBirthValue)
        PLATFORM_ASSERT(day >= 1 && day <= kHighestBirthDay, "BirthDay must be a valid month");
    setIntegerField(&KZDemographicsService::m_birthDay, day);
}

int32_t KZDemographicsService::birthYear() const
{
    std::lock_guard lock(m_lock);
    return m_birthYear;
}

void KZDemographicsService::setBirthYear(int32_t year)
{
    if (year != 0 && year != kUnknownBirthValue) {
        // Whole calendar years: someone born in December counts a year older all through January.
        int64_t thisYear = m_calendar.components(platform::Date::now()).year.value_or(0);
        // With 2025 as the current year, 1900 gives 125 and 2013 gives 12, and both pass; 1899 and
        // 2014 fail. If the calendar yields no year, the 0 used instead makes the age of any
        // positive birth year negative, and the minimum check refuses it. The 64-bit type keeps
        // the subtraction from overflowing for extreme arguments.
        int64_t age = thisYear - year;
        PLATFORM_ASSERT(age >= kMinimumAge, "Minimum allowed age is %i", kMinimumAge);
        PLATFORM_ASSERT(age <= kMaximumAge, "Maximum allowed age is %i", kMaximumAge);
    }
    setIntegerField(&KZDemographicsService::m_birthYear, year);
}

int32_t KZDemographicsService::ageRange() const
{
    std::lock_guard lock(m_lock);
    return m_ageRange;
}

void KZDemographicsService::setAgeRange(int32_t range) { setIntegerField(&KZDemographicsService::m_ageRange, range); }

std::optional<std::string> KZDemographicsService::homeDMA() const
{
    std::lock_guard lock(m_lock);
    return m_homeDMA;
}

void KZDemographicsService::setHomeDMA(const std::optional<std::string>& dma)
{
    setStringField(&KZDemographicsService::m_homeDMA, dma);
}

std::optional<std::string> KZDemographicsService::homeCountry() const
{
    std::lock_guard lock(m_lock);
    return m_homeCountry;
}

void KZDemographicsService::setHomeCountry(const std::optional<std::string>& country)
{
    setStringField(&KZDemographicsService::m_homeCountry, country);
}

// The member pointer lets all the integer setters share one compare, assign and store sequence
// under a single lock. An equal value returns early, which avoids rewriting the profile and
// synchronizing the defaults for nothing.
void KZDemographicsService::setIntegerField(int32_t KZDemographicsService::*field, int32_t value)
{
    std::lock_guard lock(m_lock);
    if (this->*field == value)
        return;
    this->*field = value;
    updateStoreLocked();
}

void KZDemographicsService::setStringField(
    std::optional<std::string> KZDemographicsService::*field, const std::optional<std::string>& value)
{
    // The setters cannot clear a value: a user who declines keeps what was given before.
    if (!value || *value == KZDemographicsServicePreferNotToSay)
        return;
    // Taken only now because the test above reads nothing but the argument.
    std::lock_guard lock(m_lock);
    if (this->*field == value)
        return;
    this->*field = value;
    updateStoreLocked();
}

// Overwrites whatever is in memory. A number without a stored key becomes 0, the same value that
// makes a write remove the key, so loading and storing agree on "not given".
void KZDemographicsService::loadFromStore()
{
    std::lock_guard lock(m_lock);
    auto integer = [this](const char* key) { return static_cast<int32_t>(retrieveIntegerValueForKey(key)); };
    m_gender = integer(KZDemographicsServiceGenderKey);
    m_maritalStatus = integer(KZDemographicsServiceMaritalStatusKey);
    m_birthMonth = integer(KZDemographicsServiceBirthMonthKey);
    m_birthDay = integer(KZDemographicsServiceBirthDayKey);
    m_birthYear = integer(KZDemographicsServiceBirthYearKey);
    m_ageRange = integer(KZDemographicsServiceAgeRangeKey);
    m_homeDMA = retrieveStringValueForKey(KZDemographicsServiceHomeDMAKey);
    m_homeCountry = retrieveStringValueForKey(KZDemographicsServiceHomeCountryKey);
}

// For callers that do not hold the lock. The mutex is not recursive, so code already holding it
// must call updateStoreLocked() instead.
void KZDemographicsService::updateStore()
{
    std::lock_guard lock(m_lock);
    updateStoreLocked();
}

// The caller must hold m_lock, so that the values written form one consistent profile. Every field
// is written, not just the changed one, so a value altered directly in the defaults is replaced by
// the one in memory.
void KZDemographicsService::updateStoreLocked()
{
    writeIntegerValueForKey(m_gender, KZDemographicsServiceGenderKey);
    writeIntegerValueForKey(m_maritalStatus, KZDemographicsServiceMaritalStatusKey);
    writeIntegerValueForKey(m_birthMonth, KZDemographicsServiceBirthMonthKey);
    writeIntegerValueForKey(m_birthDay, KZDemographicsServiceBirthDayKey);
    writeIntegerValueForKey(m_birthYear, KZDemographicsServiceBirthYearKey);
    writeIntegerValueForKey(m_ageRange, KZDemographicsServiceAgeRangeKey);
    writeStringValueForKey(m_homeDMA, KZDemographicsServiceHomeDMAKey);
    writeStringValueForKey(m_homeCountry, KZDemographicsServiceHomeCountryKey);
    // Nothing else writes the user defaults to disk before the process ends, so the profile would
    // otherwise be lost with it.
    KZServiceDefaults::synchronize();
}

int64_t KZDemographicsService::retrieveIntegerValueForKey(const std::optional<std::string>& key) const
{
    PLATFORM_ASSERT(key, "key cannot be nil");
    return KZServiceDefaults::integerForKey(*key);
}

void KZDemographicsService::writeIntegerValueForKey(int64_t value, const std::optional<std::string>& key)
{
    PLATFORM_ASSERT(key, "key cannot be nil");
    // Only 0 removes the key; the unknown birth value -1 is stored like any other number.
    if (!value)
        KZServiceDefaults::removeObjectForKey(*key);
    else
        KZServiceDefaults::setObjectForKey(platform::Value(value), *key);
}

std::optional<std::string> KZDemographicsService::retrieveStringValueForKey(const std::optional<std::string>& key) const
{
    PLATFORM_ASSERT(key, "key cannot be nil");
    return KZServiceDefaults::stringForKey(*key);
}

void KZDemographicsService::writeStringValueForKey(
    const std::optional<std::string>& value, const std::optional<std::string>& key)
{
    PLATFORM_ASSERT(key, "key cannot be nil");
    // An empty but present string is stored; only an absent one removes the key.
    if (!value)
        KZServiceDefaults::removeObjectForKey(*key);
    else
        KZServiceDefaults::setObjectForKey(platform::Value(*value), *key);
}
