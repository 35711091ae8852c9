/*
 * Writes doubles and decimals as locale-aware text and reads them back, through ICU's
 * DecimalFormat. Both directions go through withFormat, which gives the cache a factory over the
 * locale, pattern and style and runs the caller's lambda on the format. Each setter changes those
 * inputs and then invalidates the cache; without that step a format built from the old settings
 * could still be used. The lambdas answer a null format with an empty string or nullopt.
 */
#include "platform/intl/NumberFormatter.h"

#include "platform/intl/ICUString.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>

namespace platform {

namespace {

    // A non-empty pattern wins over the style. The result is null when ICU reports a failure or
    // supplies something other than a DecimalFormat.
    std::unique_ptr<icu::DecimalFormat> makeFormat(
        const Locale& locale, const std::string& pattern, NumberFormatterStyle style)
    {
        icu::Locale icuLocale(locale.identifier().c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format;
        if (!pattern.empty()) {
            // Separators come from these symbols, not from the pattern: "#,##0.00" with German
            // symbols writes 1234.5 as "1.234,50". The DecimalFormat adopts them, hence the
            // release below.
            auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icuLocale, status);
            if (U_SUCCESS(status))
                format = std::make_unique<icu::DecimalFormat>(icuString(pattern), symbols.release(), status);
        } else if (style == NumberFormatterStyle::Percent) {
            format.reset(icu::NumberFormat::createInstance(icuLocale, UNUM_PERCENT, status));
        } else {
            format.reset(icu::NumberFormat::createInstance(icuLocale, UNUM_DECIMAL, status));
            if (U_SUCCESS(status) && style == NumberFormatterStyle::None) {
                format->setGroupingUsed(false);
                format->setMaximumFractionDigits(0);
            }
        }
        if (U_FAILURE(status) || !format)
            return nullptr;
        format->setLenient(false);
        // `format` keeps ownership until the cast has succeeded, so the early return still frees
        // the object.
        auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
        if (!decimal)
            return nullptr;
        // Exact ties go to the even neighbour: with two decimals 0.125 gives 0.12 and 0.375 gives
        // 0.38.
        decimal->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);
        format.release();
        return std::unique_ptr<icu::DecimalFormat>(decimal);
    }

} // namespace

NumberFormatter::NumberFormatter()
    : m_locale(Locale::current())
{
}

NumberFormatter::NumberFormatter(const NumberFormatter&) = default;
NumberFormatter& NumberFormatter::operator=(const NumberFormatter&) = default;
NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

// The return type is deduced, so this definition has to stand before the methods that call it.
template <typename Use> auto NumberFormatter::withFormat(Use&& use) const
{
    return m_cache.use([this] { return makeFormat(m_locale, m_format, m_style); }, std::forward<Use>(use));
}

// Members are set without invalidating the cache because this new formatter has not built a format
// yet.
NumberFormatter NumberFormatter::fixedFormat(std::string pattern)
{
    NumberFormatter formatter;
    formatter.m_locale = Locale::posix();
    formatter.m_format = std::move(pattern);
    return formatter;
}

// An empty pattern selects the None style in makeFormat: whole numbers without grouping.
void NumberFormatter::setFormat(std::string pattern)
{
    m_format = std::move(pattern);
    m_style = NumberFormatterStyle::None;
    m_cache.invalidate();
}

void NumberFormatter::setNumberStyle(NumberFormatterStyle style)
{
    m_style = style;
    // makeFormat looks at the pattern first, so a leftover one would hide the new style.
    m_format.clear();
    m_cache.invalidate();
}

void NumberFormatter::setLocale(Locale locale)
{
    m_locale = std::move(locale);
    m_cache.invalidate();
}

std::string NumberFormatter::stringFromNumber(double value) const
{
    return withFormat([&](icu::DecimalFormat* format) -> std::string {
        if (!format)
            return {};
        icu::UnicodeString text;
        format->format(value, text);
        return utf8FromICU(text);
    });
}

std::string NumberFormatter::stringFromDecimal(const Decimal& value) const
{
    auto digits = value.stringValue();
    return withFormat([&](icu::DecimalFormat* format) -> std::string {
        if (!format)
            return {};
        icu::UnicodeString text;
        UErrorCode status = U_ZERO_ERROR;
        // The digits go in as text, with no double in between that could drop some of them.
        format->format(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), text, nullptr, status);
        if (U_FAILURE(status))
            return {};
        return utf8FromICU(text);
    });
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text) const
{
    auto decimal = decimalFromString(text);
    if (!decimal)
        return std::nullopt;
    return decimal->doubleValue();
}

std::optional<Decimal> NumberFormatter::decimalFromString(std::string_view text) const
{
    return withFormat([&](icu::DecimalFormat* format) -> std::optional<Decimal> {
        if (!format || text.empty())
            return std::nullopt;
        auto source = icuString(text);
        icu::Formattable result;
        icu::ParsePosition position(0);
        format->parse(source, result, position);
        // ICU stops at the first character it can't use and still reports success, so the end
        // position must be compared too: "1.5x" stops at 3 of 4.
        if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        auto digits = result.getDecimalNumber(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return Decimal::fromString(std::string_view(digits.data(), static_cast<size_t>(digits.length())));
    });
}

} // namespace platform
