#pragma once

#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one run of the program does around its job: reading the configuration it is given, clearing
// what earlier runs left in the home's "tmp" folder, and stopping the services on the way out.
namespace NRVRunHousekeeping {

// The copy of the main bundle that a run makes in "tmp".
inline constexpr const char* kBundleCopyName = "Norvane.app";

// The Info.plist keys that a configuration file replaces: a property-list dictionary. A file that
// cannot be read or is not one gives nothing and `error` says why.
std::optional<platform::Value> readConfigurationFile(const std::filesystem::path&, std::string& error);

// Whether a name in "tmp" is one of the application's own temporary files or folders: downloads and
// unpacked archives are named as the writer of kept files names its temporary files.
bool isApplicationTemporaryName(const std::string&);

// Removes the application's own temporary files and folders from "tmp": at start, those a killed
// run left; on the way out, any a stopped download could not remove. Answers how many went.
size_t sweepTemporaryFiles();

// Removes the temporary files that writes cut off by a kill or a full disk left where the program
// keeps files: in its own folders ("Library/Private Documents", "Library/PrivateDocuments",
// "Library/Caches" with the caches' folders, and the bundle copy "tmp/Norvane.app") and in those
// it shares with the person ("Library/Preferences" and "Documents"), where it writes only at the
// top and nothing below is looked at. Only names of the writer's one form go, and the bundle copy's
// stamps of runs that ended (`NRVStartupBundle::removeClockStampOfEndedRun`). No link is followed, not
// to a folder (those above among them), not to a file. Only at start, before anything writes there.
// Answers how many went.
size_t sweepInterruptedWrites();

// Earlier builds named the sample service by its loopback port, which changed from run to run, so
// the documents they kept name ports nobody answers any more. Once per home, each file of the
// program's own folders of kept documents ("Library/Private Documents" and
// "Library/PrivateDocuments", never "Documents") that names a loopback port ("127.0.0.1:<digits>")
// is removed, a store with its journal files, so that its owner fetches or makes it again; nothing
// is rewritten and no link is followed (not the folders themselves, nothing below them). An
// application service whose document went refreshes at this start (its last refresh date is
// forgotten), not up to a day later with its first copy's addresses meanwhile. Answers how many
// went. `kKeptSampleAddressesCheckedKey` (a user default) records that the home was looked at, so
// it is called once the main bundle, which names the user defaults' file, is in place, and before
// any service reads what it keeps.
inline constexpr const char* kKeptSampleAddressesCheckedKey = "NRVKeptSampleAddressesChecked";
size_t removeKeptDocumentsNamingLoopbackPorts();

// Names the installed main bundle, then looks at the home once as above: in this order, because
// the bundle names the user defaults' file, where the look is recorded. Looked at first, the user
// defaults would be read from a fallback file for the whole run and an old home's settings lost.
void useMainBundle(const std::filesystem::path& folder);

// Why a block cannot be written in the folder (a read-only or full disk, a folder the program may not
// write in, a file or a link that leads nowhere where the folder belongs), as the system words it;
// nothing when it can, or the file system cannot tell. A folder that does not exist yet is asked at
// the nearest one above it; a link to a folder that exists is asked as that folder. The check's file
// has no name, so nothing of it is left behind; a file system without such files is asked for its
// free blocks.
std::optional<std::string> folderWriteRefusal(std::filesystem::path);

// Where a home refuses writes (a read-only or full disk, a folder the program may not write in, a
// file where a folder belongs), asked in every folder where the program writes: "Library" (its log),
// its preferences, caches and folders of kept documents with their sub-folders, "Documents" and
// "tmp". A folder that does not exist yet is asked at the nearest one above it that does.
struct HomeRefusal {
    struct Folder {
        // From the home on; the uppermost of the folders that refuse alike.
        std::string path;
        // As the system words it.
        std::string reason;
    };
    std::vector<Folder> folders;
    // The system's error number of the uppermost refusing folder.
    int errorNumber { 0 };
    // Whether every folder where the program writes refuses.
    bool isWhole { false };

    // The reason alone for a whole home refusing alike ("Read-only file system"), else the folders
    // with theirs ("Library (Not a directory)").
    std::string description() const;
};
// Nothing when a block can be written in every such folder (`folderWriteRefusal`).
std::optional<HomeRefusal> homeWriteRefusal();

// A folder of the run's own in the temporary folder for the files that a home refusing writes
// cannot keep (the sample service's certificate): "<prefix><process id>-<random>", removed when the
// run ends (`platform::makeProcessFolder`).
inline constexpr const char* kRunsOwnFilesPrefix = "norvane-run-";

// Removes what runs that no longer run (killed ones) left in the temporary folder, of every kind a
// run makes there: its own copy of the resources (`NRVStartupBundle::sweepCopiesOfEndedRuns`) and
// its own files. Every run does at its start, whether or not its home refuses writes, since only a
// refusing run makes them. Answers how many went. `isStopped`, when given, is asked before each
// folder: once it answers true the sweep ends, and what is left goes at the next run's start.
size_t sweepFoldersOfEndedRuns(const std::function<bool()>& isStopped = nullptr);

// The name of the run's log in "Library".
inline constexpr const char* kLogFileName = "norvane.log";

// How a run started on its home: another run holds it, or where it refuses writes.
struct HomeStart {
    // Another run holds the home: this one made, moved and removed nothing there.
    bool isInUse { false };
    std::optional<HomeRefusal> refusal;
};

// Starts a run on the home named `home`, in the order that matters: the home is the folder the
// system reaches by that name (`platform::Sandbox::reachedFolder`), resolved once and then held,
// made and used as that one folder. The run holds the home
// (`platform::Sandbox::holdHome`) before it looks inside, since another run may be making its
// folders, and a home held by another run is left to it. Then the home is asked whether it takes
// writes before anything is made, moved or removed in it. Only a home that takes them everywhere
// gets its standard folders, a new log file (an earlier run's going aside as "norvane.log.1") and
// the sweeps of what killed runs left (`sweepTemporaryFiles`, `sweepInterruptedWrites`). A home that
// refuses anywhere is left as it is: the run's log is kept in memory (for `platform::copyRunLogTo`),
// so that no rotation makes the room a full disk lacks. Answers the refusal, for the caller to say
// once.
HomeStart startOnHome(const std::filesystem::path& home);

// Starts stopping the services: the application's registry stops its timer, outstanding downloads
// are cancelled (each removes its temporary file in its failure callback, on the main queue) and
// the core library's services stop. Answers whether all of that has finished; the caller runs the
// main loop until it has (with a time limit).
std::function<bool()> beginStoppingServices();

} // namespace NRVRunHousekeeping
