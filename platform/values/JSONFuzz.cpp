#include "platform/values/JSON.h"

#include <cstdlib>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// The refusals the platform's reader adds to the grammar: too deep nesting, a number beyond a
// double, and text that is not UTF-8 (RapidJSON lets a lone "\udc00" escape through).
bool isStricterRefusal(const std::string& error)
{
    for (const char* reason : { "nesting deeper than", "number out of range", "not valid UTF-8", "surrogate pair" }) {
        if (error.find(reason) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Any bytes: reading answers a value or an error, as RapidJSON's own reader (checking UTF-8) judges
// the same bytes, and what was read writes out and reads back as the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto value = platform::JSON::parse(text, &error);

    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag
        | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag;
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::MemoryStream stream(text.data(), text.size());
    auto result = reader.Parse<flags>(stream, handler);
    bool wholeDocument = !result.IsError();
    if (wholeDocument) {
        // Only white space may follow the document.
        while (stream.Peek() == ' ' || stream.Peek() == '\t' || stream.Peek() == '\n' || stream.Peek() == '\r')
            stream.Take();
        wholeDocument = stream.Tell() == text.size();
    }
    // RapidJSON refuses an exponent past a double's range even where the number is not ("0e400").
    bool refusedAnExponent = result.Code() == rapidjson::kParseErrorNumberTooBig;
    if (value && !wholeDocument && !refusedAnExponent)
        std::abort();
    if (!value && wholeDocument && !isStricterRefusal(error))
        std::abort();

    if (!value)
        return 0;
    auto written = platform::JSON::write(*value);
    if (!written)
        std::abort();
    auto again = platform::JSON::parse(*written);
    if (!again || !(*again == *value))
        std::abort();
    return 0;
}
