#pragma once

#include "platform/base/Object.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>

// The root of most of the application's data records. Subclasses archive their own fields after
// the base (which archives nothing) and answer key look-ups from a table of their property names.
class NRVDataObject : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVDataObject, platform::Object)
public:
    NRVDataObject() = default;

    // The base archives nothing; each subclass writes and reads its own keys after its base.
    void encodeWithCoder(platform::KeyedArchiver&) const override { }
    void initWithCoder(platform::KeyedUnarchiver&) override { }

    // The date that many seconds after 1970-01-01 UTC.
    static platform::Date timeSinceEpoch(double seconds); // timeSinceEpoch:

    // A property's value by its name; "nl" for a name the record does not have.
    platform::Value valueForKey(std::string_view key) const;
    virtual platform::Value valueForUndefinedKey(std::string_view key) const;

    // The marker for a missing value in records, targeting values and substitutions.
    static constexpr const char* kMissingValueMarker = "nl";

protected:
    // Earlier date first; a record without a date compares as the same as any other.
    static platform::ComparisonResult compareRecordDates(
        const std::optional<platform::Date>&, const std::optional<platform::Date>&);

    // Subclasses answer their own names and ask their base for the rest.
    virtual std::optional<platform::Value> valueForDefinedKey(std::string_view) const { return std::nullopt; }
};
