#include "platform/intl/NumberFormatter.h"

#include <mutex>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>

namespace platform {

namespace {

    icu::UnicodeString unicodeString(std::string_view text)
    {
        return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    }

    std::string utf8(const icu::UnicodeString& text)
    {
        std::string result;
        text.toUTF8String(result);
        return result;
    }

    std::unique_ptr<icu::DecimalFormat> makeFormat(
        const Locale& locale, const std::string& pattern, NumberFormatterStyle style)
    {
        icu::Locale icuLocale(locale.identifier().c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format;
        if (!pattern.empty()) {
            auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icuLocale, status);
            if (U_SUCCESS(status))
                format = std::make_unique<icu::DecimalFormat>(unicodeString(pattern), symbols.release(), status);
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
        auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
        if (!decimal)
            return nullptr;
        decimal->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);
        format.release();
        return std::unique_ptr<icu::DecimalFormat>(decimal);
    }

} // namespace

struct NumberFormatter::Cache {
    std::mutex lock;
    std::unique_ptr<icu::DecimalFormat> format;
    bool isBuilt { false };
};

NumberFormatter::NumberFormatter()
    : m_locale(Locale::current())
    , m_cache(std::make_unique<Cache>())
{
}

NumberFormatter::NumberFormatter(const NumberFormatter& other)
    : m_locale(other.m_locale)
    , m_format(other.m_format)
    , m_style(other.m_style)
    , m_cache(std::make_unique<Cache>())
{
}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other)
{
    if (this != &other) {
        NumberFormatter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

NumberFormatter NumberFormatter::fixedFormat(std::string pattern)
{
    NumberFormatter formatter;
    formatter.m_locale = Locale::posix();
    formatter.m_format = std::move(pattern);
    return formatter;
}

void NumberFormatter::setFormat(std::string pattern)
{
    m_format = std::move(pattern);
    m_style = NumberFormatterStyle::None;
    invalidate();
}

void NumberFormatter::setNumberStyle(NumberFormatterStyle style)
{
    m_style = style;
    m_format.clear();
    invalidate();
}

void NumberFormatter::setLocale(Locale locale)
{
    m_locale = std::move(locale);
    invalidate();
}

void NumberFormatter::invalidate()
{
    std::lock_guard lock(m_cache->lock);
    m_cache->format.reset();
    m_cache->isBuilt = false;
}

// Called with the cache's lock held.
icu::DecimalFormat* NumberFormatter::icuFormat() const
{
    if (!m_cache->isBuilt) {
        m_cache->isBuilt = true;
        m_cache->format = makeFormat(m_locale, m_format, m_style);
    }
    return m_cache->format.get();
}

std::string NumberFormatter::stringFromNumber(double value) const
{
    std::lock_guard lock(m_cache->lock);
    auto* format = icuFormat();
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(value, text);
    return utf8(text);
}

std::string NumberFormatter::stringFromDecimal(const Decimal& value) const
{
    std::lock_guard lock(m_cache->lock);
    auto* format = icuFormat();
    if (!format)
        return {};
    auto digits = value.stringValue();
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    format->format(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), text, nullptr, status);
    if (U_FAILURE(status))
        return {};
    return utf8(text);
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
    std::lock_guard lock(m_cache->lock);
    auto* format = icuFormat();
    if (!format || text.empty())
        return std::nullopt;
    auto source = unicodeString(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(source, result, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto digits = result.getDecimalNumber(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Decimal::fromString(std::string_view(digits.data(), static_cast<size_t>(digits.length())));
}

} // namespace platform
