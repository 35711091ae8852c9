#pragma once

#include "platform/values/Value.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The main bundle that one run of the program uses: a copy of the application's resources, with
// the core library's bundle inside. The resources name the sample data service by its reserved
// host name, which the program's transport sends to the service's loopback ports, so the copy is
// the same from run to run; a configuration of real servers replaces Info.plist keys as a whole.
namespace NRVStartupBundle {

// The resources besides the Info.plist that a configuration changes: the lists of pictures name
// the configured image server in place of the sample service.
inline constexpr const char* kRunFileNames[] = { "StormDeskImages.plist", "ImageCacheConfig.plist" };

// The sample https server, whose listener is made only when the program first reads one of its
// addresses (most runs never do).
struct DeferredServer {
    // How the resources name it ("https://<reserved name>").
    std::string origin;
    // Makes it ready to answer at `origin`; false when it cannot.
    std::function<bool()> start;
};

// The file inside a copy that names what it was made from.
inline constexpr const char* kSourcesStampName = ".NorvaneBundleSources";

// Where the file system has no unnamed files, checking a copy stamps the file system's time with a
// named file at the top of the copy, "<prefix><process id>", held with the owner lock of a live run
// (`platform::lockAsOwner`) and removed at once: a run killed in between leaves it. Removes the
// entry `name` of the open folder `folder`, which lies at `folderPath`, when it is such a stamp that
// no live run holds, whatever its number, and the home takes writes; answers whether it went. Every
// name of a copy's top is asked at each start, so any other name is turned away by its letters alone.
inline constexpr const char* kClockStampPrefix = ".NorvaneClock.";
bool removeClockStampOfEndedRun(int folder, const std::string& name, const std::filesystem::path& folderPath);

// The Info.plist with each key of `overrides` (a dictionary) put in place of its own.
platform::Value infoDictionaryWithOverrides(const platform::Value& info, const platform::Value& overrides);

// Where the copy's resources come from: the application's resources, the core library's bundle
// and the pictures that the build draws (the weather backgrounds and their masks). A drawn picture
// fills in only a name that the resources lack; an empty or missing artwork folder adds nothing.
struct Sources {
    std::filesystem::path applicationResources;
    std::filesystem::path coreBundle;
    std::filesystem::path generatedArtwork;

    // The folders of the source tree whose root is `sourceRoot`, with the artwork that the build
    // of this program drew.
    static Sources inSourceTree(const std::filesystem::path& sourceRoot);
};

// Whether an Info.plist key names a secret (an API key, a secret, a token, a password).
bool isSecretInfoKey(const std::string&);

// Makes `destination` a copy of the application's resources (and of the core library's bundle
// when they lack it), unless it is one already: the copy is kept while the files it was made from
// keep their names, sizes, times and file numbers and its own files all hold the bytes they were
// copied with (checked against the copy's own manifest of checksums). A new copy is made beside `destination` and put
// in its place whole, so a copy that a run left half made is never used. Answers an error text when the copy cannot be
// made. It touches nothing but `destination` and the folder beside it, so it may run while the program does other work.
std::optional<std::string> prepareCopy(const std::filesystem::path& destination, const Sources&);

// Writes what the run's configuration changes into the copy: the Info.plist with `overrides` and
// the lists of pictures naming the configured image server in place of `sampleOrigin` (the sample
// service's origin as the resources write it), each only when its bytes change, so that runs on
// the embedded default leave the copy as it is. Secret keys of `overrides` are not written: the
// bundles of `destination` answer them from memory, so no API key given at start lands in a file.
// With `secureServer`, the Info.plist texts that begin with its origin are not written either: the
// bundles of `destination` answer them once it has started when one of them is first read (and
// leave them out when it cannot start), so a run that never reads one never starts that server.
std::optional<std::string> writeRunFiles(const std::filesystem::path& destination, const Sources&,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer = {});

// Whether `writeRunFiles` with these arguments (`secureOrigin` being the deferred server's origin)
// would leave the copy at `destination` as it is. Writes nothing.
bool holdsRunFiles(const std::filesystem::path& destination, const Sources&, const platform::Value& overrides,
    const std::string& sampleOrigin, const std::optional<std::string>& secureOrigin);

// For a run whose home refuses writes (a read-only or full disk), where nothing may be made, changed or
// removed: the home's copy at `homeCopy` when it is whole and up to date (as `prepareCopy` keeps one),
// checked without a write, else `makeCopyOfTheRunsOwn`. Answers the copy to use; an empty path with
// `failure` when there is none.
std::filesystem::path prepareCopyForRefusingHome(
    const std::filesystem::path& homeCopy, const Sources&, std::string& failure);

// A copy named as `homeCopy` in a folder of this process's own under the temporary folder
// ("<kRunsOwnCopyPrefix><process id>-<random>"), removed when the process exits, for a home that
// refuses writes and whose copy cannot be used as it is (`why`, which the run's log gets with the
// copy's place). An empty path with `failure` (`why` and what failed) when it cannot be made.
inline constexpr const char* kRunsOwnCopyPrefix = "norvane-bundle-";
std::filesystem::path makeCopyOfTheRunsOwn(
    const std::filesystem::path& homeCopy, const Sources&, const std::string& why, std::string& failure);

// The copy that a run uses, whether its home takes writes or not: `prepareCopy` at `homeCopy`, or
// `prepareCopyForRefusingHome` where the home refuses writes (`platform::Sandbox`). A copy cut short
// because the home came to refuse writes while it was made (a disk that filled or turned read-only,
// which the file layer told once) is taken away, and the run goes on as one whose home refused from
// its start. An empty path with `failure` when there is no copy.
std::filesystem::path prepareCopyForTheRun(const std::filesystem::path& homeCopy, const Sources&, std::string& failure);

// `writeRunFiles` into `copy`, the copy that `prepareCopyForTheRun` answered for `homeCopy`. Where
// the home refuses writes, from the run's start or since a write of these files, its copy is left as
// it is: used when it holds them already, else the run writes them into a copy of its own
// (`makeCopyOfTheRunsOwn`). Answers the copy to use; an empty path with `failure` when there is none.
std::filesystem::path writeRunFilesForTheRun(const std::filesystem::path& copy, const std::filesystem::path& homeCopy,
    const Sources&, const platform::Value& overrides, const std::string& sampleOrigin,
    std::optional<DeferredServer> secureServer, std::string& failure);

// Removes the copies of `makeCopyOfTheRunsOwn` that runs which no longer run left in the temporary
// folder (killed ones, or those of an earlier build, which held no lock on them), whichever pid
// namespace they ran in; every run sweeps them at its start, not only one that makes its own.
// Answers how many went. `isStopped` is asked before each copy and each entry of one
// (`platform::sweepEndedProcessFolders`).
size_t sweepCopiesOfEndedRuns(const std::function<bool()>& isStopped = nullptr);

// `prepareCopy`, then `writeRunFiles`.
std::optional<std::string> makeBundle(const std::filesystem::path& destination, const Sources&,
    const platform::Value& overrides, const std::string& sampleOrigin, std::optional<DeferredServer> secureServer = {});

} // namespace NRVStartupBundle
