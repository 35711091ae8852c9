/*
 * Reads the attributes and request parameters of a stream extension from XML and builds the
 * playable stream address from them. loadAttributes fills the address, lengths and context, then
 * the parser callbacks collect parameters until an end tag returns the parser to the parent
 * element. getFormattedVideoURL joins the two sets, so it gives a full address only after both
 * have been read.
 */
#include "kzcore/video/vmap/KZVMAPUnicornOnce.h"

#include "platform/base/Format.h"
#include "platform/intl/PercentEncoding.h"

int64_t KZVMAPUnicornOnce::lengthAttribute(const Attributes& attributes, std::string_view name)
{
    // A refused length is stored as 0, and nothing in this class sets the flag back to true, so
    // one bad length marks both as unusable.
    auto length = integerAttribute(attributes, name);
    if (isTimeWithinLimit(static_cast<double>(length), std::string(name) + "=" + std::to_string(length)))
        return length;
    m_areLengthsUsable = false;
    return 0;
}

void KZVMAPUnicornOnce::loadAttributes(const Attributes& attributes)
{
    std::vector<std::string> missing;
    // One missing attribute stops the whole load before any member is written. Passing this check
    // is also what allows the dereferences of contenturi and contextid below.
    if (areRequiredAttributesMissingRequiredAttributesMissingAttributes(
            attributes, { "ttl", "contenturi", "contentlength", "payloadlength", "contextid" }, missing)) {
        reportError(platform::format("unicornOnce node missing required attributes: %@", formatNameList(missing)));
        return;
    }
    m_ttl = integerAttribute(attributes, "ttl");
    m_contentLength = lengthAttribute(attributes, "contentlength");
    m_payloadLength = lengthAttribute(attributes, "payloadlength");
    m_contentURI = addressFromText(*attributes.valueForName("contenturi"));
    m_contextID = keptText(*attributes.valueForName("contextid"));
}

void KZVMAPUnicornOnce::parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&,
    const std::string& elementName, const std::string&, const std::string&, const Attributes& attributes)
{
    if (elementName != "parameter")
        return;
    auto key = attributes.valueForName("key");
    // A parameter lacking its key or value is reported and dropped alone; later ones are still
    // read.
    if (!key) {
        reportError("parameter node missing a key attribute or value");
        return;
    }
    auto value = attributes.valueForName("value");
    if (!value) {
        reportError("parameter node missing a value attribute or value");
        return;
    }
    m_parameters.valueForKey(keptText(*key)) = keptText(*value);
}

void KZVMAPUnicornOnce::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    // The parameters end the extension; one without them ends at its own end tag.
    if (elementName == "requestParameters" || elementName == "unicornOnce")
        resetParserDelegateToParent();
}

std::optional<std::string> KZVMAPUnicornOnce::parameterForKey(std::string_view key) const
{
    auto* value = m_parameters.find(key);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<platform::URL> KZVMAPUnicornOnce::getFormattedVideoURL()
{
    if (!m_contentURI)
        return std::nullopt;
    std::string text = m_contentURI->absoluteString();
    text += text.find('?') == std::string::npos ? "?" : "&";
    for (auto& [key, value] : m_parameters)
        text += platform::percentEscapeURIComponent(key) + "=" + platform::percentEscapeURIComponent(value) + "&";
    // Each pair ends in "&", so one character is left over: "base" with a=1 and b=2 becomes
    // "base?a=1&b=2&" and loses the last "&". Without parameters it removes the "?" or "&" added
    // above.
    text.pop_back();
    auto url = platform::URL::create(text);
    if (!url) {
        reportErrorErrorCode(platform::format("Video URL is malformed: %@", text), 3);
        return std::nullopt;
    }
    return url;
}
