/*
 * Turns a VMAP body, downloaded or handed in, into an element tree and reports the outcome through
 * one of two callbacks. A download ends in parseDataWithCallbackParseError, which checks the size,
 * lets readDocument build the tree and then picks the callback by the invalid flag. For the
 * reader, this object is the first delegate: it accepts a VMAP root, makes the root element from
 * it, and marks itself invalid for other roots.
 */
#include "kzcore/video/vmap/KZVMAPParser.h"

#include "kzcore/video/vmap/KZVMAPElement.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/net/HTTPClient.h"
#include "platform/runloop/DispatchQueue.h"

namespace {

KZVMAPParseError makeError(int code, const char* reason)
{
    return { KZVMAPParseError::kDomain, code,
        platform::Value::makeDictionary({ { KZVMAPParseError::kParserErrorKey, reason } }) };
}

// Ad servers write the schema-instance attributes (xsi:noNamespaceSchemaLocation on the VAST
// element) without declaring their prefix, which a reader with namespaces on refuses as an unbound
// prefix. Such a document gets the prefix's usual declaration on its root element.
std::string withSchemaInstancePrefixDeclared(std::string bytes)
{
    // A plain search of the whole text: a document that does not use the prefix, or declares it
    // anywhere, is returned unchanged.
    if (bytes.find("xsi:") == std::string::npos || bytes.find("xmlns:xsi") != std::string::npos)
        return bytes;
    size_t at = bytes.find('<');
    while (at != std::string::npos && at + 1 < bytes.size()) {
        // The declaration, processing instructions, comments and a document type come before the root.
        std::string_view rest(bytes.data() + at, bytes.size() - at);
        // Picks the string that closes a construct before the root; null means the root itself
        // starts here. The comment test must come before the "<!" test: in "<!-- <x> <y> -->" the
        // search would otherwise stop at the first ">" and take <y> for the root.
        const char* end = rest.starts_with("<?") ? "?>"
            : rest.starts_with("<!--")           ? "-->"
            : rest.starts_with("<!")             ? ">"
                                                 : nullptr;
        if (!end) {
            // The declaration goes right behind the element name: "<VMAP>" becomes "<VMAP
            // xmlns:xsi=...>".
            size_t nameEnd = bytes.find_first_of(" \t\r\n/>", at + 1);
            if (nameEnd != std::string::npos)
                bytes.insert(nameEnd, " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
            break;
        }
        size_t close = bytes.find(end, at + 2);
        // A construct that is not closed ends the loop, and the text stays unchanged.
        at = close == std::string::npos ? close : bytes.find('<', close);
    }
    return bytes;
}

} // namespace

std::shared_ptr<KZVMAPParser> KZVMAPParser::parserWithURLCompleteCallbackErrorCallback(
    const std::optional<platform::URL>& xmlUrl, CompleteCallback parseComplete, ErrorCallback errorCallback)
{
    // Both checks run before the parser is made, so a refused call sends no request.
    if (!xmlUrl)
        throw platform::AssertionFailure("Invalid parameter not satisfying: xmlUrl != nil");
    if (!parseComplete)
        throw platform::AssertionFailure("Invalid parameter not satisfying: parseComplete != nil");
    auto parser = std::make_shared<KZVMAPParser>();
    parser->initWithUrl(*xmlUrl);
    parser->parseWithCallbackParseError(std::move(parseComplete), std::move(errorCallback));
    return parser;
}

void KZVMAPParser::initWithUrl(platform::URL url) { m_xmlUrl = std::move(url); }

void KZVMAPParser::parseWithCallbackParseError(CompleteCallback parseComplete, ErrorCallback errorCallback)
{
    auto* current = platform::DispatchQueue::current();
    auto queue = current ? current->shared_from_this() : platform::DispatchQueue::main();
    // The completion keeps the parser and both callbacks until it has run.
    auto self = sharedAs<KZVMAPParser>();
    std::lock_guard lock(m_parseSyncObj);
    m_downloadTask = platform::HTTPClient::shared()->send(
        platform::HTTPRequest(*m_xmlUrl),
        [self, completeCallback = std::move(parseComplete), errorCallback = std::move(errorCallback)](
            const platform::HTTPResult& result) {
            self->m_downloadTask = nullptr;
            // The answer may already be waiting in the queue when cancel() runs; the flag then
            // keeps both callbacks from running.
            if (self->m_isCancelled)
                return;
            if (result.error) {
                platform::logFormat("Failed to download a VMAP doc: %@", *result.error);
                if (errorCallback)
                    errorCallback(makeError(0, KZVMAPParseError::kDataFailedToDownload));
                return;
            }
            // Whatever the status, the body that came is read.
            self->parseDataWithCallbackParseError(result.body, completeCallback, errorCallback);
        },
        queue);
}

void KZVMAPParser::cancel()
{
    m_isCancelled = true;
    // The member is emptied before the client is called, so a second cancel() has no task left to
    // give up.
    if (auto task = std::exchange(m_downloadTask, nullptr))
        platform::HTTPClient::shared()->cancel(task);
}

void KZVMAPParser::parseDataWithCallbackParseError(
    std::string bytes, const CompleteCallback& completeCallback, const ErrorCallback& errorCallback)
{
    // A body of exactly the maximum size is still read.
    if (bytes.size() > kMaximumDocumentSize)
        failWith(
            platform::format("The VMAP document is too large (%lu bytes).", static_cast<unsigned long>(bytes.size())));
    else
        readDocument(std::move(bytes));
    if (invalid()) {
        platform::logFormat("Failed to parse a vmap doc:%@", parseError());
        // The callback gets the general reason; the precise one is in the log and in parseError().
        if (errorCallback)
            errorCallback(makeError(errorCode(), KZVMAPParseError::kDataFailedToParse));
        return;
    }
    completeCallback(m_vmapDocument);
}

void KZVMAPParser::readDocument(std::string bytes)
{
    auto reader = std::make_shared<platform::XMLParser>(
        platform::XMLParser::createWithData(withSchemaInstancePrefixDeclared(std::move(bytes))));
    setParser(reader);
    // setElementMemory takes a raw pointer, so the member keeps the memory owned. Both must be set
    // before parse() starts making elements.
    m_elementMemory = KZVMAPObjectMemory::create();
    setElementMemory(m_elementMemory.get());
    // With namespaces on, "vmap:VMAP" arrives as "VMAP", the name the root check compares with.
    reader->setShouldProcessNamespaces(true);
    reader->setDelegate(sharedAs<KZVMAPElementBase>());
    reader->parse();
    if (!invalid() && !m_vmapDocument)
        failWith("Root node is not VMAP");
    // Tested again because the line above may just have failed a document without a root, and
    // finishDocument needs one.
    if (!invalid())
        m_vmapDocument->finishDocument();
}

void KZVMAPParser::failWith(std::string reason)
{
    setInvalid(true);
    setParseError(std::move(reason));
    // No reader exists yet when a first document is refused for its size.
    if (auto& reader = parser())
        reader->abortParsing();
}

void KZVMAPParser::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    platform::XMLParser&, const std::string& elementName, const std::string&, const std::string&, const Attributes&)
{
    if (elementName != "VMAP") {
        failWith("Root node is not VMAP");
        return;
    }
    // The VMAP element's own attributes (its version) are not read.
    m_vmapDocument
        = createWithXmlParserAndParentAndAttributes<KZVMAPElement>(parser(), sharedAs<KZVMAPElementBase>(), {});
}

void KZVMAPParser::parserDidEndElementNamespaceURIQualifiedName(
    platform::XMLParser&, const std::string&, const std::string&, const std::string&)
{
    // Without a root element the reason set at the start tag must stay.
    if (!m_vmapDocument)
        return;
    setInvalid(m_vmapDocument->invalid());
    setParseError(m_vmapDocument->parseError());
}

void KZVMAPParser::parserFoundCharacters(platform::XMLParser&, const std::string&)
{
    failWith("VMAP node has text instead of subnodes.");
}

void KZVMAPParser::parserParseErrorOccurred(platform::XMLParser&, const platform::XMLParseError& error)
{
    setInvalid(true);
    setParseError(formatDescription(error));
}
