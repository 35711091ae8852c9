#include "kzcore/services/KZServiceDefaults.h"

#include "platform/base/SingletonRegistry.h"

#include <mutex>

namespace {

struct Store {
    std::mutex lock;
    platform::Value::Dictionary values;
};

Store& store()
{
    static Store* shared = [] {
        auto* shared = new Store;
        platform::SingletonRegistry::shared().addResetHook([shared] {
            std::lock_guard lock(shared->lock);
            shared->values = {};
        });
        return shared;
    }();
    return *shared;
}

} // namespace

namespace KZServiceDefaults {

std::optional<platform::Value> objectForKey(const std::string& key)
{
    auto& shared = store();
    std::lock_guard lock(shared.lock);
    if (auto* value = shared.values.find(std::string_view(key)))
        return *value;
    return std::nullopt;
}

std::optional<std::string> stringForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value ? value->stringValue() : std::nullopt;
}

int64_t integerForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value ? value->int64Value().value_or(0) : 0;
}

void setObjectForKey(const platform::Value& value, const std::string& key)
{
    auto& shared = store();
    std::lock_guard lock(shared.lock);
    shared.values.set(key, value);
}

void removeObjectForKey(const std::string& key)
{
    auto& shared = store();
    std::lock_guard lock(shared.lock);
    shared.values.remove(platform::Value(key));
}

std::vector<std::string> allKeys()
{
    auto& shared = store();
    std::lock_guard lock(shared.lock);
    std::vector<std::string> keys;
    for (auto& [key, value] : shared.values) {
        if (auto* text = key.string())
            keys.push_back(*text);
    }
    return keys;
}

void synchronize() { }

} // namespace KZServiceDefaults
