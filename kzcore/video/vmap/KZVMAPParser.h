#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPParseError.h"

#include <functional>
#include <mutex>

class KZVMAPElement;

namespace platform {
class HTTPTask;
}

// Downloads a VMAP document and reads it into its element tree. It is the top object of the tree:
// the fatal error that ended a parse and the issues of the whole document end up here, so callers
// keep the parser to read `issues` after the document arrived.
//
// Exactly one callback runs per parse, on the queue that was current when the parse started;
// a failure with no error callback runs none.
class KZVMAPParser : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPParser, KZVMAPElementBase)
public:
    using CompleteCallback = std::function<void(const std::shared_ptr<KZVMAPElement>&)>;
    using ErrorCallback = std::function<void(const KZVMAPParseError&)>;

    // Documents larger than this are refused unread.
    static constexpr size_t kMaximumDocumentSize = 4 * 1024 * 1024;

    // Makes a parser and starts its download; the answer is read later. The address and the
    // completion are required.
    static std::shared_ptr<KZVMAPParser> parserWithURLCompleteCallbackErrorCallback(
        const std::optional<platform::URL>& xmlUrl, CompleteCallback parseComplete,
        ErrorCallback errorCallback); // parserWithURL:completeCallback:errorCallback:

    void initWithUrl(platform::URL);
    void parseWithCallbackParseError(CompleteCallback, ErrorCallback); // parseWithCallback:parseError:
    // Gives up the download still out, if any: its answer is not read and neither callback runs.
    void cancel();
    // Reads a document that is already here and runs the callback at once.
    void parseDataWithCallbackParseError(std::string bytes, const CompleteCallback&, const ErrorCallback&);
    // Reads the bytes into the tree (`vmapDocument`, or `invalid` with the reason) without the size
    // check of a downloaded document and without callbacks.
    void readDocument(std::string bytes);

    const std::optional<platform::URL>& xmlUrl() const { return m_xmlUrl; }
    const std::shared_ptr<KZVMAPElement>& vmapDocument() const { return m_vmapDocument; }

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
    void parserFoundCharacters(platform::XMLParser&, const std::string&) override;
    void parserParseErrorOccurred(platform::XMLParser&, const platform::XMLParseError&) override;

private:
    void failWith(std::string reason);

    std::mutex m_parseSyncObj;
    std::shared_ptr<platform::HTTPTask> m_downloadTask;
    bool m_isCancelled { false };
    std::optional<platform::URL> m_xmlUrl;
    std::shared_ptr<KZVMAPElement> m_vmapDocument;
    // The memory of the elements of the document read last.
    std::shared_ptr<KZVMAPObjectMemory> m_elementMemory;
};
