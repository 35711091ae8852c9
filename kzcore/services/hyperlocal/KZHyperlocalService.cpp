/*
 * Carries a position from the GPS notification to stored parameters: serviceDidRegister()
 * subscribes, newHyperLocation() requests the data, and processHyperlocalData() flattens the
 * answer with the help of valuesForName() and joinedValues(). Both forms of the result are built
 * in local variables, put in place together under m_dataLock, and written to the defaults later on
 * the main queue. The notification and answer handlers hold the service weakly, so whatever
 * arrives after its end is dropped.
 */
#include "kzcore/services/hyperlocal/KZHyperlocalService.h"

#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/gps/KZGPSService.h"
#include "kzcore/weather/KZWeatherSystemsService.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/location/Location.h"
#include "platform/runloop/DispatchQueue.h"

#include <atomic>
#include <string_view>
#include <vector>

using platform::Value;

namespace {

// The flag lives on the heap and is never deleted, so the reset hook can still write to it during
// shutdown. The hook turns it back to false when the singleton registry is reset, which keeps
// inUse() in step with the instances.
std::atomic<bool>& inUseFlag()
{
    static std::atomic<bool>* flag = [] {
        auto* flag = new std::atomic<bool>(false);
        platform::SingletonRegistry::shared().addResetHook([flag] { flag->store(false); });
        return flag;
    }();
    return *flag;
}

} // namespace

std::shared_ptr<KZHyperlocalService> KZHyperlocalService::sharedInstance()
{
    auto service = registeredSharedInstance<KZHyperlocalService>();
    // Set only after the instance exists, so inUse() is still false while the constructor runs.
    inUseFlag().store(true);
    return service;
}

// Reads the flag alone, so asking does not create the service.
bool KZHyperlocalService::inUse() { return inUseFlag().load(); }

KZHyperlocalService::KZHyperlocalService()
{
    // The returned pointers are not needed; the calls are made so that both services exist, and
    // are registered, ahead of this one.
    KZGPSService::sharedInstance();
    KZWeatherSystemsService::sharedInstance();
    auto dictionary = KZServiceDefaults::objectForKey(kKZHyperlocalServiceParameterDictionaryKey);
    auto string = KZServiceDefaults::stringForKey(kKZHyperlocalServiceParameterStringKey);
    // Both forms come from one answer; one without the other is no result.
    if (dictionary && dictionary->isDictionary() && string) {
        // No lock is needed here, as no other thread can reach the object during construction.
        m_parameterDictionary = *dictionary->dictionary();
        m_parameterString = *string;
    }
}

KZHyperlocalService::~KZHyperlocalService() { platform::NotificationCenter::defaultCenter()->removeObserver(this); }

void KZHyperlocalService::serviceDidRegister()
{
    KZService::serviceDidRegister();
    // A weak pointer can be had only once a shared one owns the object, so the subscription
    // belongs here and not in the constructor.
    std::weak_ptr<KZHyperlocalService> weakSelf = weakAs<KZHyperlocalService>();
    // Handled on the posting thread, which for the GPS service is a global queue.
    platform::NotificationCenter::defaultCenter()->addObserver(
        this, KZGPSService::kKZGPSServiceNewHyperLocationNotification, [weakSelf](const platform::Notification& note) {
            if (auto self = weakSelf.lock())
                self->newHyperLocation(note);
        });
}

void KZHyperlocalService::newHyperLocation(const platform::Notification& notification)
{
    auto* fix = notification.userInfo.find(KZGPSService::kKZGPSServiceLocationKey);
    auto location = fix ? platform::Location::fromValue(*fix) : std::nullopt;
    PLATFORM_ASSERT(location, "Location cannot be nil when responding to notification: %@", notification.name);
    std::weak_ptr<KZHyperlocalService> weakSelf = weakAs<KZHyperlocalService>();
    // The failure handler just logs and leaves the members alone, so the last good result stays in
    // use when a look-up fails.
    KZWeatherSystemsService::sharedInstance()->hyperlocalDataForGeographicLocationSuccessFailure(
        location,
        [weakSelf](const Value& data) {
            if (auto self = weakSelf.lock())
                self->processHyperlocalData(data);
        },
        [](const platform::Error& error) { platform::logFormat("Error getting hyperlocal data: %@", error); });
}

