#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
struct Notification;
}

inline constexpr const char* kNRVErrorNotificationFired = "kNRVErrorNotificationFired";
inline constexpr const char* kNRVErrorNotificationCleared = "kNRVErrorNotificationCleared";

// The process-wide registry of live errors: at most one per category, announced when it is fired
// and when its category is cleared. A run of failures therefore tells the screens once.
class NRVError : public platform::Object {
    PLATFORM_OBJECT(NRVError, platform::Object)
public:
    static constexpr int32_t kCategoryNetwork = 0;
    static constexpr int32_t kCategoryData = 1;
    // Every error the system fires has this type.
    static constexpr int32_t kTypeGeneral = 1;
    // The string table and key of the network error's text.
    static constexpr const char* kTextTable = "text";
    static constexpr const char* kNetworkConnectionFailedKey = "error.network.connectionfailed";

    NRVError() = default;

    static void fireErrorWithCategoryTypeTextKeySender(int32_t category, int32_t type,
        std::optional<std::string> textKey,
        std::shared_ptr<platform::Object> sender); // fireErrorWithCategory:type:textKey:sender:
    static void clearErrorWithCategorySender(
        int32_t category, std::shared_ptr<platform::Object> sender); // clearErrorWithCategory:sender:
    static void clearAllErrors();

    // The weather-data client's error for a request that failed at the network level: category 0,
    // type 1, with the localised text (not the key) as its text.
    static void fireNetworkErrorWithSender(std::shared_ptr<platform::Object> sender);
    static std::string networkErrorText();

    // The live error of a category, or nothing when the category is clear.
    static std::shared_ptr<NRVError> errorForCategory(int32_t category);

    // Notification user info holds values, so the error travels under "error" as a dictionary of
    // its three fields; this reads it back.
    static std::shared_ptr<NRVError> errorFromNotification(const platform::Notification&);
    platform::Value userInfoValue() const;

    std::string description() const override;

    int32_t category() const { return m_category; }
    void setCategory(int32_t category) { m_category = category; }
    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    const std::optional<std::string>& textKey() const { return m_textKey; }
    void setTextKey(std::optional<std::string> textKey) { m_textKey = std::move(textKey); }

private:
    int32_t m_category { 0 };
    int32_t m_type { 0 };
    std::optional<std::string> m_textKey;
};
