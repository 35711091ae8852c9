/*
 * Drives expat over a document held in memory or read from a file and turns its callbacks into
 * delegate events. parse() creates a Run, which owns the expat parser and the gathered text, lets
 * it look at the first four bytes, then feeds it the input. Expat's static callbacks get the Run
 * back through the user data pointer, and all events pass through deliver(), which stops them
 * after an abort or exception. Results stay in m_error, while the Run is destroyed when parse()
 * ends, so positions and aborting work only during a parse.
 */
#include "platform/net/XMLParser.h"

#include "platform/base/Format.h"
#include "platform/net/UTF32Decoder.h"
#include "platform/net/XMLEncodingConverter.h"

#include <cstring>
#include <exception>
// The library is built with DTD support; this unlocks its entity-expansion limits.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>
#include <fstream>

namespace platform {

namespace {

    // With namespaces on, expat hands names as "address<sep>local<sep>prefix".
    constexpr char namespaceSeparator = '\x01';
    // Also keeps each length well within the int that XML_Parse takes.
    constexpr size_t fileChunkSize = 64 * 1024;

} // namespace

// Linear search for an exact match; the name must be spelled as stored, prefix included when
// namespaces are on.
std::optional<std::string> XMLAttributes::valueForName(std::string_view name) const
{
    for (auto& [entryName, value] : m_entries) {
        if (entryName == name)
            return value;
    }
    return std::nullopt;
}

std::string formatDescription(const XMLParseError& error)
{
    return format("%s (%s error %d, line %lu, column %lu)", error.description, XMLParseError::domain, error.code,
        error.line, error.column);
}

// The state of one running parse. Text is gathered here and handed on in runs, so the delegate sees
// the same runs whatever the chunks expat happened to read.
struct XMLParser::Run {
    // A plain reference, so the parser must stay where it is for as long as the parse runs.
    XMLParser& owner;
    XML_Parser expat { nullptr };
    std::string text;
    bool isInCDATA { false };
    std::string cdata;
    bool isAborted { false };
    std::exception_ptr exception;
    // Set only when the document's start shows UTF-32; its presence makes feed() decode before
    // calling expat.
    std::optional<UTF32Decoder> utf32;
    std::string decoded;

    explicit Run(XMLParser& parser)
        : owner(parser)
    {
    }
    ~Run()
    {
        if (expat)
            XML_ParserFree(expat);
    }

    struct Name {
        std::string elementName;
        std::string namespaceURI;
        std::string qualifiedName;
    };

    // Namespace mode gives one to three parts. "urn:n", "a" and "p" become local name "a", address
    // "urn:n" and qualified name "p:a". Without a third part there is no prefix and the qualified
    // name is the local one; a single part means no namespace.
    Name splitName(const char* raw) const
    {
        if (!owner.m_shouldProcessNamespaces)
            return { raw, {}, {} };
        std::string_view all(raw);
        auto first = all.find(namespaceSeparator);
        if (first == std::string_view::npos)
            return { std::string(all), {}, std::string(all) };
        Name name;
        name.namespaceURI = all.substr(0, first);
        auto rest = all.substr(first + 1);
        auto second = rest.find(namespaceSeparator);
        if (second == std::string_view::npos) {
            name.elementName = rest;
            name.qualifiedName = rest;
        } else {
            name.elementName = rest.substr(0, second);
            name.qualifiedName = std::string(rest.substr(second + 1)) + ":" + name.elementName;
        }
        return name;
    }

    std::string attributeName(const char* raw) const
    {
        if (!owner.m_shouldProcessNamespaces)
            return raw;
        auto name = splitName(raw);
        return name.qualifiedName.empty() ? name.elementName : name.qualifiedName;
    }

    // Expat may still make a few callbacks after XML_StopParser, so this check is what keeps them
    // from the delegate.
    bool canDeliver() const { return !isAborted && !exception; }

