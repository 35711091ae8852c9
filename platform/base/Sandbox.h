#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The application's sandbox: one home folder holding Library/, Library/Caches/,
// Library/Preferences/, Documents/ and tmp/. The program sets it from `--home`; tests use a fresh
// temporary one. Until it is set, it is a folder of the process's own in the temporary folder,
// "norvane-home-<process id>-<random>", removed when the process exits; where none can be made, a
// path under which no folder can be made, so that nothing is kept on disk.
class Sandbox {
public:
    static constexpr const char* kDefaultHomePrefix = "norvane-home-";

    static std::filesystem::path home();
    // The folder that the system reaches by `path`: the longest part of it that exists with its
    // links resolved, and the rest, which does not exist yet, appended. A ".." after a link leads
    // where the system takes it, to the parent of the folder the link names, not where the name's
    // text reads. Answers the name made absolute and normalised as text where a part of it cannot be
    // looked at. A home is resolved so once, then held, made and used by that one folder.
    static std::filesystem::path reachedFolder(const std::filesystem::path&);
    // Sets the home folder and creates the standard folders inside it, unless told not to (a home
    // that is to be left as it is).
    static void setHome(const std::filesystem::path&, bool createsStandardFolders = true);

    // A home found refusing writes (a read-only or full disk, a folder the program may not write in)
    // is left as it is for the rest of the run: from here on every writer of the file layer answers
    // `errorNumber` for a path inside the home without touching it, and the run goes on from what it
    // keeps in memory. Setting a home forgets it.
    static void refuseWritesForTheRun(int errorNumber);
    // The error that a write, move or removal at the path meets: the home's refusal for a path
    // inside the home (the home itself included), else nothing.
    static std::optional<int> writeRefusal(const std::filesystem::path&);
    // `writeRefusal` of the entries of one folder, for a caller that asks it of many (a sweep of
    // ended runs' folders): the folder is placed against the home once, and each entry's answer
    // then takes no lock and walks no path, while a refusal that comes later in the run is still
    // told. An entry that is a link answers as the name it is, not as what it leads to; a home set
    // anew is not seen.
    class EntriesRefusal {
    public:
        explicit EntriesRefusal(const std::filesystem::path& folder);
        std::optional<int> of(const std::string& name) const;

    private:
        bool m_isFolderInHome { false };
        // The names in the folder that are the home itself, by its own name and its resolved one.
        std::vector<std::string> m_homeNames;
    };
    // Every writer of the file layer reports here a write, move, removal or folder made that the
    // system refused. A refusal of the disk or of the home's folders (full, over quota, read-only,
    // not the program's to write) at a path inside the home refuses the home for the rest of the
    // run, as one found at the start does, and is told once on standard error: what failed, and that
    // what follows is kept in memory only. Any other error (a damaged disk's EIO, a name that is
    // missing or taken) concerns that one write and changes nothing. Answers whether this failure
    // refused the home.
    static bool noteWriteFailure(const std::filesystem::path&, int errorNumber);
    // Whether the error says that the disk or the folder takes no writes, rather than that one
    // write failed.
    static bool isRefusalError(int errorNumber);

    // A folder that this run made (one of a unique name, filled and then moved into place) is the
    // run's own: taking it away, with all it holds, leaves the home as the run found it. So its
    // removal goes ahead once the home refuses writes too, and a copy that a disk which filled
    // meanwhile cut short goes with the run that made it rather than at the next one. Moving it away
    // or removing it ends that. Setting a home forgets them.
    static void noteFolderMadeByTheRun(const std::filesystem::path&);
    static void forgetFolderMadeByTheRun(const std::filesystem::path&);
    // The error that a removal at the path meets: `writeRefusal`'s, save for a path in a folder
    // that this run made.
    static std::optional<int> removalRefusal(const std::filesystem::path&);

    // A home serves one run at a time. The run holds its home for the life of the process by a lock
    // on the home folder itself, opened to be read (so a home that refuses writes is held too; a
    // home named through a link is the folder it leads to, and holding it by either name is
    // holding it). Taken before anything in the home is read, made, moved or removed. Nothing is
    // made here: a missing home answers `Missing`, and is held by asking again once it is made.
    // `NotHeld` where the folder cannot be opened or its file system has no locks; the run goes on
    // unheld then. Asking for the home held already answers `Held`; holding another lets it go.
    enum class HomeHold { Held, InUse, Missing, NotHeld };
    static HomeHold holdHome(const std::filesystem::path&);

    static std::filesystem::path library() { return home() / "Library"; }
    static std::filesystem::path caches() { return home() / "Library" / "Caches"; }
    static std::filesystem::path preferences() { return home() / "Library" / "Preferences"; }
    static std::filesystem::path documents() { return home() / "Documents"; }
    static std::filesystem::path temporary() { return home() / "tmp"; }
};

} // namespace platform
