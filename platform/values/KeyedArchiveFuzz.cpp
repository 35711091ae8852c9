#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <unordered_set>

// Any bytes: unarchiving answers records, values or nothing, never a crash. The records below
// read every kind of field so damaged archives reach all the typed decoders.
namespace {

class FuzzPlace;

// Every place alive now. Records may refer to each other in a loop, and a refused archive is
// dropped before the run sees its records, so each run cuts the links of every place it left.
std::unordered_set<FuzzPlace*>& livePlaces()
{
    static std::unordered_set<FuzzPlace*> places;
    return places;
}

class FuzzPlace : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(FuzzPlace, platform::Object)
public:
    FuzzPlace() { livePlaces().insert(this); }
    ~FuzzPlace() override { livePlaces().erase(this); }
    FuzzPlace(const FuzzPlace&) = delete;
    FuzzPlace& operator=(const FuzzPlace&) = delete;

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

// Links are moved out first and dropped after, as dropping one may end other places.
void cutLinksOfLivePlaces()
{
    std::vector<std::shared_ptr<platform::Object>> links;
    for (auto* place : livePlaces()) {
        links.push_back(std::move(place->m_next));
        place->m_next = nullptr;
        for (auto& child : place->m_children)
            links.push_back(std::move(child));
        place->m_children.clear();
        for (auto& entry : place->m_byKey)
            links.push_back(std::move(entry.second));
        place->m_byKey.clear();
    }
    links.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Value::Data bytes(data, data + size);
    platform::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    platform::KeyedUnarchiver::unarchiveObjectsWithData(bytes);
    platform::KeyedUnarchiver::unarchiveValueWithData(bytes);
    cutLinksOfLivePlaces();
    return 0;
}