    // Calls the current delegate, keeping any exception until expat has returned.
    template <typename Call> void deliver(Call&& call)
    {
        if (!canDeliver())
            return;
        // Locked anew for each event, which picks up a replaced delegate and keeps the current one
        // alive during its call. If it is gone, the event is dropped and parsing goes on.
        auto delegate = owner.m_delegate.lock();
        if (!delegate)
            return;
        // An exception must not unwind through expat's C frames; parse() rethrows it later.
        try {
            call(*delegate);
        } catch (...) {
            exception = std::current_exception();
            XML_StopParser(expat, XML_FALSE);
        }
    }

    // The run is handed on from where it was gathered and then emptied, so its room serves the next.
    void flushText()
    {
        if (text.empty())
            return;
        deliver([&](XMLParserDelegate& delegate) { delegate.parserFoundCharacters(owner, text); });
        text.clear();
    }

    // Looks at the input byte where the current event starts. Outside CDATA a raw "&" is not
    // well-formed, so finding one there means the characters come from a reference. Without an
    // input context the answer is false and the text simply joins the run.
    bool isAtEntityReference() const
    {
        int offset = 0;
        int size = 0;
        const char* context = XML_GetInputContext(expat, &offset, &size);
        if (context && offset >= 0 && offset < size)
            return context[offset] == '&';
        return false;
    }

    static void startElement(void* user, const XML_Char* rawName, const XML_Char** attributes)
    {
        auto& run = *static_cast<Run*>(user);
        // Text before the tag has to reach the delegate before the element does.
        run.flushText();
        auto name = run.splitName(rawName);
        XMLAttributes list;
        // Names and values alternate in one array that ends with a null name.
        for (size_t i = 0; attributes[i]; i += 2)
            list.append(run.attributeName(attributes[i]), attributes[i + 1]);
        run.deliver([&](XMLParserDelegate& delegate) {
            delegate.parserDidStartElementNamespaceURIQualifiedNameAttributes(
                run.owner, name.elementName, name.namespaceURI, name.qualifiedName, list);
        });
    }

    static void endElement(void* user, const XML_Char* rawName)
    {
        auto& run = *static_cast<Run*>(user);
        run.flushText();
        auto name = run.splitName(rawName);
        run.deliver([&](XMLParserDelegate& delegate) {
            delegate.parserDidEndElementNamespaceURIQualifiedName(
                run.owner, name.elementName, name.namespaceURI, name.qualifiedName);
        });
    }

    static void characters(void* user, const XML_Char* bytes, int length)
    {
        auto& run = *static_cast<Run*>(user);
        // Expat may report one stretch of text in several calls, so the pieces are collected until
        // endCDATA.
        if (run.isInCDATA) {
            run.cdata.append(bytes, length);
            return;
        }
        if (run.isAtEntityReference()) {
            // An entity reference is a run of its own, as the readers expect.
            run.flushText();
            run.text.assign(bytes, length);
            run.flushText();
            return;
        }
        run.text.append(bytes, length);
    }

    static void startCDATA(void* user)
    {
        auto& run = *static_cast<Run*>(user);
        run.flushText();
        run.isInCDATA = true;
        run.cdata.clear();
    }

    static void endCDATA(void* user)
    {
        auto& run = *static_cast<Run*>(user);
        run.isInCDATA = false;
        // Swapping leaves `cdata` empty for the next section. An empty section is still reported,
        // as an empty block.
        std::string block;
        block.swap(run.cdata);
        run.deliver([&](XMLParserDelegate& delegate) { delegate.parserFoundCDATA(run.owner, block); });
    }

    // Comments and processing instructions end a text run without being reported.
    static void comment(void* user, const XML_Char*) { static_cast<Run*>(user)->flushText(); }
    // So "x<?p?>y" arrives as two runs, "x" and "y".
    static void processingInstruction(void* user, const XML_Char*, const XML_Char*)
    {
        static_cast<Run*>(user)->flushText();
    }