// Takes a name whole or not at all: one bad element discards its good neighbours too. An empty
// list is valid and gives an empty vector, which joinedValues() later turns into kMissingValue.
std::optional<std::vector<std::string>> KZHyperlocalService::valuesForName(
    const std::string& name, const Value& list) const
{
    if (!list.isArray()) {
        platform::logFormat("Expected array for hyperlocal key: %@", name);
        return std::nullopt;
    }
    std::vector<std::string> values;
    for (auto& element : *list.array()) {
        if (!element.isDictionary()) {
            platform::logFormat("Expected key %@ to contain objects", name);
            return std::nullopt;
        }
        // The tests show what counts as text here: " B2 " comes back trimmed, the number 524
        // becomes "524", and a blank value is refused.
        auto value = stringNamedFromDictionary("value", element);
        if (!value) {
            platform::logFormat("Expected string value for hyperlocal key: %@", name);
            return std::nullopt;
        }
        values.push_back(std::move(*value));
    }
    return values;
}

namespace {

std::string joinedValues(const std::vector<std::string>& values, std::string (*transform)(std::string_view))
{
    if (values.empty())
        return KZHyperlocalService::kMissingValue;
    std::string text;
    for (auto& value : values) {
        // An empty text means that no value has been added yet. This works because blank values
        // have been refused before.
        if (!text.empty())
            text += ",";
        text += transform(value);
    }
    return text;
}

// Lets the dictionary form go through the same joining code as the escaped form.
std::string unchanged(std::string_view text) { return std::string(text); }

} // namespace

void KZHyperlocalService::processHyperlocalData(const Value& data)
{
    // Both stay unset unless at least one name is usable, so an answer that is empty or not a
    // dictionary clears the old result below.
    std::optional<Value::Dictionary> dictionary;
    std::optional<std::string> string;
    if (auto* entries = data.dictionary(); entries && !entries->isEmpty()) {
        Value::Dictionary flattened;
        std::string query;
        for (auto& [key, list] : *entries) {
            // A key that is not a string is not rejected; its description serves as the name.
            auto name = key.string() ? *key.string() : platform::formatDescription(key);
            auto values = valuesForName(name, list);
            if (!values)
                continue;
            // Names left out have been skipped by now, so a "&" stands only between pairs really
            // written, as in "zone=A1&dma=524".
            if (!query.empty())
                query += "&";
            // Each value is escaped on its own, so the commas between the values stay as they are
            // while one inside a value cannot be taken for a separator.
            query += platform::format("%@=%@", platform::percentEscapeURIComponent(name),
                joinedValues(*values, platform::percentEscapeURIComponent));
            // The dictionary keeps the plain text: "A&B=C" and "D,E" become "A&B=C,D,E" here but
            // "A%26B%3DC,D%2CE" in the query.
            flattened.set(name, joinedValues(*values, unchanged));
        }
        if (!flattened.isEmpty()) {
            dictionary = std::move(flattened);
            string = std::move(query);
        }
    }
    {
        std::lock_guard lock(m_dataLock);
        // Copied and not moved, because the block queued below needs the same values.
        m_parameterDictionary = dictionary;
        m_parameterString = string;
    }
    // Captures copies and not the service, so the write needs no lock and still happens if the
    // service has gone by then.
    platform::DispatchQueue::main()->async([dictionary, string] {
        if (dictionary && string) {
            KZServiceDefaults::setObjectForKey(Value(*dictionary), kKZHyperlocalServiceParameterDictionaryKey);
            KZServiceDefaults::setObjectForKey(Value(*string), kKZHyperlocalServiceParameterStringKey);
        } else {
            // Without the removal, the next launch would start from a result that no longer holds.
            KZServiceDefaults::removeObjectForKey(kKZHyperlocalServiceParameterDictionaryKey);
            KZServiceDefaults::removeObjectForKey(kKZHyperlocalServiceParameterStringKey);
        }
        KZServiceDefaults::synchronize();
    });
}

platform::Value::Dictionary KZHyperlocalService::parameterDictionary() const
{
    std::lock_guard lock(m_dataLock);
    // The return value is built before the lock is released, so a replacement on another thread
    // cannot disturb the copy.
    return m_parameterDictionary.value_or(Value::Dictionary {});
}

std::string KZHyperlocalService::parameterString() const
{
    std::lock_guard lock(m_dataLock);
    return m_parameterString.value_or(std::string {});
}
