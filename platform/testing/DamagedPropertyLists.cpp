#include "platform/testing/DamagedPropertyLists.h"

#include "platform/values/BinaryPropertyList.h"
#include "platform/values/PropertyList.h"

namespace platform {

std::string smallBinaryListTrailer(size_t objectCount, size_t tableOffset)
{
    std::string trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = static_cast<char>(objectCount);
    trailer[31] = static_cast<char>(tableOffset);
    return trailer;
}

std::string binaryListWithNulKeyInHeader()
{
    // Object 0 at offset 8 is a dictionary of one entry, key object 1, value object 2. Object 1
    // sits at offset 2, where the header's "l" (0x6c) reads as UTF-16 text of twelve units running
    // on past the dictionary into the zero bytes that follow.
    std::string bytes = "bplist00";
    bytes += std::string("\xd1\x01\x02", 3);
    bytes += std::string(16, '\0');
    char valueOffset = static_cast<char>(bytes.size());
    bytes += "\x51x";
    char tableOffset = static_cast<char>(bytes.size());
    bytes += std::string { '\x08', '\x02', valueOffset };
    return bytes + smallBinaryListTrailer(3, static_cast<uint8_t>(tableOffset));
}

namespace {

    // {"PV3APIKey": 2^63}, the number in the 16 bytes other writers keep large unsigned numbers in.
    std::string unsignedPastSignedRange()
    {
        std::string bytes = "bplist00";
        bytes += std::string("\xd1\x01\x02", 3);
        char keyOffset = static_cast<char>(bytes.size());
        bytes += "\x59PV3APIKey";
        char numberOffset = static_cast<char>(bytes.size());
        bytes += '\x14' + std::string(8, '\0') + '\x80' + std::string(7, '\0');
        char tableOffset = static_cast<char>(bytes.size());
        bytes += std::string { '\x08', keyOffset, numberOffset };
        return bytes + smallBinaryListTrailer(3, static_cast<uint8_t>(tableOffset));
    }

} // namespace

std::string deeplyNestedBinaryList(size_t depth)
{
    BinaryPropertyListWriter writer;
    auto inner = writer.addArray({});
    for (size_t level = 1; level < depth; ++level)
        inner = writer.addArray({ inner });
    auto key = *writer.addString("PV3APIKey");
    return writer.finish(writer.addDictionary({ key }, { inner }));
}

std::vector<DamagedPropertyList> damagedPropertyLists()
{
    auto sound = *PropertyList::write(
        Value::makeDictionary({ { "PV3APIKey", "sample" }, { "list", Value::makeArray({ 1, 2, 3 }) } }),
        PropertyList::Format::Binary);
    auto array = *PropertyList::write(Value::makeArray({ "a" }), PropertyList::Format::XML);
    return {
        { "nul key in header", binaryListWithNulKeyInHeader() },
        { "truncated", std::string(reinterpret_cast<const char*>(sound.data()), sound.size() / 2) },
        { "array root", std::string(reinterpret_cast<const char*>(array.data()), array.size()) },
        { "garbage", "not a property list" },
        { "nested 100000 deep", deeplyNestedBinaryList(100000) },
        { "unsigned 2^63", unsignedPastSignedRange() },
    };
}

} // namespace platform