    // A document in UTF-32 reaches expat as UTF-8, which then overrides what its declaration says.
    void setUp(std::string_view start)
    {
        if (auto order = UTF32Decoder::byteOrderOfDocument(start))
            utf32.emplace(*order);
        const char* encoding = utf32 ? "UTF-8" : nullptr;
        expat = owner.m_shouldProcessNamespaces ? XML_ParserCreateNS(encoding, namespaceSeparator)
                                                : XML_ParserCreate(encoding);
        if (!expat)
            throw std::bad_alloc();
        XMLEncodingConverter::installForParser(expat);
        // Makes expat add the prefix as a third part of each name; without it splitName() could
        // not rebuild the qualified name.
        if (owner.m_shouldProcessNamespaces)
            XML_SetReturnNSTriplet(expat, 1);
        XML_SetUserData(expat, this);
        XML_SetElementHandler(expat, startElement, endElement);
        XML_SetCharacterDataHandler(expat, characters);
        XML_SetCdataSectionHandler(expat, startCDATA, endCDATA);
        XML_SetCommentHandler(expat, comment);
        XML_SetProcessingInstructionHandler(expat, processingInstruction);
        // No external DTD is read, and with no handler for external entity references expat skips
        // them, as the platform's parser does: nothing outside the document is ever loaded.
        XML_SetParamEntityParsing(expat, XML_PARAM_ENTITY_PARSING_NEVER);
        // The ratio counts only past the threshold: a 2,000-byte document may grow beyond 16 times
        // its size while the total stays below 65,536 bytes.
        XML_SetBillionLaughsAttackProtectionActivationThreshold(expat, entityExpansionThreshold);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(expat, maximumEntityAmplification);
    }

    // Translates expat's last error into the platform's codes where one fits.
    XMLParseError expatError() const
    {
        XMLParseError error;
        auto code = XML_GetErrorCode(expat);
        switch (code) {
        case XML_ERROR_NO_ELEMENTS:
            error.code = XMLParseError::documentStartError;
            break;
        case XML_ERROR_TAG_MISMATCH:
            error.code = XMLParseError::notWellBalancedError;
            break;
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        case XML_ERROR_RECURSIVE_ENTITY_REF:
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
            error.code = XMLParseError::entityExpansionError;
            break;
        default:
            // The offset keeps expat's own codes apart from the platform's: an invalid token, 4 in
            // expat, becomes 1004.
            error.code = 1000 + static_cast<int>(code);
            break;
        }
        const char* text = XML_ErrorString(code);
        error.description = text ? text : "unknown error";
        error.line = XML_GetCurrentLineNumber(expat);
        // Expat counts columns from 0 but lines from 1, so only the column is shifted.
        error.column = XML_GetCurrentColumnNumber(expat) + 1;
        return error;
    }

