#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// A random (version 4) UUID, drawn from the shared random source.
class UUID {
public:
    UUID();

    // 36 characters, upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
    std::string uuidString() const;
    const std::array<uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UUID&) const = default;

private:
    std::array<uint8_t, 16> m_bytes {};
};

} // namespace platform
