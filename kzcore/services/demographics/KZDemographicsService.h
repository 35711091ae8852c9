#pragma once

#include "kzcore/services/KZService.h"
#include "platform/intl/Calendar.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The user's demographic profile for ad targeting: gender, marital status, birth date, age range,
// home market area and home country. The profile lives in the user defaults, one key a field, and is
// read back when the service registers. The integer codes of gender, marital status and age range
// belong to the caller; the service keeps whatever it is given. 0 (or nothing for the two texts)
// means "not given" and is never stored: its key is removed instead.
class KZDemographicsService : public KZService {
    PLATFORM_OBJECT(KZDemographicsService, KZService)
public:
    static constexpr const char* KZDemographicsServiceGenderKey = "KZDemographicsServiceGenderKey";
    static constexpr const char* KZDemographicsServiceMaritalStatusKey = "KZDemographicsServiceMaritalStatusKey";
    static constexpr const char* KZDemographicsServiceBirthMonthKey = "KZDemographicsServiceBirthMonthKey";
    static constexpr const char* KZDemographicsServiceBirthDayKey = "KZDemographicsServiceBirthDayKey";
    static constexpr const char* KZDemographicsServiceBirthYearKey = "KZDemographicsServiceBirthYearKey";
    static constexpr const char* KZDemographicsServiceAgeRangeKey = "KZDemographicsServiceAgeRangeKey";
    static constexpr const char* KZDemographicsServiceHomeDMAKey = "KZDemographicsServiceHomeDMAKey";
    static constexpr const char* KZDemographicsServiceHomeCountryKey = "KZDemographicsServiceHomeCountryKey";
    // What a caller passes for the market area or the country when the user declines to give one.
    static constexpr const char* KZDemographicsServicePreferNotToSay = "KZDemographicsServicePreferNotToSay";

    // Birth-date fields also let -1 through beside 0; both skip the range checks.
    static constexpr int32_t kUnknownBirthValue = -1;
    static constexpr int32_t kMinimumAge = 12;
    static constexpr int32_t kMaximumAge = 125;
    static constexpr int32_t kHighestBirthDay = 31;

    static std::shared_ptr<KZDemographicsService> sharedInstance();

    KZDemographicsService();

    std::string name() const override { return "KZ Demographics Service"; }
    void serviceDidRegister() override;

    int32_t gender() const;
    void setGender(int32_t); // setGender:
    int32_t maritalStatus() const;
    void setMaritalStatus(int32_t); // setMaritalStatus:
    int32_t birthMonth() const;
    // Outside 1-12 (0 and -1 aside) fails "BirthMonth must be a valid month".
    void setBirthMonth(int32_t); // setBirthMonth:
    int32_t birthDay() const;
    // Outside 1-31 (0 and -1 aside) fails the argument check.
    void setBirthDay(int32_t); // setBirthDay:
    int32_t birthYear() const;
    // The age in whole calendar years (this year minus the birth year) must lie in 12-125.
    void setBirthYear(int32_t); // setBirthYear:
    int32_t ageRange() const;
    void setAgeRange(int32_t); // setAgeRange:
    std::optional<std::string> homeDMA() const;
    // Nothing and the prefer-not-to-say marker leave the stored value as it is.
    void setHomeDMA(const std::optional<std::string>&); // setHomeDMA:
    std::optional<std::string> homeCountry() const;
    void setHomeCountry(const std::optional<std::string>&); // setHomeCountry:

    // Reads every field from the user defaults (a missing key reads as not given).
    void loadFromStore();
    // Writes every field to the user defaults.
    void updateStore();

    // A missing key is 0.
    int64_t retrieveIntegerValueForKey(const std::optional<std::string>& key) const; // retrieveIntegerValueForKey:
    // 0 removes the key.
    void writeIntegerValueForKey(int64_t, const std::optional<std::string>& key); // writeIntegerValue:forKey:
    std::optional<std::string> retrieveStringValueForKey(
        const std::optional<std::string>& key) const; // retrieveStringValueForKey:
    // Nothing removes the key.
    void writeStringValueForKey(
        const std::optional<std::string>&, const std::optional<std::string>& key); // writeStringValue:forKey:

private:
    void setIntegerField(int32_t KZDemographicsService::*field, int32_t value);
    void setStringField(std::optional<std::string> KZDemographicsService::*field, const std::optional<std::string>&);
    void updateStoreLocked();

    mutable std::mutex m_lock;
    platform::Calendar m_calendar;
    int32_t m_gender { 0 };
    int32_t m_maritalStatus { 0 };
    int32_t m_birthMonth { 0 };
    int32_t m_birthDay { 0 };
    int32_t m_birthYear { 0 };
    int32_t m_ageRange { 0 };
    std::optional<std::string> m_homeDMA;
    std::optional<std::string> m_homeCountry;
};
