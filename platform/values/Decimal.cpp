/*
 * Reads, prints, converts and compares decimal numbers kept as a digit string, a power of ten and
 * a sign. Parsing brings text to one form, without leading zeros and with "0" and no minus for
 * zero, and the other methods count on that form when they work out sizes from the digit count.
 * Trailing zeros stay in the digits, so printing gives them back while comparison pads them away.
 * The 64-bit conversion clamps, and the exactness test uses comparison to tell a clamped result
 * from a real limit.
 */
#include "platform/values/Decimal.h"

#include "platform/base/Format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

Decimal::Decimal(int64_t value)
{
    m_isNegative = value < 0;
    // Negating after the cast to unsigned keeps the lowest int64_t well defined: its magnitude,
    // 9223372036854775808, has no positive int64_t.
    uint64_t magnitude = m_isNegative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    m_digits = std::to_string(magnitude);
}

std::optional<Decimal> Decimal::fromString(std::string_view text)
{
    size_t i = 0;
    Decimal result;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        result.m_isNegative = text[i] == '-';
        ++i;
    }
    std::string digits;
    int64_t exponent = 0;
    bool sawDigit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        sawDigit = true;
        digits.push_back(text[i]);
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            sawDigit = true;
            digits.push_back(text[i]);
            // Each fraction digit joins the same digit string and lowers the exponent by one, so
            // "-12.50e1" gathers "1250" with -2, and the written exponent then makes it -1:
            // -125.0.
            --exponent;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (!sawDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == text.size())
            return std::nullopt;
        int64_t written = 0;
        bool isWrittenTooLarge = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            written = written * 10 + (text[i] - '0');
            // Capping at each digit keeps the product small, so an exponent of any length cannot
            // overflow; the flag remembers that the true number was larger.
            if (written > 1000000) {
                isWrittenTooLarge = true;
                written = 1000000;
            }
        }
        // Zero times any power of ten is zero (below); any other number with such an exponent is
        // out of range.
        if (isWrittenTooLarge && digits.find_first_not_of('0') != std::string::npos)
            return std::nullopt;
        exponent += negativeExponent ? -written : written;
    }
    if (i != text.size())
        return std::nullopt;
    size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) {
        digits = "0";
        result.m_isNegative = false;
        // A zero keeps an exponent within the limits, so "0.00" prints as written, while "0e5000"
        // becomes a plain 0 instead of being refused.
        if (exponent > kMaximumExponent || exponent < -kMaximumExponent)
            exponent = 0;
    } else {
        // The exponent counts from the right end, so dropping zeros on the left leaves the value
        // alone: "0.005" becomes "5" with exponent -3.
        digits.erase(0, firstSignificant);
    }
    if (exponent > kMaximumExponent || exponent < -kMaximumExponent)
        return std::nullopt;
    // Together with the exponent limit this bounds the text that stringValue can build.
    if (digits.size() > static_cast<size_t>(kMaximumExponent))
        return std::nullopt;
    result.m_digits = std::move(digits);
    result.m_exponent = static_cast<int32_t>(exponent);
    return result;
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return fromString(formatRealShortest(value));
}

std::string Decimal::stringValue() const
{
    std::string text;
    if (m_isNegative)
        text.push_back('-');
    if (m_exponent >= 0) {
        text += m_digits;
        // Zero with a positive exponent prints as "0", not as a row of zeros.
        if (m_digits != "0")
            text.append(static_cast<size_t>(m_exponent), '0');
        return text;
    }
    size_t fractionLength = static_cast<size_t>(-static_cast<int64_t>(m_exponent));
    // Strictly more digits than the fraction needs leaves at least one before the point: "1250"
    // with -2 gives "12.50". Otherwise zeros fill the gap, so "5" with -3 gives "0.005".
    if (m_digits.size() > fractionLength) {
        text.append(m_digits, 0, m_digits.size() - fractionLength);
        text.push_back('.');
        text.append(m_digits, m_digits.size() - fractionLength, std::string::npos);
    } else {
        text += "0.";
        text.append(fractionLength - m_digits.size(), '0');
        text += m_digits;
    }
    return text;
}

