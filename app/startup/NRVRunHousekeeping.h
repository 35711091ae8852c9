#pragma once

#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What one run of the program does around its job: reading the configuration it is given, clearing
// what earlier runs left in the home's "tmp" folder, and stopping the services on the way out.
namespace NRVRunHousekeeping {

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
// top and nothing below is looked at. Only names of the writer's one form go. Only at start, before
// anything writes there. Answers how many went.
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

// Why the home's "Library" folder, where the program keeps its stores and its log, refuses writes
// (a read-only or full disk), as the system words it; nothing when a block can be written there,
// or the file system cannot tell. The check's file has no name, so nothing of it is left behind.
std::optional<std::string> homeWriteRefusal();

// Starts stopping the services: the application's registry stops its timer, outstanding downloads
// are cancelled (each removes its temporary file in its failure callback, on the main queue) and
// the core library's services stop. Answers whether all of that has finished; the caller runs the
// main loop until it has (with a time limit).
std::function<bool()> beginStoppingServices();

} // namespace NRVRunHousekeeping
