/*
 * Turns the named child elements of a media item into typed values. Elements are stored by name,
 * and a getter looks its element up again at each call, so a replaced element shows at once.
 * Keywords and restriction read the element's value; the other typed getters go through
 * attribute(), and the static readers then turn the text into addresses, numbers or word lists.
 * Absence travels as an empty optional through these steps, and the last one decides whether it
 * stays empty, becomes a default or becomes -1.
 */
#include "app/video/NRVMRSSElement.h"

#include "app/video/NRVOptionalElement.h"
#include "platform/base/Format.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <algorithm>

using platform::Date;
using platform::URL;

// A null element can be stored, but the lookups then treat that name as absent, while
// description() still lists it.
void NRVMRSSElement::addOptionalElementWithName(std::shared_ptr<NRVOptionalElement> element, const std::string& name)
{
    m_optionalElements.set(name, std::move(element));
}

// Hands out shared ownership of the stored element, so changes made through the result are seen by
// later getters, and the result outlives a replacement under the same name.
std::shared_ptr<NRVOptionalElement> NRVMRSSElement::getOptionalElementNamed(const std::string& name) const
{
    auto* element = m_optionalElements.find(name);
    return element ? *element : nullptr;
}

bool NRVMRSSElement::doesHaveOptionalElement(const std::string& name) const
{
    return getOptionalElementNamed(name) != nullptr;
}

bool NRVMRSSElement::doesHaveAttributeOfElement(const std::string& attributeName, const std::string& element) const
{
    return attribute(element, attributeName).has_value();
}

// Reads the element's value, which is separate from its attributes. The result is empty both when
// the element is missing and when it has no value.
std::optional<std::string> NRVMRSSElement::getElementStringValueOrNil(const std::string& name) const
{
    auto element = getOptionalElementNamed(name);
    return element ? element->value() : std::nullopt;
}

// Looks for an attribute that carries the element's own name, the same convention title(),
// credit() and similar getters use for an element's main text.
std::optional<std::string> NRVMRSSElement::getElementStringAttributeOrNil(const std::string& name) const
{
    return attribute(name, name);
}

// The common lookup behind the typed getters. A missing element and a missing attribute give the
// same empty result; call doesHaveOptionalElement() to tell them apart.
std::optional<std::string> NRVMRSSElement::attribute(const std::string& element, const std::string& attributeName) const
{
    auto found = getOptionalElementNamed(element);
    return found ? found->valueForAttribute(attributeName) : std::nullopt;
}

std::optional<std::string> NRVMRSSElement::attributeOrDefault(
    const std::string& element, const std::string& attributeName, const char* fallback) const
{
    // The fallback describes an element that is there, so an absent element must not get one. With
    // no rating element ratingScheme() is empty; with a rating lacking "scheme" it is
    // "urn:simple". An attribute that is present but empty is kept as it is.
    if (!doesHaveOptionalElement(element))
        return std::nullopt;
    return attribute(element, attributeName).value_or(fallback);
}

std::optional<Date> NRVMRSSElement::timeAttribute(const std::string& element, const std::string& attributeName) const
{
    auto text = attribute(element, attributeName);
    if (!text)
        return std::nullopt;
    // The full time style of the POSIX locale: the text is written by machines, not by the user's
    // language.
    static const platform::DateFormatter formatter = [] {
        platform::DateFormatter timeFormatter;
        timeFormatter.setLocale(platform::Locale::posix());
        timeFormatter.setDateStyle(platform::DateFormatterStyle::None);
        timeFormatter.setTimeStyle(platform::DateFormatterStyle::Full);
        return timeFormatter;
    }();
    return formatter.dateFromString(*text);
}

std::optional<URL> NRVMRSSElement::webAddressFromText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // Feed text may carry line breaks or spaces around the address, so they are trimmed before
    // parsing.
    auto url = URL::create(platform::trimWhitespaceAndNewlines(*text));
    if (!url)
        return std::nullopt;
    // Only this copy of the scheme is lowercased, for the comparison: "HTTPS" passes, and the
    // returned address keeps its own spelling. An address without a scheme compares as "" and is
    // refused.
    auto scheme = url->scheme().value_or("");
    // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

// The -1 keeps a missing number apart from a written "0" or unreadable text, which both read as 0.
// Callers should test for a negative result before using it as a size.
int64_t NRVMRSSElement::integerFromText(const std::optional<std::string>& text)
{
    return text ? platform::longLongValueOfText(*text) : -1;
}