double Decimal::doubleValue() const
{
    std::string scientific = m_digits + "e" + std::to_string(m_exponent);
    double value = 0;
    auto [end, error] = std::from_chars(scientific.data(), scientific.data() + scientific.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow or underflow; tell the two apart by the
        // magnitude of the number.
        int64_t adjusted = static_cast<int64_t>(m_digits.size()) - 1 + m_exponent;
        // The power of ten of the leading digit decides: 1e400 gives 400 and infinity, 1e-400
        // gives -400 and zero.
        value = adjusted > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return m_isNegative ? -value : value;
}

int64_t Decimal::int64Value() const
{
    // The number of digits before the point: "12.50" has 4 - 2 = 2, so the loop reads just "12";
    // 1e3 has 1 + 3 = 4, and the places past the kept digits read as 0.
    int64_t integerDigits = static_cast<int64_t>(m_digits.size()) + m_exponent;
    if (integerDigits <= 0 || isZero())
        return 0;
    if (integerDigits > 19)
        return m_isNegative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    uint64_t magnitude = 0;
    for (int64_t i = 0; i < integerDigits; ++i) {
        int digit = i < static_cast<int64_t>(m_digits.size()) ? m_digits[static_cast<size_t>(i)] - '0' : 0;
        if (magnitude > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / 10)
            return m_isNegative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        magnitude = magnitude * 10 + static_cast<uint64_t>(digit);
    }
    if (m_isNegative) {
        // A magnitude of 2^63 or more is answered here, because it would not fit the signed cast
        // and negation below.
        if (magnitude >= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1)
            return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(magnitude);
    }
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

bool Decimal::isExactInt64() const
{
    if (isZero())
        return true;
    // Digits after the point must all be zeros.
    if (m_exponent < 0) {
        size_t fractionLength = static_cast<size_t>(-static_cast<int64_t>(m_exponent));
        // The first digit is not zero, so a fraction this long means a value strictly between -1
        // and 1, which is no integer.
        if (fractionLength >= m_digits.size())
            return false;
        if (m_digits.find_first_not_of('0', m_digits.size() - fractionLength) != std::string::npos)
            return false;
    }
    int64_t value = int64Value();
    // A limit may be the true value or the result of clamping. 9223372036854775808 clamps to a
    // number one lower, and the comparison exposes the difference.
    if (value == std::numeric_limits<int64_t>::max() || value == std::numeric_limits<int64_t>::min())
        return compare(Decimal(value)) == std::strong_ordering::equal;
    return true;
}

std::strong_ordering Decimal::compare(const Decimal& other) const
{
    if (isZero() && other.isZero())
        return std::strong_ordering::equal;
    bool negative = m_isNegative && !isZero();
    bool otherNegative = other.m_isNegative && !other.isZero();
    if (negative != otherNegative)
        return negative ? std::strong_ordering::less : std::strong_ordering::greater;
    auto magnitude = [&]() -> std::strong_ordering {
        // Zero is settled before the digit counts, since its "0" counts as one digit before the
        // point and would rank above 0.5, which has none.
        if (isZero())
            return std::strong_ordering::less;
        if (other.isZero())
            return std::strong_ordering::greater;
        int64_t adjusted = static_cast<int64_t>(m_digits.size()) + m_exponent;
        int64_t otherAdjusted = static_cast<int64_t>(other.m_digits.size()) + other.m_exponent;
        // Without leading zeros, more digits before the point means a larger magnitude.
        if (adjusted != otherAdjusted)
            return adjusted <=> otherAdjusted;
        size_t length = std::max(m_digits.size(), other.m_digits.size());
        for (size_t i = 0; i < length; ++i) {
            // Equal counts line the digits up from the left, and the shorter string is padded with
            // zeros: "110" and "11" match for 1.10 and 1.1, while 1.10 and 1.9 differ at the
            // second digit.
            char a = i < m_digits.size() ? m_digits[i] : '0';
            char b = i < other.m_digits.size() ? other.m_digits[i] : '0';
            if (a != b)
                return a <=> b;
        }
        return std::strong_ordering::equal;
    }();
    // Among negative numbers the larger magnitude is the smaller value, so the order is reversed:
    // -2 is less than -1.
    if (negative)
        return 0 <=> magnitude;
    return magnitude;
}

std::string formatDescription(const Decimal& decimal) { return decimal.stringValue(); }

} // namespace platform
