/*
 * Puts a limit or check on what the theme builders take in: attribute text, numbers, element
 * contents and whole documents. parseThemeDocument drives the caller's handler for the length of
 * the call, and that handler uses the other three helpers from its callbacks.
 */
#include "app/screens/themes/ThemeDocumentText.h"

#include "app/xml/XmlParser.h"
#include "platform/base/Log.h"
#include "platform/base/TextLimit.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <cmath>

namespace {

constexpr size_t kMaximumContentsLength = 4096;
constexpr size_t kMaximumTextLength = 32 * 1024;
constexpr size_t kMaximumDocumentSize = 1024 * 1024;

} // namespace

std::optional<std::string> themeText(const platform::XMLAttributes& attributes, const char* name)
{
    auto value = attributes.valueForName(name);
    if (!value)
        return std::nullopt;
    return std::string(platform::utf8PrefixOfAtMost(*value, kMaximumTextLength));
}

float themeFloat(std::string_view text)
{
    float value = platform::floatValueOfText(text);
    return std::isfinite(value) ? value : 0.0f;
}

void appendThemeContents(std::string& contents, std::string_view text)
{
    // The size is checked before the append, so the run that crosses the limit goes in whole:
    // 4,090 bytes plus a run of 100 makes 4,190, and later runs are dropped.
    if (contents.size() >= kMaximumContentsLength)
        return;
    contents += platform::trimWhitespaceAndNewlines(text);
}

void parseThemeDocument(const std::string& data, XmlHandler& handler)
{
    if (data.size() > kMaximumDocumentSize) {
        platform::logFormat("background set config builder error: %@",
            platform::format("document of %lu bytes is too large to read", static_cast<unsigned long>(data.size())));
        return;
    }
    // The handler is passed through a shared pointer with an empty owner, which deletes nothing,
    // so the caller keeps ownership.
    XmlParser parser;
    // The parser holds its handlers only while this call runs.
    parser.addXmlHandler(std::shared_ptr<XmlHandler>(std::shared_ptr<XmlHandler>(), &handler));
    std::optional<platform::XMLParseError> error;
    parser.parseXmlDataRequireTagParseError(data, std::nullopt, &error);
    if (error)
        platform::logFormat("background set config builder error: %@", error->description);
}
