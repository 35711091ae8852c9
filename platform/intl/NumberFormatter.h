#pragma once

#include "platform/intl/ICUFormatCache.h"
#include "platform/intl/Locale.h"
#include "platform/values/Decimal.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DecimalFormat;
U_NAMESPACE_END

namespace platform {

enum class NumberFormatterStyle { None, Decimal, Percent };

// Writes numbers as text and reads them back, with an ICU number pattern ("#0.##": at most two
// decimals, no grouping) or with one of the locale's styles. A new formatter works in the current
// locale (so "#0.##" writes 1,5 in German) with no style: whole numbers, no grouping. Values are
// rounded half to even, as the platform did. `fixedFormat` gives a formatter in the POSIX locale
// for texts that machines read.
//
// A formatter may be used from several threads.
class NumberFormatter {
public:
    NumberFormatter();
    NumberFormatter(const NumberFormatter&);
    NumberFormatter& operator=(const NumberFormatter&);
    NumberFormatter(NumberFormatter&&) noexcept;
    NumberFormatter& operator=(NumberFormatter&&) noexcept;
    ~NumberFormatter();

    static NumberFormatter fixedFormat(std::string pattern);

    // A pattern replaces the style, and a style replaces a pattern.
    const std::string& format() const { return m_format; }
    void setFormat(std::string pattern);
    NumberFormatterStyle numberStyle() const { return m_style; }
    void setNumberStyle(NumberFormatterStyle);
    const Locale& locale() const { return m_locale; }
    void setLocale(Locale);

    std::string stringFromNumber(double) const;
    // Works on the decimal's own digits, so a decimal with more digits than a double holds keeps
    // every one of them.
    std::string stringFromDecimal(const Decimal&) const;
    // The whole text must be a number in the formatter's form; nothing otherwise.
    std::optional<double> numberFromString(std::string_view) const;
    std::optional<Decimal> decimalFromString(std::string_view) const;

private:
    template <typename Use> auto withFormat(Use&&) const;

    Locale m_locale;
    std::string m_format;
    NumberFormatterStyle m_style { NumberFormatterStyle::None };

    mutable ICUFormatCache<icu::DecimalFormat> m_cache;
};

} // namespace platform
