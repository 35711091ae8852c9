#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A decimal number that keeps its digits exactly as written: "1.10" stays 1.10 (and reads back as
// "1.10"), yet compares as a number, so 1.10 equals 1.1 and lies below 1.9. Value = digits x 10^exponent.
class Decimal {
public:
    Decimal() = default;
    explicit Decimal(int64_t);

    // A number literal: optional sign, digits with an optional fraction, an optional exponent
    // ("-12.50", ".5", "1e-3"). Nothing for anything else, or when the exponent is beyond the
    // range a decimal keeps (so a literal like "1e999999999" cannot blow up into a huge text).
    static std::optional<Decimal> fromString(std::string_view);
    // The shortest decimal that reads back as the same double; nothing for NaN or infinity.
    static std::optional<Decimal> fromDouble(double);

    // The digits as kept: "1.10", "-0.005", "100000".
    std::string stringValue() const;
    double doubleValue() const;
    // Truncated toward zero and clamped to the 64-bit range.
    int64_t int64Value() const;
    bool isZero() const { return m_digits == "0"; }
    bool isNegative() const { return m_isNegative; }
    // No digits after the point: "12", "1e3".
    bool isIntegral() const { return m_exponent >= 0; }
    // Zeros at the end of the fraction, which a decimal keeps and a double would drop: "1.10", "2.0".
    bool hasTrailingZerosInFraction() const { return m_exponent < 0 && m_digits.back() == '0'; }
    // True when the value has no fraction and fits in 64 bits.
    bool isExactInt64() const;

    std::strong_ordering compare(const Decimal&) const;
    bool operator==(const Decimal& other) const { return compare(other) == std::strong_ordering::equal; }
    std::strong_ordering operator<=>(const Decimal& other) const { return compare(other); }

    // Limits of the exponent a decimal keeps.
    static constexpr int32_t kMaximumExponent = 1000;

private:
    // Significant digits without leading zeros; "0" for zero. The text comes first and the flag
    // last, so a decimal takes five words, not six, and a value holding one six.
    std::string m_digits { "0" };
    int32_t m_exponent { 0 };
    bool m_isNegative { false };
};

std::string formatDescription(const Decimal&);

} // namespace platform
