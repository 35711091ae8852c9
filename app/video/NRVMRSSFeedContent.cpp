/*
 * Reads a content's own attributes, which are kept as text in a store separate from the optional
 * elements of the base class. So height() is the content's height, while thumbnailHeight() comes
 * from a child element. Conversion happens at each call, mostly through the base class's static
 * readers.
 */
#include "app/video/NRVMRSSFeedContent.h"

#include "platform/values/NumberText.h"

void NRVMRSSFeedContent::addContentAttributeWithNameAndValue(const std::string& name, const std::string& value)
{
    m_contentAttributes.set(name, value);
}

// Returns a copy, so the caller holds nothing that points into the store. An attribute present
// with empty text still counts as found.
std::optional<std::string> NRVMRSSFeedContent::valueForContentAttribute(const std::string& name) const
{
    auto* value = m_contentAttributes.find(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<platform::URL> NRVMRSSFeedContent::url() const { return webAddressFromText(valueForContentAttribute("url")); }
int64_t NRVMRSSFeedContent::fileSize() const { return integerFromText(valueForContentAttribute("fileSize")); }
int64_t NRVMRSSFeedContent::bitrate() const { return integerFromText(valueForContentAttribute("bitrate")); }
int64_t NRVMRSSFeedContent::framerate() const { return integerFromText(valueForContentAttribute("framerate")); }
int64_t NRVMRSSFeedContent::channels() const { return integerFromText(valueForContentAttribute("channels")); }
int64_t NRVMRSSFeedContent::duration() const { return integerFromText(valueForContentAttribute("duration")); }
int64_t NRVMRSSFeedContent::height() const { return integerFromText(valueForContentAttribute("height")); }
int64_t NRVMRSSFeedContent::width() const { return integerFromText(valueForContentAttribute("width")); }

// Read as a double so that a fraction such as 44.1 survives; -1.0 marks a missing attribute, as -1
// does for the integers.
double NRVMRSSFeedContent::samplingrate() const
{
    auto text = valueForContentAttribute("samplingrate");
    return text ? platform::doubleValueOfText(*text) : -1.0;
}

std::optional<std::string> NRVMRSSFeedContent::type() const { return valueForContentAttribute("type"); }
std::optional<std::string> NRVMRSSFeedContent::medium() const { return valueForContentAttribute("medium"); }
std::optional<std::string> NRVMRSSFeedContent::expression() const { return valueForContentAttribute("expression"); }
std::optional<std::string> NRVMRSSFeedContent::lang() const { return valueForContentAttribute("lang"); }

// A missing attribute and one that reads as false give the same answer.
bool NRVMRSSFeedContent::isDefault() const
{
    auto text = valueForContentAttribute("isDefault");
    return text && platform::boolValueOfText(*text);
}

// Hides the base getter without overriding it, since that one is not virtual: for "a, b" this
// gives "a" and " b", but a call through an NRVMRSSElement pointer gives "a" and "b".
std::optional<std::vector<std::string>> NRVMRSSFeedContent::keywords() const
{
    auto value = getElementStringValueOrNil("keywords");
    if (!value)
        return std::nullopt;
    return componentsSeparatedBy(*value, ',');
}
