#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

// Any bytes: unarchiving answers records, values or nothing, never a crash. The records below
// read every kind of field so damaged archives reach all the typed decoders.
namespace {

class FuzzPlace : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(FuzzPlace, platform::Object)
public:
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        coder.encodeStringForKey(m_key, "key");
        coder.encodeInt32ForKey(m_type, "type");
        coder.encodeDoubleForKey(m_latitude, "lat");
        coder.encodeDateForKey(m_date, "date");
        coder.encodeObjectForKey(m_extras, "extras");
        coder.encodeObjectForKey(m_next, "next");
        coder.encodeObjectsForKey(m_children, "children");
        coder.encodeURLForKey(m_url, "url");
        coder.encodeTimeZoneForKey(m_zone, "zone");
        coder.encodeDecimalForKey(m_decimal, "decimal");
    }
    void initWithCoder(platform::KeyedUnarchiver& coder) override
    {
        m_key = coder.decodeStringForKey("key");
        m_type = coder.decodeInt32ForKey("type");
        m_latitude = coder.decodeDoubleForKey("lat");
        m_float = coder.decodeFloatForKey("lat");
        m_flag = coder.decodeBoolForKey("type");
        m_unsigned = coder.decodeUInt64ForKey("type");
        m_date = coder.decodeDateForKey("date");
        m_extras = coder.decodeValueForKey("extras").value_or(platform::Value());
        m_next = coder.decodeObjectForKey("next");
        m_children = coder.decodeObjectsForKey("children").value_or(platform::KeyedUnarchiver::Records {});
        m_byKey = coder.decodeRecordsByKeyForKey("extras").value_or(platform::KeyedUnarchiver::RecordsByKey {});
        m_url = coder.decodeURLForKey("url");
        m_zone = coder.decodeTimeZoneForKey("zone");
        m_decimal = coder.decodeDecimalForKey("decimal");
        m_data = coder.decodeDataForKey("key");
        // Archives may refer back to a record; the fuzz run drops such links so nothing leaks.
        if (m_next.get() == this)
            m_next = nullptr;
    }

    std::optional<std::string> m_key;
    int32_t m_type { 0 };
    double m_latitude { 0 };
    float m_float { 0 };
    bool m_flag { false };
    uint64_t m_unsigned { 0 };
    std::optional<platform::Date> m_date;
    platform::Value m_extras;
    std::shared_ptr<platform::Object> m_next;
    platform::KeyedUnarchiver::Records m_children;
    platform::KeyedUnarchiver::RecordsByKey m_byKey;
    std::optional<std::string> m_url;
    std::optional<std::string> m_zone;
    std::optional<platform::Decimal> m_decimal;
    std::optional<platform::Value::Data> m_data;
};

// Cycles inside a decoded graph would keep it alive after the run; cut every link after use.
void release(const std::shared_ptr<platform::Object>& object, size_t depth = 0)
{
    auto* place = dynamic_cast<FuzzPlace*>(object.get());
    if (!place || depth > 300)
        return;
    auto next = std::move(place->m_next);
    auto children = std::move(place->m_children);
    auto byKey = std::move(place->m_byKey);
    place->m_next = nullptr;
    release(next, depth + 1);
    for (auto& child : children)
        release(child, depth + 1);
    for (auto& entry : byKey)
        release(entry.second, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Value::Data bytes(data, data + size);
    release(platform::KeyedUnarchiver::unarchiveObjectWithData(bytes));
    if (auto records = platform::KeyedUnarchiver::unarchiveObjectsWithData(bytes)) {
        for (auto& record : *records)
            release(record);
    }
    platform::KeyedUnarchiver::unarchiveValueWithData(bytes);
    return 0;
}
