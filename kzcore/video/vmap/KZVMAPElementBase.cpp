/*
 * Passes one XML reader down and up a tree of element objects and gathers what goes wrong on the
 * way. An element holds its parent weakly and the reader strongly until it hands the reading back;
 * errors and issues climb the parent links to the top object. The static helpers turn document
 * text into times, addresses and bounded strings; a refused time is -1.0 and a refused address is
 * nothing, so callers must test for these.
 */
#include "kzcore/video/vmap/KZVMAPElementBase.h"

#include "kzcore/video/KZVideoTimeLimit.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"
#include "platform/values/Value.h"

#include <array>

void KZVMAPElementBase::initWithXmlParserAndParentAndAttributes(std::shared_ptr<platform::XMLParser> parser,
    const std::shared_ptr<KZVMAPElementBase>& parent, const Attributes& attributes)
{
    // Reader and parent are set before the attributes are read: an error found in loadAttributes()
    // needs the parent to reach the top object and the reader to stop it.
    m_parser = std::move(parser);
    m_parent = parent;
    loadAttributes(attributes);
    // Runs after the attributes, so an override that sets a field here overwrites what
    // loadAttributes() put in it.
    baseInitialization();
    if (m_parser)
        m_parser->setDelegate(sharedAs<KZVMAPElementBase>());
}

void KZVMAPElementBase::initWithXmlParserAndParent(
    std::shared_ptr<platform::XMLParser> parser, const std::shared_ptr<KZVMAPElementBase>& parent)
{
    initWithXmlParserAndParentAndAttributes(std::move(parser), parent, {});
}

void KZVMAPElementBase::initWithXmlParser(std::shared_ptr<platform::XMLParser> parser)
{
    initWithXmlParserAndParentAndAttributes(std::move(parser), nullptr, {});
}

void KZVMAPElementBase::parserParseErrorOccurred(platform::XMLParser&, const platform::XMLParseError& error)
{
    reportError(formatDescription(error));
}

void KZVMAPElementBase::resetParserDelegateToParent()
{
    // The reader is let go even when the parent is gone. An error this element reports later still
    // marks the tree but no longer aborts a reading.
    if (m_parser) {
        if (auto parent = m_parent.lock())
            m_parser->setDelegate(parent);
    }
    m_parser.reset();
}

std::shared_ptr<KZVMAPElementBase> KZVMAPElementBase::topObject()
{
    auto element = sharedAs<KZVMAPElementBase>();
    // The links are weak: an element whose parent has been destroyed ends the climb and counts as
    // the top itself.
    while (auto parent = element->parent())
        element = std::move(parent);
    return element;
}

void KZVMAPElementBase::setParseError(std::string text)
{
    if (m_report.exists() || !text.empty())
        m_report.get().parseError = std::move(text);
}

void KZVMAPElementBase::stopReader()
{
    if (!m_parser)
        return;
    m_parser->abortParsing(platform::XMLParseError { platform::XMLParseError::delegateAbortedParseError, parseError(),
        m_parser->lineNumber(), m_parser->columnNumber() });
}

void KZVMAPElementBase::reportError(const std::string& message) { reportErrorErrorCode(message, 1); }

void KZVMAPElementBase::reportErrorErrorCode(const std::string& message, int32_t errorCode)
{
    // The message must be stored before stopReader(), which copies it into the abort error.
    // Elements between this one and the top are not marked, and a later error replaces an earlier
    // one.
    m_invalid = true;
    m_report.get().parseError = message;
    m_errorCode = errorCode;
    auto top = topObject();
    top->m_invalid = true;
    top->m_report.get().parseError = message;
    top->m_errorCode = errorCode;
    stopReader();
}

void KZVMAPElementBase::reportIssue(const std::string& message)
{
    auto& issues = topObject()->m_report.get().issues;
    if (!issues)
        issues.emplace();
    issues->push_back(message);
}

