/*
 * Turns the events of an XML parse into beacons and base addresses. parseDocument makes this
 * object the parser's delegate; a start event creates an object or opens a dictionary entry with
 * the null value, the text events collect, and the end event puts the text where it belongs. One
 * text buffer serves all elements, so an element ended inside another leaves the outer one without
 * text. The current beacon and set element outlive their end tags and apply until the next one
 * starts. Nothing is cleared between documents: a second one adds to the first.
 */
#include "app/beacons/NRVBeaconServiceParserDelegate.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconURL.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"

#include <charconv>
#include <cmath>

namespace {

constexpr const char* kSetBefore = "setbefore";
constexpr const char* kSetAfter = "setafter";

} // namespace

double NRVBeaconServiceParserDelegate::rateLimitFromAttribute(const std::string& attribute)
{
    // from_chars reads a leading number and stops there, so text after it is ignored: "3ss" loses
    // one "s" and the "3s" left reads as 3, and "7 s" reads as 7.
    std::string_view text(attribute);
    if (!text.empty() && text.back() == 's')
        text.remove_suffix(1);
    // from_chars skips no blanks and takes no plus sign, so both are cut first; " 4" would
    // otherwise fail and give 0.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    (void)end;
    // "1e999" comes back as an out-of-range error, but "nan" and "inf" are read without one, so
    // the finite check is needed too.
    if (error != std::errc() || !std::isfinite(seconds))
        return 0;
    return seconds;
}

bool NRVBeaconServiceParserDelegate::parseDocument(const std::string& document, platform::XMLParseError* error)
{
    auto parser = platform::XMLParser::createWithData(document);
    parser.setShouldProcessNamespaces(false);
    parser.setDelegate(sharedAs<NRVBeaconServiceParserDelegate>());
    try {
        if (parser.parse())
            return true;
    } catch (const platform::Exception& exception) {
        if (exception.name() != kNRVBeaconParsingErrorName)
            throw;
        if (error) {
            *error = platform::XMLParseError { platform::XMLParseError::delegateAbortedParseError,
                exception.name() + ": " + exception.reason(), parser.lineNumber(), parser.columnNumber() };
        }
        return false;
    }
    if (error)
        *error = parser.parserError().value_or(platform::XMLParseError {});
    return false;
}

// Decides by the last set element started, whether or not it has ended. A `var` needs the same
// choice at its start and at its end: `<var name="X">x<setafter/></var>` inside `setbefore` opens
// an entry in one dictionary and looks for it in the other, which raises the parsing error.
platform::Value* NRVBeaconServiceParserDelegate::currentVariables()
{
    if (!m_currentBeacon || !m_currentSetElement)
        return nullptr;
    if (*m_currentSetElement == kSetBefore)
        return &m_currentBeacon->setBefore();
    if (*m_currentSetElement == kSetAfter)
        return &m_currentBeacon->setAfter();
    return nullptr;
}

void NRVBeaconServiceParserDelegate::openEntry(
    platform::Value& dictionary, const std::string& name, const std::shared_ptr<NRVBeacon>& owner)
{
    auto& open = m_openEntries[&dictionary];
    // The open entry goes last, so an element opened inside another one is the one its end fills.
    if (auto* existing = dictionary.find(name)) {
        // Only a null entry is still open. One already filled has had its name taken from the
        // list, so replacing it leaves nothing behind to count.
        if (existing->isNull())
            ++open.reopened;
        dictionary.remove(platform::Value(name));
    }
    dictionary.set(name, platform::Value());
    open.owner = owner;
    open.names.push_back(name);
}

// Works from the end of the list. With A opened inside A the names are A, A and `reopened` is 1:
// the first call returns the inner A, and once that is filled the second call pops the outer A,
// sees text instead of null, lowers `reopened` to 0 and returns nothing.
std::optional<std::string> NRVBeaconServiceParserDelegate::takeLastOpenEntry(const platform::Value& dictionary)
{
    auto found = m_openEntries.find(&dictionary);
    if (found == m_openEntries.end())
        return std::nullopt;
    auto& open = found->second;
    while (!open.names.empty()) {
        std::string name = std::move(open.names.back());
        open.names.pop_back();
        if (!open.reopened)
            return name;
        // The last place of a name is its current one: a name left behind comes up only once its
        // entry was filled or removed, and is passed over.
        auto* entry = dictionary.find(name);
        if (entry && entry->isNull())
            return name;
        --open.reopened;
    }
    return std::nullopt;
}