// Gives one more piece than there are separators, so the result is never empty: "a,,b" gives "a",
// "" and "b", and an empty text gives one empty piece.
std::vector<std::string> NRVMRSSElement::componentsSeparatedBy(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        // When no separator is left, the rest of the text is the last piece. After a trailing
        // separator, start equals the text's length, which substr allows, and the piece is "".
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// For example " news, ,sport" gives "news" and "sport". A text of only commas and spaces gives an
// empty list.
std::vector<std::string> NRVMRSSElement::keywordsFromText(const std::string& text)
{
    std::vector<std::string> words;
    for (auto& part : componentsSeparatedBy(text, ',')) {
        auto word = platform::trimWhitespaceAndNewlines(part);
        if (!word.empty())
            words.push_back(std::move(word));
    }
    return words;
}

std::optional<std::string> NRVMRSSElement::rating() const { return attribute("rating", "rating"); }
std::optional<std::string> NRVMRSSElement::ratingScheme() const { return attributeOrDefault("rating", "scheme", "urn:simple"); }
std::optional<std::string> NRVMRSSElement::title() const { return attribute("title", "title"); }
std::optional<std::string> NRVMRSSElement::titleType() const { return attribute("title", "type"); }
std::optional<std::string> NRVMRSSElement::mediaDescription() const { return attribute("description", "description"); }

// Empty optional means no keywords value at all; an empty list means there was one, but it held no
// words.
std::optional<std::vector<std::string>> NRVMRSSElement::keywords() const
{
    auto value = getElementStringValueOrNil("keywords");
    if (!value)
        return std::nullopt;
    return keywordsFromText(*value);
}

// The two sizes are independent of the address: a thumbnail may have a usable address and still
// answer -1 for height or width.
std::optional<URL> NRVMRSSElement::thumbnailURL() const { return webAddressFromText(attribute("thumbnail", "url")); }
int64_t NRVMRSSElement::thumbnailHeight() const { return integerFromText(attribute("thumbnail", "height")); }
int64_t NRVMRSSElement::thumbnailWidth() const { return integerFromText(attribute("thumbnail", "width")); }
std::optional<Date> NRVMRSSElement::thumbnailTime() const { return timeAttribute("thumbnail", "time"); }
std::optional<std::string> NRVMRSSElement::category() const { return attribute("category", "category"); }
std::optional<std::string> NRVMRSSElement::categoryScheme() const
{
    return attributeOrDefault("category", "scheme", kDefaultCategoryScheme);
}
std::optional<std::string> NRVMRSSElement::categoryLabel() const { return attribute("category", "label"); }
std::optional<std::string> NRVMRSSElement::hash() const { return attribute("hash", "hash"); }
// A hash element without "algo" counts as md5; without a hash element there is no algorithm
// either.
std::optional<std::string> NRVMRSSElement::hashAlgo() const { return attributeOrDefault("hash", "algo", "md5"); }
std::optional<URL> NRVMRSSElement::playerURL() const { return webAddressFromText(attribute("player", "url")); }
int64_t NRVMRSSElement::playerHeight() const { return integerFromText(attribute("player", "height")); }
int64_t NRVMRSSElement::playerWidth() const { return integerFromText(attribute("player", "width")); }
std::optional<std::string> NRVMRSSElement::credit() const { return attribute("credit", "credit"); }
std::optional<std::string> NRVMRSSElement::creditRole() const { return attribute("credit", "role"); }
std::optional<std::string> NRVMRSSElement::creditScheme() const { return attributeOrDefault("credit", "scheme", "urn:ebu"); }
std::optional<std::string> NRVMRSSElement::copyright() const { return attribute("copyright", "copyright"); }
std::optional<URL> NRVMRSSElement::copyrightURL() const { return webAddressFromText(attribute("copyright", "url")); }
std::optional<std::string> NRVMRSSElement::text() const { return attribute("text", "text"); }
std::optional<std::string> NRVMRSSElement::textType() const { return attributeOrDefault("text", "type", "plain"); }
std::optional<std::string> NRVMRSSElement::textLang() const { return attribute("text", "lang"); }
std::optional<Date> NRVMRSSElement::textStart() const { return timeAttribute("text", "start"); }
std::optional<Date> NRVMRSSElement::textEnd() const { return timeAttribute("text", "end"); }

std::optional<std::vector<std::string>> NRVMRSSElement::restriction() const
{
    auto value = getElementStringValueOrNil("restriction");
    if (!value)
        return std::nullopt;
    return componentsSeparatedBy(*value, ' ');
}

std::optional<std::string> NRVMRSSElement::restrictionRelationship() const
{
    return attribute("restriction", "relationship");
}
std::optional<std::string> NRVMRSSElement::restrictionType() const
{
    return attributeOrDefault("restriction", "type", "sharing");
}
std::optional<std::string> NRVMRSSElement::statusState() const { return attribute("status", "state"); }
std::optional<std::string> NRVMRSSElement::statusReason() const { return attribute("status", "reason"); }
std::optional<std::string> NRVMRSSElement::priceType() const { return attribute("price", "type"); }
std::optional<std::string> NRVMRSSElement::priceInfo() const { return attribute("price", "info"); }
// The price stays text, exactly as stored, and is not converted to a number.
std::optional<std::string> NRVMRSSElement::pricePrice() const { return attribute("price", "price"); }
std::optional<std::string> NRVMRSSElement::priceCurrency() const { return attribute("price", "currency"); }
std::optional<std::string> NRVMRSSElement::license() const { return attribute("license", "license"); }
std::optional<std::string> NRVMRSSElement::licenseType() const { return attribute("license", "type"); }
std::optional<URL> NRVMRSSElement::licenseLink() const { return webAddressFromText(attribute("license", "href")); }
std::optional<std::string> NRVMRSSElement::peerLinkType() const { return attribute("peerLink", "type"); }
std::optional<URL> NRVMRSSElement::peerLinkLink() const { return webAddressFromText(attribute("peerLink", "href")); }
std::optional<std::string> NRVMRSSElement::rights() const { return attribute("rights", "rights"); }
std::optional<std::string> NRVMRSSElement::rightsStatus() const { return attribute("rights", "status"); }

std::string NRVMRSSElement::description() const
{
    std::string text;
    for (auto& [name, element] : m_optionalElements)
        text += platform::format("\n/ %@:%@\n", name, element ? element->description() : std::string("(null)"));
    return text;
}
