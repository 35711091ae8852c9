/*
 * Loads a service's configuration document from disk and refreshes it from a server. At
 * registration the cached copy is tried first and the resource copy second; later each refresh()
 * downloads to a separate path, and downloadSucceeded() passes the file through the same
 * updateServiceFromFile() before moving it over the cached copy. That function picks the reader by
 * file type and ends in the subclass's hook or parser callbacks. A counter, a state and an
 * activity, all under one lock, describe the latest download, so answers to earlier ones leave the
 * state alone. The cached path has its own lock.
 */
#include "kzcore/services/KZFileBasedService.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/foundation/NSObjectKZ.h"
#include "kzcore/services/network/KZDownloadOperation.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/refresh/KZPersistentTimeBasedRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/XMLParser.h"
#include "platform/values/JSON.h"
#include "platform/values/PropertyList.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Copies the bytes unchanged, without decoding them; a failed read is passed on as no value.
std::optional<std::string> readFile(const fs::path& path)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace

std::string KZFileBasedService::fileExtension() const
{
    switch (fileType()) {
    case JSON:
        return "js";
    case XML:
        return "xml";
    case PropertyList:
        return "plist";
    }
    // fileType() is a virtual that returns a plain int, so a subclass can give a number outside
    // the enumeration; such a number ends here.
    platform::Exception::raise(kInvalidInitializer, "Unknown filetype");
}

fs::path KZFileBasedService::configurationPath() const
{
    // Formed on first use rather than in the constructor, where the class name is still the base's.
    std::lock_guard lock(m_pathLock);
    // Formed once and then kept, so the class name and file type of the first call decide the path
    // for the object's lifetime.
    if (!m_configurationPath) {
        m_configurationPath = NSFileManagerKZ::privateDocumentsPath() / "services" / NSObjectKZ::className(*this)
            / ("configuration." + fileExtension());
    }
    return *m_configurationPath;
}

fs::path KZFileBasedService::downloadPath() const
{
    auto path = configurationPath();
    // Changes only the returned copy of the path: "configuration.js" becomes
    // "configuration.js.download" in the same folder, which lets the finished file be renamed into
    // place.
    return path.replace_extension(fileExtension() + ".download");
}

std::optional<fs::path> KZFileBasedService::resourceConfigurationPath() const
{
    std::shared_ptr<platform::Bundle> bundle;
    try {
        bundle = NSBundleKZ::kzCoreBundle();
    } catch (const platform::Exception& exception) {
        // Without its resource bundle the service still runs, on its subclass's defaults.
        platform::log(exception.reason());
        return std::nullopt;
    }
    return bundle->pathForResourceOfType(NSObjectKZ::className(*this), fileExtension());
}

// A failed removal is logged and otherwise ignored; callers carry on as if the file were gone.
void KZFileBasedService::removeFile(const fs::path& path)
{
    platform::FileError error;
    if (!platform::FileManager::defaultManager()->removeItemAtPath(path, &error))
        platform::logFormat("Error removing file: %@", error.description);
}

void KZFileBasedService::serviceDidRegister()
{
    KZRefreshableService::serviceDidRegister();
    bool isLoaded = false;
    auto cached = configurationPath();
    auto files = platform::FileManager::defaultManager();
    // A folder or a pipe in its place would stop every download from replacing it.
    if (files->isNonFileAtPath(cached))
        platform::setAsideDamagedFile(cached, "The kept configuration of " + name(), "it is no file",
            "the resource copy is used until a fresh one is fetched");
    if (files->fileExistsAtPath(cached)) {
        isLoaded = updateServiceFromFile(cached);
        // A cached copy the service did not accept is deleted, so the next start does not try it
        // again.
        if (!isLoaded)
            removeFile(cached);
    }
    if (isLoaded)
        return;
    if (auto resource = resourceConfigurationPath()) {
        // The resource copy is never deleted. If it is refused, the service stays on the values it
        // was built with.
        if (!updateServiceFromFile(*resource))
            platform::logFormat("Unable to load default configuration: %@", resource->string());
    } else
        platform::logFormat("Unable to find default configuration: %@", nullptr);
}

