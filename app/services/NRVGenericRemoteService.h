#pragma once

#include "app/services/NRVGenericService.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The base of the services whose data is one downloaded file. The file lives in the service's own
// folder ("Library/Private Documents/<class name>"); a first copy ships among the main bundle's
// resources (named after the class, typed by the file's extension) and is put in place whenever no
// file exists, so the service has data from its first start on. Every refresh downloads the file
// again from the server of the service's mode (the Info.plist array named after the class) and
// hands it to `loadFromCache`, which every concrete service implements.
//
// The class name that names the folder, the resource and the keys is only known once the concrete
// object exists, so the creation steps run in `makeService`, right after construction.
class NRVGenericRemoteService : public NRVGenericService {
    PLATFORM_OBJECT(NRVGenericRemoteService, NRVGenericService)
public:
    static constexpr const char* kRemoteServiceException = "Remote Service Exception";
    static constexpr const char* kGenericRemoteServiceException = "Generic Remote Service Exception";
    // User default: the version number recorded when the file was last thrown away on an upgrade.
    static constexpr const char* kPreviousAppVersionKeyFormat = "previousAppVersion_%@";
    // User default: a stamp of the server addresses the Info.plist gives the service, recorded when
    // the service is made; a start whose addresses differ forgets the last refresh date.
    static constexpr const char* kServersStampKeyFormat = "serversStamp_%@";
    static constexpr const char* kPrivateDocumentsFolderName = "Private Documents";
    static constexpr const char* kDefaultCachedFileName = "config.xml";

    // The one instance of a concrete service, made once (thread-safe) through `makeService`.
    template <typename T> static std::shared_ptr<T> sharedInstanceOf()
    {
        return platform::singletonMadeOnce<T>([] { return makeService<T>(); });
    }

    // Constructs the service and runs the creation steps: the upgrade removal, the first copy and,
    // when `automaticProcessingAtInit`, the first load queued in the background. Raises "Remote
    // Service Exception" when the first copy cannot be put in place.
    template <typename T> static std::shared_ptr<T> makeService()
    {
        auto service = std::make_shared<T>();
        service->prepareCachedFile();
        return service;
    }

    NRVGenericRemoteService();

    // Whether creation loads the file.
    virtual bool automaticProcessingAtInit() const { return true; }
    // Whether a new version of the application throws the downloaded file away.
    virtual bool removeTargetOnUpgrade() const { return false; }
    // The service's folder, created with its parents and marked as excluded from backup each time
    // it is asked for.
    virtual std::filesystem::path baseCachePath() const;
    virtual std::string cachedFileName() const { return kDefaultCachedFileName; }
    virtual std::filesystem::path fullyQualifiedPathToCachedFile() const;

    // The server of the mode from the Info.plist array named after the class; a mode past the end
    // falls back to production (index 0). Raises "Generic Remote Service Exception" for a missing
    // or empty array and a negative mode.
    virtual platform::URL URLForMode(int32_t mode) const; // URLForMode:

    // Downloads the file from the server of the current mode (production unless the diagnostic
    // mode is on) and loads it once it is in place.
    void refresh() override;

    // Reads the file and sets `ready` once the data is in place. Runs on the main queue after a
    // download and on a background queue at creation; the base raises the abstract-class exception.
    virtual void loadFromCache(const std::filesystem::path&); // loadFromCache:
    // Whether a downloaded document's text is one this service can load; one that is not never
    // replaces the last good file.
    virtual bool isUsableDownloadedDocument(const std::string&) const { return true; }

    // The version text as the upgrade test counts it (major x 10000 + minor x 100 + patch).
    static uint32_t upgradeVersionNumber(const std::string& versionText);

protected:
    // The creation steps after construction (see `makeService`): the servers' check, the upgrade
    // removal, the first copy and the first load.
    void prepareCachedFile();
    // For a load that found the kept file unreadable: the file is set aside once as
    // "<file>.damaged" with one log line, and the first copy takes its place until the next refresh
    // fetches a fresh one, so no later start reads and refuses it again. Answers whether the first
    // copy is in place (to be loaded instead). Never called for the first copy itself.
    bool replaceDamagedCachedFile(const std::filesystem::path& target, const std::string& reason);
    // Reports whether the download succeeded, once the file is loaded or the download failed.
    void refreshWithCompletion(std::function<void(bool succeeded)>) override;

private:
    // The kept file names the servers it came from (its pictures, its clips' thumbnails). When the
    // Info.plist names other servers for the service than when it was last made (a configuration
    // given or dropped), its last refresh date is forgotten, so it fetches the new servers' file at
    // this start rather than keeping addresses that nobody answers until its next timed refresh.
    void forgetRefreshDateWhenServersChanged();
    void removeTargetFileAfterUpgrade(const std::filesystem::path& target);
    // Where the kept file is to be read: `target`, the first copy put there when it was missing, or
    // the first copy in the bundle when the disk refused the copy. Raises when the bundle lacks it.
    std::filesystem::path copyFirstCopyIfMissing(const std::filesystem::path& target);
    // The mode whose server a refresh asks: the service's own in diagnostic mode, else production.
    int32_t refreshMode() const;
};