void NRVBeaconServiceParserDelegate::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    platform::XMLParser& parser, const std::string& elementName, const std::string&, const std::string&,
    const platform::XMLAttributes& attributes)
{
    if (elementName == "baseurl") {
        auto name = attributes.valueForName("name");
        if (!name) {
            platform::log("Malformed <baseurl> element: missing a \"name\" attribute.");
            parser.abortParsing();
            return;
        }
        openEntry(m_baseURLs, *name, nullptr);
        // An empty text, not none: an element without content then gives "", while none means that
        // a nested element took the text.
        m_currentElementContents = std::string();
    } else if (elementName == "beacon") {
        auto name = attributes.valueForName("name");
        if (!name) {
            platform::log("Malformed <beacon> tag: missing a \"name\" attribute.");
            parser.abortParsing();
            return;
        }
        auto beacon = std::make_shared<NRVBeacon>();
        if (auto rateLimit = attributes.valueForName("rateLimit"))
            beacon->setRateLimit(rateLimitFromAttribute(*rateLimit));
        // Entered at the start tag, so a beacon of the same name read earlier is dropped whole,
        // not merged.
        m_beacons[*name] = beacon;
        m_currentBeacon = std::move(beacon);
        m_currentElementContents = std::string();
        m_currentURL = nullptr;
    } else if (elementName == "url") {
        auto baseURLName = attributes.valueForName("baseurl");
        if (!baseURLName) {
            platform::log("Malformed <url> tag: missing a \"baseurl\" attribute.");
            parser.abortParsing();
            return;
        }
        auto url = std::make_shared<NRVBeaconURL>();
        url->setBaseURLName(*baseURLName);
        // An address before the first beacon belongs to nothing: its text is read and dropped.
        if (m_currentBeacon)
            m_currentBeacon->addUrlsObject(url);
        m_currentURL = std::move(url);
        m_currentElementContents = std::string();
    } else if (elementName == "var") {
        auto name = attributes.valueForName("name");
        if (!name) {
            platform::log("Malformed <var> tag: missing a \"name\" attribute.");
            parser.abortParsing();
            return;
        }
        // Compares an optional, so before the first set element it differs from both names and the
        // parse is aborted.
        if (m_currentSetElement != kSetBefore && m_currentSetElement != kSetAfter) {
            platform::log("Unexpected <var> tag: should be either in a <setbefore> or a <setafter> tag.");
            parser.abortParsing();
            return;
        }
        // Without a beacon nothing is opened, so the end of the element fails the parse.
        if (auto* variables = currentVariables())
            openEntry(*variables, *name, m_currentBeacon);
        m_currentElementContents = std::string();
    } else if (elementName == "log" || elementName == "alert") {
        m_currentElementContents = std::string();
    } else if (elementName == kSetBefore || elementName == kSetAfter) {
        m_currentSetElement = elementName;
    }
}

void NRVBeaconServiceParserDelegate::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "baseurl") {
        replaceNullKeyWithElementContentsInDictionary(&m_baseURLs);
    } else if (elementName == "url") {
        if (m_currentURL)
            m_currentURL->setFragment(m_currentElementContents);
        // Ends the collecting: text is dropped until another start tag opens a buffer, and an
        // enclosing `var` or `baseurl` finds no text at its end.
        m_currentElementContents.reset();
        m_currentURL = nullptr;
    } else if (elementName == "log") {
        if (m_currentBeacon)
            m_currentBeacon->setLogMessage(m_currentElementContents);
        m_currentElementContents.reset();
    } else if (elementName == "alert") {
        if (m_currentBeacon)
            m_currentBeacon->setAlertMessage(m_currentElementContents);
        m_currentElementContents.reset();
    } else if (elementName == "var") {
        replaceNullKeyWithElementContentsInDictionary(currentVariables());
    }
}

void NRVBeaconServiceParserDelegate::parserFoundCharacters(platform::XMLParser&, const std::string& text)
{
    if (m_currentElementContents)
        m_currentElementContents->append(text);
}

void NRVBeaconServiceParserDelegate::parserFoundCDATA(platform::XMLParser&, const std::string& bytes)
{
    if (m_currentElementContents)
        m_currentElementContents->append(bytes);
}

void NRVBeaconServiceParserDelegate::replaceNullKeyWithElementContentsInDictionary(platform::Value* dictionary)
{
    std::optional<platform::Value> openKey;
    if (dictionary && dictionary->dictionary()) {
        // Also comes up empty when every recorded name is used up; the search below then finds no
        // null value and the parsing error follows.
        if (auto name = takeLastOpenEntry(*dictionary)) {
            openKey = platform::Value(std::move(*name));
        } else {
            // A dictionary that this reader did not fill: its entries are searched.
            for (auto& [key, value] : *dictionary->dictionary()) {
                if (value.isNull())
                    openKey = key;
            }
        }
    }
    if (!openKey) {
        platform::Exception::raise(kNRVBeaconParsingErrorName, "There is no null key in the dictionary: %@",
            dictionary ? formatDescription(*dictionary) : std::string("(null)"));
    }
    // In `<var name="Z">z<log>inner</log></var>` the log starts a new buffer over "z" and clears
    // it at its end, so Z has no text left and its entry is removed.
    if (m_currentElementContents) {
        dictionary->set(std::move(*openKey), platform::Value(std::move(*m_currentElementContents)));
        m_currentElementContents.reset();
    } else {
        dictionary->remove(*openKey);
    }
}
