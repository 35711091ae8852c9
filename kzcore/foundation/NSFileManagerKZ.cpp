/*
 * Works out the library's standard folders and joins names onto them. The four folder functions
 * share one table of slots: keptPath fills a slot on the first call and answers from it
 * afterwards. The document and private path functions take their base folder from there and leave
 * the joining to one common builder. A folder that cannot be made is reported in the log, not to
 * the caller.
 */
#include "kzcore/foundation/NSFileManagerKZ.h"

#include "kzcore/foundation/NSUUIDKZ.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/FileManager.h"

#include <mutex>

namespace fs = std::filesystem;

namespace NSFileManagerKZ {

namespace {

    // The folders are worked out once per process. The platform starts every test in a fresh
    // sandbox, so the kept paths are forgotten at each reset.
    struct StandardFolders {
        std::mutex lock;
        std::optional<fs::path> privateDocuments;
        std::optional<fs::path> documents;
        std::optional<fs::path> caches;
        std::optional<fs::path> temporary;

        StandardFolders()
        {
            // The hook takes the same lock as keptPath, so a reset cannot clear a slot while it is
            // being filled or copied.
            platform::SingletonRegistry::shared().addResetHook([this] {
                std::lock_guard guard(lock);
                privateDocuments.reset();
                documents.reset();
                caches.reset();
                temporary.reset();
            });
        }
    };

    StandardFolders& standardFolders()
    {
        // Never deleted, because the reset hook holds a raw pointer to this object.
        static auto* folders = new StandardFolders;
        return *folders;
    }

    template <typename Compute> fs::path keptPath(std::optional<fs::path> StandardFolders::*slot, Compute compute)
    {
        auto& folders = standardFolders();
        // The lock is held while compute runs, and std::mutex is not recursive: a compute function
        // that called keptPath again, even for another slot, would deadlock.
        std::lock_guard lock(folders.lock);
        auto& kept = folders.*slot;
        if (!kept)
            kept = compute();
        return *kept;
    }

    void createFolderWhenMissing(const fs::path& path)
    {
        auto fileManager = platform::FileManager::defaultManager();
        bool isDirectory = false;
        // A plain file at the path does not count as the folder; creation is then tried and its
        // error logged.
        if (fileManager->fileExistsAtPathIsDirectory(path, &isDirectory) && isDirectory)
            return;
        platform::FileError error;
        if (!fileManager->createDirectoryAtPathWithIntermediateDirectories(path, true, &error))
            platform::logFormat("Error creating directory path: %@", error.description);
    }

} // namespace

fs::path privateDocumentsPath()
{
    return keptPath(&StandardFolders::privateDocuments, [] {
        auto path = platform::Sandbox::library() / kPrivateDocumentsFolderName;
        // Runs only when the slot is filled. A folder deleted or not made at that point is not
        // tried again here until the next reset.
        createFolderWhenMissing(path);
        return path;
    });
}

fs::path documentsPath()
{
    return keptPath(&StandardFolders::documents, [] { return platform::Sandbox::documents(); });
}

fs::path cachePath()
{
    return keptPath(&StandardFolders::caches, [] { return platform::Sandbox::caches(); });
}

fs::path tempPath()
{
    return keptPath(&StandardFolders::temporary, [] { return platform::Sandbox::temporary(); });
}

fs::path fullyQualifiedTemporaryFileName() { return tempPath() / NSUUIDKZ::UUIDAsString(); }

fs::path fullyQualifiedDocumentPathForNameInSubDirectory(
    const std::optional<std::string>& name, const std::optional<std::string>& subDirectory)
{
    return buildPathUsingBaseDirWithSubDirectoryAndFileName(documentsPath(), subDirectory, name);
}

fs::path fullyQualifiedPrivatePathForNameInSubDirectory(
    const std::optional<std::string>& name, const std::optional<std::string>& subDirectory)
{
    return buildPathUsingBaseDirWithSubDirectoryAndFileName(privateDocumentsPath(), subDirectory, name);
}

fs::path buildPathUsingBaseDirWithSubDirectoryAndFileName(
    const fs::path& baseDir, const std::optional<std::string>& subDirectory, const std::optional<std::string>& fileName)
{
    auto path = baseDir;
    if (subDirectory) {
        // The sub-folder has to be relative: "a/b" extends the base, whereas an absolute path
        // would replace it under the rules of std::filesystem.
        path /= *subDirectory;
        createFolderWhenMissing(path);
    }
    if (fileName)
        path /= *fileName;
    return path;
}

} // namespace NSFileManagerKZ
