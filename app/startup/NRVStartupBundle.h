#pragma once

#include "platform/values/Value.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The main bundle that one run of the program uses: a copy of the application's resources, with
// the core library's bundle inside, whose Info.plist names the servers of this run. The resources
// address the sample data service at one placeholder authority; the embedded sample service runs
// on whatever loopback port is free, so the copy names that port instead. A configuration of real
// servers replaces Info.plist keys as a whole.
namespace NRVStartupBundle {

// The authority that the Info.plist's sample server addresses use.
inline constexpr const char* kSampleServerAuthority = "127.0.0.1:8080";
// The authority of the sample service's https listener in the resources; the program names the
// listener's real address through configuration keys of its own.
inline constexpr const char* kSecureSampleServerAuthority = "127.0.0.1:8443";

// The resources besides the Info.plist that name the sample servers: first copies of downloaded
// documents and lists of pictures. They are written again on every run, naming this run's servers.
inline constexpr const char* kRunFileNames[] = { "StormDeskImages.plist", "ImageCacheConfig.plist",
    "NRVAdConfigService.json", "NRVAppRemoteConfigServiceIOS.xml", "NRVBeaconService.xml",
    "NRVLocalVideoService.xml", "NRVMustSeeVideoService.xml", "NRVOnTVVideoService.xml",
    "NRVRegionalVideoService.xml", "NRVUSVideoService.xml", "NRVWorldVideoService.xml" };

// A text of the resources with its placeholder servers made this run's. With a sample service
// (`authority`), its http placeholder names that service. Without one (a configuration of real
// servers) no placeholder is an address anybody configured: each placeholder origin is replaced
// by `configuredOrigin` when given, else removed, so what is left is a path that nothing sends to.
std::string textWithServers(
    std::string text, const std::optional<std::string>& authority, const std::optional<std::string>& configuredOrigin);

// The origin that the Info.plist's addresses of the sample https server use.
inline constexpr const char* kSecureSampleServerOrigin = "https://127.0.0.1:8443";

// The origin of the sample https server, asked for when an address of it is first read; nothing
// when it cannot serve.
using SecureServerOrigin = std::function<std::optional<std::string>()>;

// The file inside a copy that names what it was made from.
inline constexpr const char* kSourcesStampName = ".NorvaneBundleSources";

// The Info.plist with every text that names the placeholder authority naming `authority` instead,
// in nested arrays and dictionaries too; with none, every placeholder origin removed (see
// `textWithServers`).
platform::Value infoDictionaryWithServerAuthority(
    const platform::Value& info, const std::optional<std::string>& authority);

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

// Writes what names this run's servers into the copy: the changed Info.plist and the other
// resources that name the sample servers, made again from their sources on every call. Secret keys
// of `overrides` are not written: the bundles of `destination` answer them from memory, so no API
// key given at start lands in a file.
// With `secureServerOrigin`, the Info.plist texts that begin with the sample https server's
// placeholder origin are not written either: the bundles of `destination` make them with the
// origin it answers when one of them is first read (and leave them out when it answers nothing),
// so a run that never reads one never starts that server.
std::optional<std::string> writeRunFiles(const std::filesystem::path& destination, const Sources&,
    const std::optional<std::string>& serverAuthority, const platform::Value& overrides,
    SecureServerOrigin secureServerOrigin = {});

// `prepareCopy`, then `writeRunFiles`.
std::optional<std::string> makeBundle(const std::filesystem::path& destination, const Sources&,
    const std::optional<std::string>& serverAuthority, const platform::Value& overrides,
    SecureServerOrigin secureServerOrigin = {});

} // namespace NRVStartupBundle