    // Feeds one chunk; false when the parse stopped.
    bool feed(const char* bytes, size_t length, bool isFinal)
    {
        if (utf32) {
            // decode() appends, so the last chunk's text must go first. A final chunk that ends
            // inside a character is an error too.
            decoded.clear();
            if (!utf32->decode(std::string_view(bytes, length), decoded) || (isFinal && !utf32->isAtCharacterEnd())) {
                if (!owner.m_error)
                    owner.m_error
                        = XMLParseError { XMLParseError::internalError, "The document is not well-formed UTF-32.",
                              XML_GetCurrentLineNumber(expat), XML_GetCurrentColumnNumber(expat) + 1 };
                return false;
            }
            bytes = decoded.data();
            length = decoded.size();
        }
        auto status = XML_Parse(expat, bytes, static_cast<int>(length), isFinal);
        if (status == XML_STATUS_OK)
            return true;
        // Stopping expat makes XML_Parse fail as well; that failure must not be recorded over the
        // delegate's own error or exception.
        if (exception || isAborted)
            return false;
        if (!owner.m_error)
            owner.m_error = expatError();
        return false;
    }
};

// Defaulted here rather than in the header because destroying m_run needs the complete Run.
XMLParser::XMLParser() = default;
XMLParser::XMLParser(XMLParser&&) noexcept = default;
XMLParser& XMLParser::operator=(XMLParser&&) noexcept = default;
XMLParser::~XMLParser() = default;

XMLParser XMLParser::createWithData(std::string bytes)
{
    XMLParser parser;
    parser.m_bytes = std::move(bytes);
    return parser;
}

// Only stores the path. The file is opened in parse(), so a missing one shows up there as
// fileReadError.
XMLParser XMLParser::createWithContentsOfFile(std::filesystem::path path)
{
    XMLParser parser;
    parser.m_file = std::move(path);
    return parser;
}

bool XMLParser::parse()
{
    // A parser serves one parse at a time; starting another from inside a callback is a misuse.
    if (m_run)
        return false;
    // Clears the last outcome, so the same parser can run again.
    m_error.reset();
    m_run = std::make_unique<Run>(*this);
    auto& run = *m_run;
    std::optional<std::ifstream> file;
    std::string start;
    if (m_file) {
        // Only a regular file: a pipe in its place would be waited on for ever.
        std::error_code statusError;
        file.emplace();
        // With an error code, a missing file answers false instead of throwing; the stream then
        // stays closed and is reported below.
        if (std::filesystem::is_regular_file(*m_file, statusError))
            file->open(*m_file, std::ios::binary);
        if (file->is_open()) {
            start.resize(4);
            file->read(start.data(), static_cast<std::streamsize>(start.size()));
            start.resize(static_cast<size_t>(file->gcount()));
            // A file shorter than four bytes has set the end and fail flags, which must be cleared
            // before the stream can rewind and be read in full.
            file->clear();
            file->seekg(0);
        }
    } else {
        start = m_bytes.substr(0, 4);
    }
    // Must come before the first event, since a delegate may ask for the position or abort from
    // it, and both use expat.
    run.setUp(start);
    run.deliver([&](XMLParserDelegate& delegate) { delegate.parserDidStartDocument(*this); });

    bool isFine = true;
    if (m_file) {
        auto& input = *file;
        if (!input.is_open() || !input) {
            m_error = XMLParseError { XMLParseError::fileReadError, format("Cannot read %s", m_file->string()), 0, 0 };
            isFine = false;
        }
        std::string chunk(fileChunkSize, '\0');
        while (isFine) {
            input.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            auto count = static_cast<size_t>(input.gcount());
            // A short read sets the stream's fail state. A file of exactly 131,072 bytes gives two
            // full chunks and then an empty final one, which tells expat the document has ended.
            bool isFinal = !input;
            if (input.bad()) {
                m_error
                    = XMLParseError { XMLParseError::fileReadError, format("Cannot read %s", m_file->string()), 0, 0 };
                isFine = false;
                break;
            }
            isFine = run.feed(chunk.data(), count, isFinal);
            if (isFinal)
                break;
        }
    } else {
        isFine = run.feed(m_bytes.data(), m_bytes.size(), true);
    }

    if (run.exception) {
        // Copied out because the Run that holds it is destroyed first; clearing m_run lets the
        // parser be used again after the throw.
        auto exception = run.exception;
        m_run.reset();
        std::rethrow_exception(exception);
    }
    // An aborted parse gets neither the end event nor the error event.
    if (isFine && !run.isAborted) {
        run.flushText();
        run.deliver([&](XMLParserDelegate& delegate) { delegate.parserDidEndDocument(*this); });
    } else if (m_error && !run.isAborted) {
        // A copy, because the delegate may call abortParsing() from this event and replace m_error
        // while still reading its argument.
        auto error = *m_error;
        run.deliver([&](XMLParserDelegate& delegate) { delegate.parserParseErrorOccurred(*this, error); });
    }
    // The closing events can throw too, after the check above has passed.
    if (run.exception) {
        auto exception = run.exception;
        m_run.reset();
        std::rethrow_exception(exception);
    }
    m_run.reset();
    return !m_error;
}

void XMLParser::abortParsing(std::optional<XMLParseError> error)
{
    // Does nothing outside a parse, and the first abort wins over later ones.
    if (!m_run || m_run->isAborted)
        return;
    if (!error) {
        error = XMLParseError { XMLParseError::delegateAbortedParseError, "The parse was aborted by its delegate.",
            lineNumber(), columnNumber() };
    }
    m_error = std::move(error);
    // Set before expat is stopped, so feed() takes the failure that follows for an abort.
    m_run->isAborted = true;
    XML_StopParser(m_run->expat, XML_FALSE);
}

unsigned long XMLParser::lineNumber() const { return m_run ? XML_GetCurrentLineNumber(m_run->expat) : 0; }

unsigned long XMLParser::columnNumber() const { return m_run ? XML_GetCurrentColumnNumber(m_run->expat) + 1 : 0; }

} // namespace platform