bool KZVMAPElementBase::areRequiredAttributesMissingRequiredAttributesMissingAttributes(
    const Attributes& attributes, const std::vector<std::string>& required, std::vector<std::string>& missing) const
{
    missing.clear();
    for (auto& name : required) {
        if (!attributes.valueForName(name)) {
            missing.push_back(name);
            return true;
        }
    }
    return false;
}

double KZVMAPElementBase::computeTimeFromString(std::optional<std::string_view> text)
{
    if (!text)
        return -1.0;
    // The cut comes before the split, since the colon in a zone such as "+02:00" would add a
    // fourth piece. "00:01:30.5+02:00" gives 0 * 3600 + 1 * 60 + 30.5 = 90.5; a leading sign
    // leaves an empty text, a single piece, which is refused.
    auto time = text->substr(0, text->find_first_of("+-"));
    // Every ad has a duration, so the pieces are kept in place rather than in a list of their own.
    std::array<std::string_view, 3> pieces;
    size_t count = 0;
    size_t start = 0;
    while (true) {
        auto colon = time.find(':', start);
        // A fourth piece is refused before it could be written past the end of the array.
        if (count == pieces.size())
            return -1.0;
        pieces[count++] = time.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (count != pieces.size())
        return -1.0;
    double seconds = platform::doubleValueOfText(pieces[0]) * 3600 + platform::doubleValueOfText(pieces[1]) * 60
        + platform::doubleValueOfText(pieces[2]);
    return isTimeWithinLimit(seconds, *text) ? seconds : -1.0;
}

bool KZVMAPElementBase::isTimeWithinLimit(double seconds, std::string_view what)
{
    if (KZVideoIsTimeWithinLimit(seconds))
        return true;
    platform::logFormat("A VMAP time out of range was refused: %@", keptText(what));
    return false;
}

std::optional<platform::URL> KZVMAPElementBase::addressFromText(std::string_view text)
{
    auto url = platform::URL::create(text);
    if (!url || !url->isHTTP() || !url->host() || url->host()->empty())
        return std::nullopt;
    return url;
}

std::optional<platform::URL> KZVMAPElementBase::trimmedAddressFromText(std::string_view text)
{
    // Addresses mostly come without white space around them: a text that starts and ends with a
    // visible ASCII character is read as it stands, without a trimmed copy.
    auto isPlainEnd = [](char c) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed; such a
        // byte may belong to a Unicode space, so it takes the trimming path.
        return static_cast<unsigned char>(c) < 0x80 && !platform::isWhitespaceOrNewline(static_cast<char32_t>(c));
    };
    if (!text.empty() && isPlainEnd(text.front()) && isPlainEnd(text.back()))
        return addressFromText(text);
    return addressFromText(platform::trimWhitespaceAndNewlines(text));
}

void KZVMAPElementBase::appendText(std::string& buffer, std::string_view text)
{
    // Also keeps the subtraction below from wrapping around. With 65530 bytes held, a text of 10
    // bytes adds its first 6.
    if (buffer.size() >= kMaximumTextLength)
        return;
    buffer.append(text.substr(0, kMaximumTextLength - buffer.size()));
}

std::string KZVMAPElementBase::keptText(std::string_view text)
{
    return std::string(text.substr(0, kMaximumTextLength));
}

int64_t KZVMAPElementBase::integerAttribute(const Attributes& attributes, std::string_view name)
{
    auto value = attributes.valueForName(name);
    return value ? platform::longLongValueOfText(*value) : 0;
}

bool KZVMAPElementBase::isTrueAttribute(const Attributes& attributes, std::string_view name)
{
    return attributes.valueForName(name) == "true";
}

std::string KZVMAPElementBase::formatNameList(const std::vector<std::string>& names)
{
    auto list = platform::Value::makeArray();
    for (auto& name : names)
        list.append(platform::Value(name));
    return platform::format("%@", list);
}
