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

// Kept documents name the servers they came from. On the embedded default every server is the
// sample service, whose ports change from run to run: in what the application and the core library
// keep under "Library/Private Documents", "Library/PrivateDocuments" and "Documents" (downloaded
// configurations and feeds, the campaign document, the campaign store's rows and other stores),
// each loopback authority ("127.0.0.1:<port>") is made the current service's, its https listener's
// after "https://", so a warm run never asks an earlier run's port (for a feed's thumbnails or a
// campaign's click-through page, say). A text file is rewritten atomically and only when it changes;
// a binary property list only where the new authority has the old one's length; a SQLite store's
// text values in one transaction, left whole when the store refuses it. Other binary files and
// files past kMaximumKeptDocumentSize are left. Answers how many files changed. The https
// authority is asked for only when a document names an https loopback address: making that
// listener (its key and certificate) costs more than the rest of a warm start.
inline constexpr uintmax_t kMaximumKeptDocumentSize = 8 * 1024 * 1024;
using AuthoritySource = std::function<std::string()>;
size_t rewriteKeptSampleAddresses(const std::string& authority, const AuthoritySource& secureAuthority);
// The text with its loopback authorities made these.
std::string textWithSampleAuthorities(
    std::string_view text, const std::string& authority, const AuthoritySource& secureAuthority);

// Starts stopping the services: the application's registry stops its timer, outstanding downloads
// are cancelled (each removes its temporary file in its failure callback, on the main queue) and
// the core library's services stop. Answers whether all of that has finished; the caller runs the
// main loop until it has (with a time limit).
std::function<bool()> beginStoppingServices();

} // namespace NRVRunHousekeeping
