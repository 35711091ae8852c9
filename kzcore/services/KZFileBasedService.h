#pragma once

#include "kzcore/services/KZRefreshableService.h"
#include "platform/base/Progress.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The base of the services configured by one document that we publish on a server. Three sources,
// best first: the last accepted download (kept under the library's private documents folder), the
// first copy among the core library's resources, and a fresh download on every tick of the
// service's refresh rule. Every copy passes the common envelope check before the subclass sees it.
//
// A download lands in a file beside the cached copy and replaces it only once the subclass has
// accepted it; a refused download is deleted, so the last accepted configuration always survives.
class KZFileBasedService : public KZRefreshableService {
    PLATFORM_OBJECT(KZFileBasedService, KZRefreshableService)
public:
    static constexpr const char* kInvalidInitializer = "Invalid Initializer";
    static constexpr const char* kInvalidServiceImplementation = "Invalid Service Implementation";

    enum FileType : int { JSON = 0, XML = 1, PropertyList = 2 };

    // "js", "xml" or "plist"; another file type raises "Invalid Initializer".
    std::string fileExtension() const;
    // Loads the best local copy: the cached download, else the resource copy.
    void serviceDidRegister() override;
    // Downloads a fresh copy from the server of the current mode.
    void refresh() override;

    virtual int fileType() const { return JSON; }
    // Abstract: the lowest document version the service accepts.
    virtual std::string fileVersion() const;
    // Reads, checks and hands over one document; whether the service accepted it.
    bool updateServiceFromFile(const std::filesystem::path&); // updateServiceFromFile:
    // Abstract: applies a checked document; whether the service accepted it.
    virtual bool updateServiceWithJSON(const platform::Value& root); // updateServiceWithJSON:
    virtual bool updateServiceWithPList(const platform::Value& dictionary); // updateServiceWithPList:

    // "<private documents>/services/<class name>/configuration.<extension>".
    std::filesystem::path configurationPath() const;
    // Where a download waits while it is checked.
    std::filesystem::path downloadPath() const;
    // The first copy among the resources, when there is one: "<class name>.<extension>" in the
    // core library's resource bundle.
    virtual std::optional<std::filesystem::path> resourceConfigurationPath() const;

    // How far the document asked of the server at the latest refresh got: the local copies say
    // nothing of it (a first copy may hold no configuration at all). A download that failed, and
    // a document the service refused, failed; a refresh without an address asks nothing.
    enum class ServerDocument { NotAsked, OnItsWay, Taken, Failed };
    ServerDocument serverDocument() const;
    // The work of the latest download (its request, its delivery and what taking the document
    // starts), which a wait for the server's document hears; none before the first.
    platform::Progress::ActivityId serverDocumentWork() const;

protected:
    // A service that takes each document once, by a stamp it keeps, may know the bytes of the one
    // it took last: a copy with those bytes (the download of an unchanged document) is then passed
    // over unread, as it would be passed over once read. Others keep the defaults: every copy is read.
    virtual bool hasTakenDocument(std::string_view) const { return false; }
    // The bytes of a JSON document the service has just taken from a file.
    virtual void tookDocument(std::string&&) { }

private:
    // `asked` counts the refreshes that asked the server, this download's among them.
    void downloadSucceeded(const std::filesystem::path& downloaded, uint64_t asked);
    void setServerDocument(uint64_t asked, ServerDocument);
    void removeFile(const std::filesystem::path&);

    mutable std::mutex m_pathLock;
    mutable std::optional<std::filesystem::path> m_configurationPath;
    mutable std::mutex m_serverDocumentLock;
    uint64_t m_serverDocumentsAsked { 0 };
    ServerDocument m_serverDocument { ServerDocument::NotAsked };
    std::shared_ptr<platform::Progress::Activity> m_serverDocumentWork;
};
