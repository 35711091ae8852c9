#include "platform/values/BinaryPropertyList.h"

#include <cstdlib>

// Any bytes: opening answers a reader or an error; every object of an opened list can be asked for
// by kind and as a whole value, and a value read writes out, reads back and writes the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto list = platform::BinaryPropertyListReader::open(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list)
        return 0;
    for (uint64_t index = 0; index < list->objectCount(); ++index) {
        list->string(index);
        list->integer(index);
        list->real(index);
        list->data(index);
        if (list->kind(index) == platform::BinaryPropertyListReader::Kind::Dictionary)
            list->find(index, "$class");
    }
    auto value = list->value(list->topObject());
    if (!value)
        return 0;
    auto written = platform::BinaryPropertyListWriter::write(*value);
    // Nulls and references (read as integers) have no place in a written list of values.
    if (!written)
        return 0;
    auto again = platform::BinaryPropertyListReader::open(*written);
    auto reread = again ? again->value(again->topObject()) : std::nullopt;
    if (!reread || platform::BinaryPropertyListWriter::write(*reread) != written)
        std::abort();
    return 0;
}