void KZFileBasedService::refresh()
{
    platform::logFormat("Refreshing %@", name());
    auto url = URLForCurrentMode();
    // Leaves before the counter and state are touched, so the answer of the previous download
    // still stands.
    if (!url) {
        platform::logFormat("No valid address to refresh %@ from", name());
        return;
    }
    // A tick of the refresh rule belongs to no step of the program: the download is work of its own,
    // which whoever waits for the server's document hears.
    auto work = std::make_shared<platform::Progress::Activity>();
    uint64_t asked = 0;
    {
        std::lock_guard lock(m_serverDocumentLock);
        // Each request takes the next number and carries it into its callbacks, which is how a
        // late answer is recognised.
        asked = ++m_serverDocumentsAsked;
        m_serverDocument = ServerDocument::OnItsWay;
        m_serverDocumentWork = work;
    }
    // The callbacks hold the service weakly, so a pending download does not keep it alive; if it
    // is gone by then, the answer is dropped.
    std::weak_ptr<KZFileBasedService> weakSelf = weakAs<KZFileBasedService>();
    auto operation = KZDownloadOperation::downloadOperationWithURLRequestToPathSuccessFailure(
        platform::HTTPRequest(*url), downloadPath(),
        [weakSelf, asked](const platform::HTTPRequest&, const fs::path& path) {
            if (auto self = weakSelf.lock())
                self->downloadSucceeded(path, asked);
        },
        [weakSelf, asked](const platform::HTTPRequest& request, const fs::path& path, const platform::Error& error) {
            platform::logFormat("Error retrieving %@ for %@, Error: %@", request, path.string(), error);
            if (auto self = weakSelf.lock())
                self->setServerDocument(asked, ServerDocument::Failed);
        });
    // Must be in place before the operation is enqueued, so that the request counts as part of
    // this download's activity rather than of whatever is current in the caller.
    platform::Progress::Scope scope(work->identifier());
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

void KZFileBasedService::setServerDocument(uint64_t asked, ServerDocument document)
{
    // What an earlier download brought is not the latest one's answer.
    std::lock_guard lock(m_serverDocumentLock);
    // With two downloads under way the count is 2, so an answer carrying 1 changes nothing and the
    // state stays OnItsWay until the second answers.
    if (asked == m_serverDocumentsAsked)
        m_serverDocument = document;
}

KZFileBasedService::ServerDocument KZFileBasedService::serverDocument() const
{
    std::lock_guard lock(m_serverDocumentLock);
    return m_serverDocument;
}

platform::Progress::ActivityId KZFileBasedService::serverDocumentWork() const
{
    std::lock_guard lock(m_serverDocumentLock);
    return m_serverDocumentWork ? m_serverDocumentWork->identifier() : platform::Progress::kNone;
}

// The number matters only to the recorded state: an accepted document is applied and cached
// whichever refresh asked for it.
void KZFileBasedService::downloadSucceeded(const fs::path& downloaded, uint64_t asked)
{
    // The document is tried from the download path, so a refusal costs only the downloaded file
    // and the cached copy is not touched.
    if (!updateServiceFromFile(downloaded)) {
        platform::log("Unable to load new configuration, removing it");
        removeFile(downloaded);
        setServerDocument(asked, ServerDocument::Failed);
        return;
    }
    // Taken, whether or not it can be kept for the next start.
    setServerDocument(asked, ServerDocument::Taken);
    // One rename replaces the accepted copy, so there is never a moment without a cached copy.
    platform::FileError error;
    // On failure the service keeps running on the new document and the state stays Taken, but the
    // older cached copy remains and the refresh rule is not completed.
    if (!platform::FileManager::defaultManager()->replaceItemAtPathWithFinishedFile(
            configurationPath(), downloaded, &error)) {
        platform::logFormat("Failed to move downloaded config file to destination folder: %@", error.description);
        removeFile(downloaded);
        return;
    }
    // Reached only once the document is both accepted and stored. Other kinds of rule make the
    // cast null and need no notice.
    if (auto rule = std::dynamic_pointer_cast<KZPersistentTimeBasedRefreshRule>(refreshRule()))
        rule->refreshComplete();
}

// Returns false for a file that cannot be read, parsed or accepted, and raises for a service that
// does not fit its declared file type. Nothing here deletes the file; that is left to the callers.
bool KZFileBasedService::updateServiceFromFile(const fs::path& path)
{
    PLATFORM_ASSERT(!path.empty(), "Target file cannot be nil");
    switch (fileType()) {
    case JSON: {
        auto bytes = readFile(path);
        if (!bytes) {
            platform::logFormat("Could not load contents of file: %@", path.string());
            return false;
        }
        // Asked before parsing, so a document known by its bytes counts as accepted without the
        // hook running again.
        if (hasTakenDocument(*bytes))
            return true;
        std::string description;
        auto json = platform::JSON::parse(*bytes, &description);
        if (!json) {
            platform::logFormat("Error loading JSON: %@", description);
            return false;
        }
        std::optional<std::vector<std::string>> errors;
        // Checks the envelope against the service's lowest version, so the hook below sees only
        // documents that passed.
        auto root = validateJSONWithMinimumVersionErrors(json, fileVersion(), &errors);
        if (!root) {
            platform::log("Error processing JSON");
            return false;
        }
        if (!updateServiceWithJSON(*root))
            return false;
        // Only after the hook has accepted: bytes recorded for a refused document would make the
        // next identical copy look taken.
        tookDocument(std::move(*bytes));
        return true;
    }
    case XML: {
        // The service itself must be the parser's delegate. Taking a shared pointer to it requires
        // that the service is already owned by one.
        auto delegate = std::dynamic_pointer_cast<platform::XMLParserDelegate>(shared_from_this());
        if (!delegate)
            platform::Exception::raise(kInvalidServiceImplementation,
                "Service declares that it handles XML files, but does not implement NSXMLParserDelegate");
        auto bytes = readFile(path);
        if (!bytes) {
            platform::logFormat("Could not load contents of file: %@", path.string());
            return false;
        }
        auto parser = platform::XMLParser::createWithData(std::move(*bytes));
        parser.setDelegate(delegate);
        // Content reaches the service through the delegate callbacks while parsing runs, so there
        // is no separate hook and the result is the parser's own.
        return parser.parse();
    }
    case PropertyList: {
        auto bytes = readFile(path);
        auto dictionary = bytes ? platform::PropertyList::parse(*bytes) : std::nullopt;
        // An unreadable file, a malformed one and a root that is not a dictionary share one
        // message and one result.
        if (!dictionary || !dictionary->isDictionary()) {
            platform::logFormat("Could not load contents of file: %@", path.string());
            return false;
        }
        return updateServiceWithPList(*dictionary);
    }
    }
    platform::Exception::raise(kInvalidServiceImplementation, "Unknown filetype");
}

// Called only on the JSON path, so XML and property list services can leave it out.
std::string KZFileBasedService::fileVersion() const
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "fileVersion");
}

// Needed by services of type JSON, which is the default type; without an override the first valid
// document raises.
bool KZFileBasedService::updateServiceWithJSON(const platform::Value&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "updateServiceWithJSON:");
}

// Reached only when the file type is PropertyList.
bool KZFileBasedService::updateServiceWithPList(const platform::Value&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "updateServiceWithPList:");
}
