#include "platform/net/XMLEncodingConverter.h"

#include <memory>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

namespace platform {

namespace {

    struct ConverterCloser {
        void operator()(UConverter* converter) const { ucnv_close(converter); }
    };
    using Converter = std::unique_ptr<UConverter, ConverterCloser>;

    // What the first `length` bytes at `bytes` decode to as one character: its code point, or -1
    // when they are not exactly one whole character, and -2 when they are the start of a longer one.
    int decodeOne(UConverter* converter, const char* bytes, int length)
    {
        UChar units[4];
        UErrorCode status = U_ZERO_ERROR;
        // Reset and flushed each time, so a cut character is reported rather than kept.
        int32_t count = ucnv_toUChars(converter, units, 4, bytes, length, &status);
        if (status == U_TRUNCATED_CHAR_FOUND)
            return -2;
        if (U_FAILURE(status) || count < 1 || count > 2)
            return -1;
        if (count == 1)
            return U16_IS_SURROGATE(units[0]) ? -1 : units[0];
        if (!U16_IS_LEAD(units[0]) || !U16_IS_TRAIL(units[1]))
            return -1;
        return static_cast<int>(U16_GET_SUPPLEMENTARY(units[0], units[1]));
    }

    // The length of the characters that start with `lead`, found by completing it with the bytes
    // that follow a lead in the multi-byte encodings; 0 when none completes it.
    int lengthOfCharactersStartingWith(UConverter* converter, unsigned char lead)
    {
        static constexpr unsigned char kFollowers[] = { 0xA1, 0xB0, 0xE0, 0x40, 0x50, 0x80, 0x30 };
        for (int length = 2; length <= 4; ++length) {
            for (unsigned char follower : kFollowers) {
                char bytes[4] = { static_cast<char>(lead), static_cast<char>(follower), static_cast<char>(follower),
                    static_cast<char>(follower) };
                if (decodeOne(converter, bytes, length) >= 0)
                    return length;
            }
        }
        return 0;
    }

    bool isReadableKind(UConverterType type)
    {
        switch (type) {
        case UCNV_SBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_US_ASCII:
        case UCNV_UTF8:
            return true;
        default:
            return false;
        }
    }

} // namespace

void XMLEncodingConverter::installForParser(XML_Parser parser)
{
    XML_SetUnknownEncodingHandler(parser, fillEncoding, nullptr);
}

// A converter for characters of more than one byte, with the length each first byte announces.
struct XMLEncodingConverter::Sequences {
    Converter converter;
    int lengths[256] {};
};

int XMLCALL XMLEncodingConverter::fillEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter || !isReadableKind(ucnv_getType(converter.get())))
        return XML_STATUS_ERROR;
    // Bytes that stand for no character are reported, not replaced, so expat refuses them.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return XML_STATUS_ERROR;
    auto sequences = std::make_unique<Sequences>();
    bool hasLongerCharacters = false;
    for (int byte = 0; byte < 256; ++byte) {
        char single = static_cast<char>(byte);
        int decoded = decodeOne(converter.get(), &single, 1);
        if (decoded == -2) {
            int length = lengthOfCharactersStartingWith(converter.get(), static_cast<unsigned char>(byte));
            sequences->lengths[byte] = length;
            info->map[byte] = length ? -length : -1;
            hasLongerCharacters = hasLongerCharacters || length;
        } else {
            // Expat takes characters of one byte only from the Basic Multilingual Plane.
            info->map[byte] = decoded > 0xFFFF ? -1 : decoded;
        }
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    if (hasLongerCharacters) {
        sequences->converter = std::move(converter);
        info->data = sequences.release();
        info->convert = convert;
        info->release = release;
    }
    return XML_STATUS_OK;
}

int XMLCALL XMLEncodingConverter::convert(void* data, const char* bytes)
{
    auto& sequences = *static_cast<Sequences*>(data);
    // Expat hands over as many bytes as the first one's entry in the map announced.
    int length = sequences.lengths[static_cast<unsigned char>(bytes[0])];
    if (!length)
        return -1;
    int decoded = decodeOne(sequences.converter.get(), bytes, length);
    return decoded >= 0 ? decoded : -1;
}

void XMLCALL XMLEncodingConverter::release(void* data) { delete static_cast<Sequences*>(data); }

} // namespace platform
