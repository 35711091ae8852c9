#pragma once

#include "platform/base/Object.h"
#include "platform/net/XMLParser.h"
#include "platform/values/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class NRVBeacon;
class NRVBeaconURL;

// Reads the beacon configuration document: named base addresses, and beacons with their
// addresses, variables, rate limit and messages. Element and attribute names are compared
// exactly as written (the document is read without namespace processing).
//
// A broken document ends the parse: a missing required attribute aborts it after logging why, and
// nesting that leaves a variable without its open entry raises kNRVBeaconParsingErrorName.
class NRVBeaconServiceParserDelegate : public platform::Object, public platform::XMLParserDelegate {
    PLATFORM_OBJECT(NRVBeaconServiceParserDelegate, platform::Object)
public:
    static constexpr const char* kNRVBeaconParsingErrorName = "com.norvane.parsingError";

    NRVBeaconServiceParserDelegate() = default;

    // Reads the document (UTF-8) with this reader; true when it was read whole. On failure the
    // error says why: the platform parser's error, or the reader's own parsing error.
    bool parseDocument(const std::string& document, platform::XMLParseError* error = nullptr); // parseDocument:error:

    // Beacon name to beacon.
    const std::map<std::string, std::shared_ptr<NRVBeacon>>& beacons() const { return m_beacons; }
    // Base-address name to text (the null value while its element is open).
    const platform::Value& baseURLs() const { return m_baseURLs; }

    const std::shared_ptr<NRVBeacon>& currentBeacon() const { return m_currentBeacon; }
    const std::shared_ptr<NRVBeaconURL>& currentURL() const { return m_currentURL; }
    const std::optional<std::string>& currentElementContents() const { return m_currentElementContents; }
    const std::optional<std::string>& currentSetElement() const { return m_currentSetElement; }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName,
        const platform::XMLAttributes&) override; // parser:didStartElement:namespaceURI:qualifiedName:attributes:
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI,
        const std::string& qualifiedName) override; // parser:didEndElement:namespaceURI:qualifiedName:
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override; // parser:foundCharacters:
    void parserFoundCDATA(platform::XMLParser&, const std::string&) override; // parser:foundCDATA:

    // Fills the entry of an open element (the one holding the null value) with the collected
    // text, or removes it when a nested element has taken the text. Raises the parsing error when
    // no entry is open; a missing dictionary counts as one without an open entry.
    void replaceNullKeyWithElementContentsInDictionary(
        platform::Value* dictionary); // replaceNullKeyWithElementContentsInDictionary:

    // "5s", "2.5", "10s": one trailing "s" is cut and the rest read as a number; text that does not
    // begin with a number, or reads as no finite number, gives 0 (no limit).
    static double rateLimitFromAttribute(const std::string&);

private:
    // The names of the entries of one dictionary that hold the null value, in the order they were
    // opened, which is their order in the dictionary (an entry opened again moves to the end): the last
    // one is the entry the next end fills. An entry opened again while open leaves its earlier name
    // behind; `reopened` counts those, which are passed over.
    struct OpenEntries {
        // The beacon that owns the dictionary (none for the base addresses), kept alive until the
        // reader goes so that no later dictionary takes its address.
        std::shared_ptr<NRVBeacon> owner;
        std::vector<std::string> names;
        size_t reopened { 0 };
    };

    // The dictionary of the current beacon that `var` elements fill, or nullptr.
    platform::Value* currentVariables();
    void openEntry(platform::Value& dictionary, const std::string& name, const std::shared_ptr<NRVBeacon>& owner);
    // The name of the last entry of the dictionary that holds the null value, and forgets it as open.
    std::optional<std::string> takeLastOpenEntry(const platform::Value& dictionary);

    std::map<std::string, std::shared_ptr<NRVBeacon>> m_beacons;
    platform::Value m_baseURLs { platform::Value::makeDictionary() };
    std::shared_ptr<NRVBeacon> m_currentBeacon;
    std::shared_ptr<NRVBeaconURL> m_currentURL;
    std::optional<std::string> m_currentElementContents;
    std::optional<std::string> m_currentSetElement;
    // Found by the dictionary's address, so a document of many variables costs one look-up an element
    // rather than a walk through the variables read so far.
    std::unordered_map<const platform::Value*, OpenEntries> m_openEntries;
};
