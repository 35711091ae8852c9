/*
 * Passes the services' reads and writes of settings by key to the platform's standard user
 * defaults, which are fetched anew for each call, so no state is kept here.
 */
#include "kzcore/services/KZServiceDefaults.h"

#include "platform/foundation/UserDefaults.h"

namespace KZServiceDefaults {

namespace {

    std::shared_ptr<platform::UserDefaults> standard() { return platform::UserDefaults::standardUserDefaults(); }

} // namespace

std::optional<platform::Value> objectForKey(const std::string& key)
{
    auto value = standard()->objectForKey(key);
    // A null value becomes an empty optional, which `KZService` reads as mode 0.
    if (value.isNull())
        return std::nullopt;
    return value;
}

std::optional<std::string> stringForKey(const std::string& key) { return standard()->stringForKey(key); }

int64_t integerForKey(const std::string& key) { return standard()->integerForKey(key); }

void setObjectForKey(const platform::Value& value, const std::string& key) { standard()->setObjectForKey(value, key); }

void removeObjectForKey(const std::string& key) { standard()->removeObjectForKey(key); }

std::vector<std::string> allKeys() { return standard()->allKeys(); }

void synchronize() { }

} // namespace KZServiceDefaults
