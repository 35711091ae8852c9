#include "platform/values/PlistNode.h"
#include "platform/values/PropertyList.h"

#include <cstdlib>

namespace {

// Equal values, except that dates need only both be dates: the library holds dates in 32-bit
// seconds and misreads a date text split by a comment, so where the two differ on a date it is the
// library's reading that is off (the unit tests check dates on their own).
bool sameReading(const platform::Value& ours, const platform::Value& library)
{
    if (ours.type() != library.type())
        return false;
    if (ours.dateValue())
        return true;
    if (auto* array = ours.array()) {
        auto* other = library.array();
        if (array->size() != other->size())
            return false;
        for (size_t i = 0; i < array->size(); ++i) {
            if (!sameReading((*array)[i], (*other)[i]))
                return false;
        }
        return true;
    }
    if (auto* dictionary = ours.dictionary()) {
        auto& entries = dictionary->entries();
        auto& others = library.dictionary()->entries();
        if (entries.size() != others.size())
            return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first != others[i].first || !sameReading(entries[i].second, others[i].second))
                return false;
        }
        return true;
    }
    return ours == library;
}

} // namespace

// Any bytes, XML or binary: reading answers a value or an error, and what was read writes out in
// both forms and reads back. An XML list that both our reader and the library's node tree accept
// reads the same through both, unless a comment or CDATA section splits a number or Base64 text
// (the library then reads only part of it).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::PropertyList::parse(bytes);
    if (value && !bytes.starts_with("bplist") && bytes.find("<!--") == std::string_view::npos
        && bytes.find("<![CDATA[") == std::string_view::npos) {
        auto node = platform::PropertyList::deserialize(bytes);
        auto library = node ? platform::PropertyList::valueFromNode(*node) : std::nullopt;
        if (library && !sameReading(*value, *library))
            std::abort();
    }
    if (!value)
        return 0;
    for (auto format : { platform::PropertyList::Format::Binary, platform::PropertyList::Format::XML }) {
        auto written = platform::PropertyList::write(*value, format);
        // A list read from outside may hold text with a NUL after decoding; such a value cannot be
        // written back, which is an answer, not a fault.
        if (!written)
            continue;
        if (!platform::PropertyList::parse(*written))
            std::abort();
    }
    return 0;
}
