#include "platform/base/Sandbox.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

    std::mutex& homeLock()
    {
        static std::mutex* lock = new std::mutex;
        return *lock;
    }

    std::filesystem::path& homePath()
    {
        static auto* path = new std::filesystem::path;
        return *path;
    }

    // The error every write into the home answers for the rest of the run; 0 while it takes writes.
    // Changed with the home's lock held, read without it by `writeRefusal`, which every writer of
    // every thread asks.
    std::atomic<int>& homeRefusal()
    {
        static std::atomic<int> refusal = 0;
        return refusal;
    }

    // The folders this run made and may take away whatever the home's refusal; with the home's
    // lock held. A run makes a few at most.
    std::vector<std::filesystem::path>& foldersMadeByTheRun()
    {
        static auto* folders = new std::vector<std::filesystem::path>;
        return *folders;
    }

    // Whether `path` is `folder` or lies below it, by their names alone.
    bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
    {
        return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
    }

    // The path from `home` on ("." for the home itself), nothing for one outside it. It may walk
    // both paths' links, so it is asked with no lock held: a thread set aside in a walk (the sweep
    // of ended runs' folders, at the lowest priority, may be for long) holds nobody up.
    std::optional<std::filesystem::path> pathInHome(
        const std::filesystem::path& path, const std::filesystem::path& home)
    {
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error).lexically_normal();
        if (error)
            return std::nullopt;
        if (isInside(absolute, home))
            return absolute.lexically_relative(home);
        // A path that the file layer resolved (a store's, handed to SQLite with the links of its
        // folders resolved) names a home reached through a link by the folder it leads to; a path
        // named through a link leads into a home set by its resolved name.
        auto resolvedHome = std::filesystem::weakly_canonical(home, error);
        if (error)
            return std::nullopt;
        if (isInside(absolute, resolvedHome))
            return absolute.lexically_relative(resolvedHome);
        auto resolved = std::filesystem::weakly_canonical(absolute, error);
        if (error || resolved == absolute || !isInside(resolved, resolvedHome))
            return std::nullopt;
        return resolved.lexically_relative(resolvedHome);
    }

    // Without a trailing separator, whose empty last name no path below the folder has.
    std::filesystem::path withoutTrailingSeparator(std::filesystem::path folder)
    {
        if (!folder.has_filename() && folder.has_relative_path())
            return folder.parent_path();
        return folder;
    }

    // Not a folder, and nothing can be made inside it.
    constexpr const char* kNoFolderParent = "/dev/null";

    void createStandardFolders(const std::filesystem::path& home)
    {
        std::error_code error;
        for (auto sub : { "Library/Caches", "Library/Preferences", "Documents", "tmp" })
            std::filesystem::create_directories(home / sub, error);
    }

    // A program that never names its home (a fuzz target, a tool) shares no folder with another
    // process and leaves none behind: its own, in the temporary folder, removed at its exit, and
    // those of such programs that were killed go as it makes its own.
    std::filesystem::path defaultHome()
    {
        auto temporary = systemTemporaryFolder();
        sweepEndedProcessFolders(temporary, Sandbox::kDefaultHomePrefix);
        auto made = makeProcessFolder(temporary, Sandbox::kDefaultHomePrefix);
        if (!made.empty())
            return made;
        // Where none can be made, the stores find no folder and keep what they hold in memory. The
        // home then lies under a device file, where no folder can ever be made: a name of the
        // temporary folder could be taken by anyone, as a link to a folder of theirs.
        return std::filesystem::path(kNoFolderParent)
            / (std::string(Sandbox::kDefaultHomePrefix) + std::to_string(::getpid()) + "-unmade");
    }

} // namespace

std::filesystem::path Sandbox::home()
{
    {
        std::lock_guard lock(homeLock());
        if (!homePath().empty())
            return homePath();
    }
    // Made with no lock held: the sweep of the temporary folder before it asks the home's refusal
    // at each removal. A home set meanwhile wins; the folder made here then goes at the process's exit.
    auto made = defaultHome();
    std::lock_guard lock(homeLock());
    if (homePath().empty()) {
        homePath() = made;
        createStandardFolders(homePath());
    }
    return homePath();
}

std::filesystem::path Sandbox::reachedFolder(const std::filesystem::path& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return withoutTrailingSeparator(path.lexically_normal());
    // The part that exists goes through realpath, which takes each link and ".." as the system does.
    auto reached = std::filesystem::weakly_canonical(absolute, error);
    return withoutTrailingSeparator(error ? absolute.lexically_normal() : reached);
}

void Sandbox::setHome(const std::filesystem::path& path, bool createsStandardFolders)
{
    std::lock_guard lock(homeLock());
    homePath() = withoutTrailingSeparator(std::filesystem::absolute(path).lexically_normal());
    homeRefusal() = 0;
    foldersMadeByTheRun().clear();
    if (createsStandardFolders)
        createStandardFolders(homePath());
}

void Sandbox::refuseWritesForTheRun(int errorNumber)
{
    std::lock_guard lock(homeLock());
    homeRefusal() = errorNumber > 0 ? errorNumber : EROFS;
}

std::optional<int> Sandbox::writeRefusal(const std::filesystem::path& path)
{
    // A home that takes writes answers without the lock.
    if (!homeRefusal().load())
        return std::nullopt;
    std::filesystem::path home;
    int refusal;
    {
        std::lock_guard lock(homeLock());
        home = homePath();
        refusal = homeRefusal().load();
    }
    if (!refusal || home.empty() || !pathInHome(path, home))
        return std::nullopt;
    return refusal;
}

