/*
 * Keeps the live errors in one shared map and announces changes through the notification center.
 * Firing stores an error and posts it once; repeats in the same category are dropped until that
 * category is cleared, which posts a second kind of notification. Errors travel as plain
 * dictionaries, written by userInfoValue and rebuilt by errorFromNotification. Firing and clearing
 * must happen on the main thread.
 */
#include "app/data/NRVError.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

#include <map>

namespace {

// Shared by both posting methods and the reader, which must agree on it.
constexpr const char* kErrorUserInfoKey = "error";

struct NRVErrorRegistry {
    std::map<int32_t, std::shared_ptr<NRVError>> errors;
};

NRVErrorRegistry& registry()
{
    return *platform::singletonMadeOnce<NRVErrorRegistry>([] { return std::make_shared<NRVErrorRegistry>(); });
}

std::string describeRegistry(const NRVErrorRegistry& registry)
{
    platform::Value::Dictionary entries;
    for (auto& [category, error] : registry.errors)
        entries.set(platform::Value(std::to_string(category)), platform::Value(error->description()));
    return platform::formatDescription(platform::Value(std::move(entries)));
}

} // namespace

void NRVError::fireErrorWithCategoryTypeTextKeySender(
    int32_t category, int32_t type, std::optional<std::string> textKey, std::shared_ptr<platform::Object> sender)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto& errors = registry().errors;
    // Only the category counts, so a second error with another type or text is dropped too. After
    // category 0 fires with type 1, firing category 0 with type 2 leaves the first in place.
    if (errors.contains(category)) {
        platform::logFormat("Error received for category %d; already fired (discarding)", category);
        return;
    }
    auto error = std::make_shared<NRVError>();
    error->m_category = category;
    error->m_type = type;
    error->m_textKey = std::move(textKey);
    // Stored before posting, so an observer that calls errorForCategory finds this error.
    errors[category] = error;
    platform::NotificationCenter::defaultCenter()->postNotificationName(kNRVErrorNotificationFired, std::move(sender),
        platform::Value::makeDictionary({ { kErrorUserInfoKey, error->userInfoValue() } }));
}

void NRVError::clearErrorWithCategorySender(int32_t category, std::shared_ptr<platform::Object> sender)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto& errors = registry().errors;
    // Erased before the log line, so the list of remaining errors leaves this one out. Erasing a
    // category that is not live does nothing, yet the notification below is still posted.
    errors.erase(category);
    platform::logFormat(
        "error cleared for category %d by %@; errors remaining=%@", category, sender, describeRegistry(registry()));
    // A temporary that names the category only; its type stays 0 and it has no text. It can live
    // on the stack because only its dictionary is posted.
    NRVError cleared;
    cleared.m_category = category;
    platform::NotificationCenter::defaultCenter()->postNotificationName(kNRVErrorNotificationCleared, std::move(sender),
        platform::Value::makeDictionary({ { kErrorUserInfoKey, cleared.userInfoValue() } }));
}

void NRVError::clearAllErrors()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Unlike clearing one category, this posts no notification, so observers are not told.
    registry().errors.clear();
}

std::string NRVError::networkErrorText()
{
    // Naming the folder first makes sure the main bundle is the application's own.
    NRVMainBundle::folder();
    return platform::Bundle::mainBundle()->localizedStringForKeyValueTable(kNetworkConnectionFailedKey, {}, kTextTable);
}

void NRVError::fireNetworkErrorWithSender(std::shared_ptr<platform::Object> sender)
{
    fireErrorWithCategoryTypeTextKeySender(kCategoryNetwork, kTypeGeneral, networkErrorText(), std::move(sender));
}

std::shared_ptr<NRVError> NRVError::errorForCategory(int32_t category)
{
    auto& errors = registry().errors;
    auto found = errors.find(category);
    return found == errors.end() ? nullptr : found->second;
}

platform::Value NRVError::userInfoValue() const
{
    auto value = platform::Value::makeDictionary({ { "category", m_category }, { "type", m_type } });
    // The key is left out when there is no text, and errorFromNotification then reads it back as
    // absent.
    if (m_textKey)
        value.set("textKey", *m_textKey);
    return value;
}

std::shared_ptr<NRVError> NRVError::errorFromNotification(const platform::Notification& notification)
{
    auto* fields = notification.userInfo.find(kErrorUserInfoKey);
    if (!fields || !fields->isDictionary())
        return nullptr;
    // This is a fresh copy and not the registry's object, so changing it leaves the live error
    // alone. A missing number reads as 0.
    auto error = std::make_shared<NRVError>();
    error->m_category = fields->optionalInt32("category").value_or(0);
    error->m_type = fields->optionalInt32("type").value_or(0);
    error->m_textKey = fields->optionalString("textKey");
    return error;
}

std::string NRVError::description() const
{
    return platform::format("<NRVError: %p> category:%d type:%d text:%@", static_cast<const void*>(this), m_category,
        m_type, m_textKey ? platform::FormatArg(*m_textKey) : platform::FormatArg(nullptr));
}
