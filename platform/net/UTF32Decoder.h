#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Turns a document in UTF-32 into UTF-8 as its bytes arrive, for a reader that knows no UTF-32.
// A character split between two pieces waits for the rest of it.
class UTF32Decoder {
public:
    enum class ByteOrder { BigEndian, LittleEndian };

    // The byte order of a document that starts with these bytes, if it is in UTF-32: a byte-order
    // mark, or a first "<" written in four bytes.
    static std::optional<ByteOrder> byteOrderOfDocument(std::string_view start);

    explicit UTF32Decoder(ByteOrder order)
        : m_order(order)
    {
    }

    // Appends the UTF-8 of the bytes to `out`; false at a unit that is no Unicode character.
    bool decode(std::string_view bytes, std::string& out);
    // Whether the bytes so far ended on a whole character.
    bool isAtCharacterEnd() const { return m_carry.empty(); }

private:
    bool decodeUnit(const unsigned char* unit, std::string& out) const;

    ByteOrder m_order;
    std::string m_carry;
};

} // namespace platform
