#pragma once

#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <optional>
#include <string>

// A photo category: its name is also the feed's category key.
class LumoCategory : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(LumoCategory, platform::Object)
public:
    enum Type : int32_t { Nearby = 0, Featured = 1, Generic = 2 };
    static constexpr const char* kNameKey = "categoryName";
    static constexpr const char* kDescriptionKey = "categoryDescription";
    static constexpr const char* kTypeKey = "categoryType";

    // A generic category with no name or description.
    LumoCategory() = default;
    explicit LumoCategory(std::optional<std::string> name); // initWithName:

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    // The category's free text (`description`). A plain field: the object's own description for
    // formatted texts stays the platform's.
    const std::optional<std::string>& categoryDescription() const { return m_description; }
    void setCategoryDescription(std::optional<std::string> text) { m_description = std::move(text); }
    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_name;
    std::optional<std::string> m_description;
    int32_t m_type { Generic };
};
