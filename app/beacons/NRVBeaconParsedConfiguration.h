#pragma once

#include "platform/net/HTTPRequest.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NRVBeacon;

// The beacon configuration as its document reads, kept in a file beside the document so that a
// launch does not parse the same document again.
//
// The file is a binary property list after a hash of its bytes (eight bytes, so damage anywhere
// in it, a text included, is found before it is used). It names the document it was made from by the document's
// length and a hash of its bytes, not by the file's times, so a home that was copied or restored
// keeps using it and a document replaced within the same second is never mistaken for the old one.
// A kept form that answers to another document, is damaged, is larger than a document may be or
// has another layout version is ignored: the caller parses the document and writes it again.
namespace NRVBeaconParsedConfiguration {

using Beacons = std::map<std::string, std::shared_ptr<NRVBeacon>>;

struct Contents {
    Beacons beacons;
    platform::Value baseURLs;
};

// Raised whenever the layout below changes, or reading a document starts to yield other beacons.
inline constexpr int64_t kVersion = 1;
// No larger than a downloaded document may be.
inline constexpr uint64_t kMaximumSize = platform::HTTPRequest::kDefaultMaximumDownloadSize;

// Beside the document: its name with ".parsed" added.
std::filesystem::path pathForDocument(const std::filesystem::path& document);

// The kept form's bytes for what `document` reads as; nothing when it holds a value the layout
// has no place for (text that is not UTF-8, a variable that is not text).
std::optional<std::string> encode(std::string_view document, const Beacons&, const platform::Value& baseURLs);
// What the kept form holds, when it is whole, of this version and made from `document`.
std::optional<Contents> decode(std::string_view keptForm, std::string_view document);

// Reads the kept form at `path` for `document`; nothing when there is none that serves.
std::optional<Contents> read(const std::filesystem::path&, std::string_view document);
// Writes it whole or not at all (a temporary file renamed into place), readable by the owner only.
bool write(const std::filesystem::path&, std::string_view document, const Beacons&, const platform::Value& baseURLs,
    std::string* errorDescription = nullptr);

} // namespace NRVBeaconParsedConfiguration
