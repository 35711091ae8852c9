#include "app/startup/NRVRunHousekeeping.h"

#include "app/services/NRVMasterService.h"
#include "app/services/NRVNetworkService.h"
#include "kzcore/services/KZServiceManager.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/values/PropertyList.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <optional>

namespace NRVRunHousekeeping {

std::optional<platform::Value> readConfigurationFile(const std::filesystem::path& file, std::string& error)
{
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(file);
    if (!bytes) {
        error = "cannot read the configuration file " + file.string();
        return std::nullopt;
    }
    std::string reason;
    auto configuration = platform::PropertyList::parse(*bytes, &reason);
    if (!configuration || !configuration->isDictionary()) {
        error = "the configuration file " + file.string() + " is not a property list dictionary"
            + (reason.empty() ? "" : ": " + reason);
        return std::nullopt;
    }
    return configuration;
}

bool isApplicationTemporaryName(const std::string& name)
{
    // 8-4-4-4-12 hexadecimal digits.
    if (name.size() != 36)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        bool isDash = i == 8 || i == 13 || i == 18 || i == 23;
        if (isDash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

namespace {

std::vector<std::filesystem::path> applicationTemporaryFiles()
{
    auto folder = platform::Sandbox::temporary();
    std::vector<std::filesystem::path> found;
    auto names = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (auto& name : names.value_or(std::vector<std::string>())) {
        if (isApplicationTemporaryName(name))
            found.push_back(folder / name);
    }
    return found;
}

} // namespace

size_t sweepTemporaryFiles()
{
    auto files = platform::FileManager::defaultManager();
    size_t removed = 0;
    for (auto& path : applicationTemporaryFiles()) {
        if (files->removeItemAtPath(path))
            ++removed;
    }
    if (removed)
        platform::logFormat("Removed %lu temporary files of the application", static_cast<unsigned long>(removed));
    return removed;
}

bool isInterruptedRunFileName(const std::string& name)
{
    if (platform::FileManager::isTemporaryWriteName(name))
        return true;
    size_t dot = name.rfind('.');
    return name.size() > 2 && name[0] == '.' && dot != std::string::npos && dot > 1 && dot + 1 < name.size()
        && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot + 1), name.end(),
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

size_t sweepInterruptedWrites()
{
    auto files = platform::FileManager::defaultManager();
    auto library = platform::Sandbox::library();
    size_t removed = files->removeTemporaryWriteFilesInFolder(platform::Sandbox::preferences(), false)
        + files->removeTemporaryWriteFilesInFolder(platform::Sandbox::caches(), false)
        + files->removeTemporaryWriteFilesInFolder(library / "Private Documents", true)
        + files->removeTemporaryWriteFilesInFolder(library / "PrivateDocuments", true);
    // The settings file's temporary name of earlier builds.
    std::error_code error;
    if (std::filesystem::remove(platform::Sandbox::caches() / "com.norvane.settings.plist.tmp", error))
        ++removed;
    auto bundle = platform::Sandbox::temporary() / "Norvane.app";
    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::recursive_directory_iterator(bundle, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        if (!it->is_directory(statusError) && isInterruptedRunFileName(it->path().filename().string()))
            found.push_back(it->path());
    }
    for (auto& path : found) {
        if (std::filesystem::remove(path, error))
            ++removed;
    }
    if (removed)
        platform::logFormat(
            "Removed %lu files of writes that a stopped run left unfinished", static_cast<unsigned long>(removed));
    return removed;
}

std::string textWithSampleAuthorities(
    std::string_view text, const std::string& authority, const AuthoritySource& secureAuthority)
{
    std::optional<std::string> secure;
    constexpr std::string_view kLoopback = "127.0.0.1:";
    constexpr std::string_view kSecureScheme = "https://";
    std::string changed;
    changed.reserve(text.size());
    size_t copied = 0;
    for (size_t at = text.find(kLoopback); at != std::string_view::npos; at = text.find(kLoopback, at + 1)) {
        size_t end = at + kLoopback.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // Another address that ends in these digits ("10.127.0.0.1:80") is not loopback's.
        bool isPartOfAnother = at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '.');
        if (end == at + kLoopback.size() || isPartOfAnother)
            continue;
        bool isSecure = at >= kSecureScheme.size() && text.substr(at - kSecureScheme.size(), kSecureScheme.size()) == kSecureScheme;
        changed.append(text.substr(copied, at - copied));
        if (isSecure && !secure)
            secure = secureAuthority();
        changed.append(isSecure ? *secure : authority);
        copied = end;
        at = end - 1;
    }
    changed.append(text.substr(copied));
    return changed;
}

size_t rewriteKeptSampleAddresses(const std::string& authority, const AuthoritySource& secureAuthority)
{
    // Asked once for all the documents.
    std::optional<std::string> secure;
    AuthoritySource secureOnce = [&] {
        if (!secure)
            secure = secureAuthority();
        return *secure;
    };
    auto folder = platform::Sandbox::library() / "Private Documents";
    auto files = platform::FileManager::defaultManager();
    size_t rewritten = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->file_size(statusError) > kMaximumKeptDocumentSize)
            continue;
        auto bytes = files->contentsAtPath(it->path());
        if (!bytes || std::find(bytes->begin(), bytes->end(), uint8_t(0)) != bytes->end())
            continue;
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        auto changed = textWithSampleAuthorities(text, authority, secureOnce);
        if (changed == text)
            continue;
        platform::FileError writeError;
        if (files->writeDataToPathAtomically(
                platform::Value::Data(changed.begin(), changed.end()), it->path(), true, &writeError))
            ++rewritten;
        else
            platform::logFormat("Could not rewrite the servers of %@: %@", it->path().string(), writeError.description);
    }
    if (rewritten)
        platform::logFormat("Kept documents naming earlier sample servers now name this run's: %lu files",
            static_cast<unsigned long>(rewritten));
    return rewritten;
}

std::function<bool()> beginStoppingServices()
{
    NRVMasterService::sharedInstance()->shutdown();
    auto downloads = NRVNetworkService::sharedInstance()->queue();
    downloads->cancelAllOperations();
    KZServiceManager::stopServicesOfSharedManager();
    // The core library's stop pass runs on the main queue; this turn comes after it.
    auto isPassDone = std::make_shared<std::atomic<bool>>(false);
    platform::DispatchQueue::main()->async([isPassDone] { isPassDone->store(true); });
    // A cancelled download removes its file in its failure callback, a main-queue turn after it ends.
    return [isPassDone, downloads] {
        return isPassDone->load() && downloads->operationCount() == 0 && applicationTemporaryFiles().empty();
    };
}

} // namespace NRVRunHousekeeping
