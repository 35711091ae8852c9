#pragma once

#include "kzcore/services/KZService.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Turns the device's position into the named location parameters of its place (hyperlocal data)
// and keeps them ready in two forms: a dictionary of name -> value text, and one query-style text
// of name=value pairs joined by "&", whose names and values are escaped for an address. Every new
// hyper location of the GPS service is looked up through the weather-systems service; the last
// result survives restarts in the user defaults.
class KZHyperlocalService : public KZService {
    PLATFORM_OBJECT(KZHyperlocalService, KZService)
public:
    static constexpr const char* kKZHyperlocalServiceParameterDictionaryKey
        = "kKZHyperlocalServiceParameterDictionaryKey";
    static constexpr const char* kKZHyperlocalServiceParameterStringKey = "kKZHyperlocalServiceParameterStringKey";
    // What an empty list of values stands for.
    static constexpr const char* kMissingValue = "nl";

    // Also makes (and so registers) the GPS and weather-systems services it stands on.
    static std::shared_ptr<KZHyperlocalService> sharedInstance();
    // Whether the shared instance has been made.
    static bool inUse();

    // Starts from the persisted result when both of its forms were kept.
    KZHyperlocalService();
    ~KZHyperlocalService() override;

    std::string name() const override { return "KZ Hyperlocal Service"; }
    // Begins to follow the GPS service's hyper locations.
    void serviceDidRegister() override;

    // Copies; empty when there is no result.
    platform::Value::Dictionary parameterDictionary() const;
    std::string parameterString() const;

    // Flattens one answer (names, each with a list of objects carrying "value"), replaces the
    // result with it and persists it on the main queue. Malformed names are logged and left out; an
    // answer without a usable name clears the result.
    void processHyperlocalData(const platform::Value& data); // processHyperlocalData:

private:
    void newHyperLocation(const platform::Notification&);
    // The value texts of one name, or nothing (logged) when the name is to be left out.
    std::optional<std::vector<std::string>> valuesForName(const std::string& name, const platform::Value& list) const;

    // Guards the two forms, which are always replaced together.
    mutable std::mutex m_dataLock;
    std::optional<platform::Value::Dictionary> m_parameterDictionary;
    std::optional<std::string> m_parameterString;
};
