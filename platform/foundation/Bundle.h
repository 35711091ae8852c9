#pragma once

#include "platform/values/Value.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A folder of resources with an Info.plist, as the platform lays bundles out: resources at the top
// and in "<language>.lproj" folders, string tables as "<table>.strings", nested bundles such as
// "KZCore.bundle" as sub-folders.
class Bundle {
public:
    // Nothing when the folder does not exist.
    static std::shared_ptr<Bundle> bundleWithPath(const std::filesystem::path&);
    // The application's bundle. The program sets its folder at start; until then (and in tests
    // that set none) it is an empty bundle with no Info.plist.
    static std::shared_ptr<Bundle> mainBundle();
    static void setMainBundlePath(const std::filesystem::path&);

    explicit Bundle(std::filesystem::path);

    const std::filesystem::path& bundlePath() const { return m_path; }
    const std::filesystem::path& resourcePath() const { return m_path; }

    // Info.plist entries that the bundles of `path` answer from memory, over the file's own: the
    // program keeps secrets (API keys) given at start out of the files it writes this way. Set
    // before the bundle is first read; an empty dictionary removes them.
    static void setInfoDictionaryOverridesForPath(const std::filesystem::path&, Value::Dictionary);

    // Info.plist entries of the bundles of `path` that are made only when one of them is first read
    // (by key, or with the whole dictionary): `keys` name them and `make` answers them all at once,
    // once for every bundle of the path, on the first thread that reads one. A key that `make`
    // leaves out reads as missing. They stand over the file's entries and the overrides. A value
    // that is dear to make (a server that starts when its address is handed out) waits this way
    // for a reader that needs it. Set before the bundle is first read; no keys remove them.
    static void setDeferredInfoValuesForPath(
        const std::filesystem::path&, std::vector<std::string> keys, std::function<Value::Dictionary()> make);
    // One path's deferred values, shared by its bundles (kept where bundles are made).
    struct DeferredValues;

    // Info.plist (XML or binary) with the path's overrides and its deferred values (which this
    // makes); empty when missing or damaged.
    const Value::Dictionary& infoDictionary() const;
    const Value& objectForInfoDictionaryKey(std::string_view key) const;
    std::optional<std::string> bundleIdentifier() const;

    // A resource by name and type ("Forecast", "json"; or "Forecast.json" with no type): the
    // top folder first, then the preferred localisation's ".lproj" folder, then "Base.lproj".
    std::optional<std::filesystem::path> pathForResourceOfType(const std::string& name, const std::string& type,
        const std::string& subdirectory = {}) const; // pathForResource:ofType:inDirectory:
    // Every resource with that extension in the top folder (or a sub-folder), sorted by name.
    std::vector<std::filesystem::path> pathsForResourcesOfType(
        const std::string& type, const std::string& subdirectory = {}) const; // pathsForResourcesOfType:inDirectory:

    // The localisations the bundle has ("en", "nb"), and the ones chosen for the user's preferred
    // languages (the array "AppleLanguages" of the user defaults), best first.
    std::vector<std::string> localizations() const;
    std::vector<std::string> preferredLocalizations() const;

    // A text from a string table ("Localizable" when `table` is empty). A missing key answers
    // `value` when given, else the key itself, as the platform does.
    std::string localizedStringForKeyValueTable(const std::string& key, const std::string& value = {},
        const std::string& table = {}) const; // localizedStringForKey:value:table:

    // The parsed form of a ".strings" file: `"key" = "value";` lines with comments, or a property
    // list. Nothing for a damaged file.
    static std::optional<std::map<std::string, std::string>> parseStringTable(std::string_view);

private:
    const std::map<std::string, std::string>& stringTable(const std::string& table) const;
    // The file's entries with the overrides, without the deferred values.
    const Value::Dictionary& storedInfo() const;

    std::filesystem::path m_path;
    mutable std::mutex m_lock;
    mutable std::optional<Value::Dictionary> m_info;
    // The stored entries with the deferred values, once something read the whole dictionary.
    mutable std::optional<Value::Dictionary> m_wholeInfo;
    mutable std::shared_ptr<DeferredValues> m_deferred;
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables;
};

} // namespace platform