Sandbox::EntriesRefusal::EntriesRefusal(const std::filesystem::path& folder)
{
    std::filesystem::path home;
    {
        std::lock_guard lock(homeLock());
        home = homePath();
    }
    if (home.empty())
        return;
    m_isFolderInHome = pathInHome(folder, home).has_value();
    std::error_code error;
    auto absolute = withoutTrailingSeparator(std::filesystem::absolute(folder, error).lexically_normal());
    if (error)
        return;
    if (absolute == home.parent_path())
        m_homeNames.push_back(home.filename().string());
    auto resolvedFolder = withoutTrailingSeparator(std::filesystem::weakly_canonical(absolute, error));
    if (error)
        return;
    auto resolvedHome = withoutTrailingSeparator(std::filesystem::weakly_canonical(home, error));
    if (!error && resolvedFolder == resolvedHome.parent_path())
        m_homeNames.push_back(resolvedHome.filename().string());
}

std::optional<int> Sandbox::EntriesRefusal::of(const std::string& name) const
{
    int refusal = homeRefusal().load();
    if (!refusal || !(m_isFolderInHome || std::ranges::find(m_homeNames, name) != m_homeNames.end()))
        return std::nullopt;
    return refusal;
}

namespace {

    std::optional<std::filesystem::path> absoluteName(const std::filesystem::path& path)
    {
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error).lexically_normal();
        if (error)
            return std::nullopt;
        return withoutTrailingSeparator(absolute);
    }

} // namespace

void Sandbox::noteFolderMadeByTheRun(const std::filesystem::path& folder)
{
    auto name = absoluteName(folder);
    std::lock_guard lock(homeLock());
    if (name && std::ranges::find(foldersMadeByTheRun(), *name) == foldersMadeByTheRun().end())
        foldersMadeByTheRun().push_back(std::move(*name));
}

void Sandbox::forgetFolderMadeByTheRun(const std::filesystem::path& folder)
{
    auto name = absoluteName(folder);
    std::lock_guard lock(homeLock());
    if (name)
        std::erase(foldersMadeByTheRun(), *name);
}

std::optional<int> Sandbox::removalRefusal(const std::filesystem::path& path)
{
    auto refusal = writeRefusal(path);
    auto name = refusal ? absoluteName(path) : std::nullopt;
    if (!name)
        return refusal;
    std::lock_guard lock(homeLock());
    for (auto& folder : foldersMadeByTheRun()) {
        if (isInside(*name, folder))
            return std::nullopt;
    }
    return refusal;
}

bool Sandbox::isRefusalError(int errorNumber)
{
    // A full disk or quota and a read-only one refuse every write alike. A folder the program may
    // not write in (its mode, an immutable flag, a security module) refuses every write there, and
    // the program writes only in its own folders of the home, which the start asks alike. An
    // input-output error is left out: it may concern one block, and a disk that turned read-only on
    // it answers EROFS to the next write.
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

bool Sandbox::noteWriteFailure(const std::filesystem::path& path, int errorNumber)
{
    if (!isRefusalError(errorNumber))
        return false;
    std::filesystem::path home;
    {
        std::lock_guard lock(homeLock());
        // Once refused, every later failure is one the refusal brought or one the run already told.
        if (homeRefusal().load() || homePath().empty())
            return false;
        home = homePath();
    }
    auto below = pathInHome(path, home);
    if (!below)
        return false;
    {
        std::lock_guard lock(homeLock());
        // Refused meanwhile by another failure, or a home set anew, which this one does not concern.
        if (homeRefusal().load() || homePath() != home)
            return false;
        homeRefusal() = errorNumber;
    }
    // Told with no lock held: the line goes to the log, whose file may be what failed.
    tell(format("the home %@ refused a write of %@ during the run (%s); the run goes on and keeps what follows in "
                "memory only, leaving the home as it is",
        home.string(), below->string(), std::strerror(errorNumber)));
    return true;
}

namespace {

    struct HeldHome {
        std::mutex lock;
        int folder { -1 };
    };

    HeldHome& heldHome()
    {
        static auto* held = new HeldHome;
        return *held;
    }

    bool isSameFolder(int a, int b)
    {
        struct stat first;
        struct stat second;
        return !::fstat(a, &first) && !::fstat(b, &second) && first.st_dev == second.st_dev
            && first.st_ino == second.st_ino;
    }

} // namespace

Sandbox::HomeHold Sandbox::holdHome(const std::filesystem::path& path)
{
    // Links followed: the folder a link names is the home, whichever name a run gives it. Read-only,
    // so that nothing in a home that refuses writes is changed by holding it.
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT ? HomeHold::Missing : HomeHold::NotHeld;
    auto& held = heldHome();
    std::lock_guard lock(held.lock);
    if (held.folder >= 0 && isSameFolder(held.folder, folder)) {
        ::close(folder);
        return HomeHold::Held;
    }
    // The lock belongs to this opening, so another run's (a forked child's too) is refused it; it
    // goes when the process ends, however it ends.
    if (!lockAsOwner(folder)) {
        int reason = errno;
        ::close(folder);
        return reason == EWOULDBLOCK ? HomeHold::InUse : HomeHold::NotHeld;
    }
    if (held.folder >= 0)
        ::close(held.folder);
    held.folder = folder;
    return HomeHold::Held;
}

} // namespace platform
