#pragma once

#include "platform/base/Clock.h"
#include "platform/net/LoopbackServer.h"
#include "platform/values/Value.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The answers of the sample data service: which sample document (or file) answers a request, made
// current by a date shift. It keeps no state between requests, so the server's threads share it.
class SampleDocuments {
public:
    using Request = platform::LoopbackServer::Request;
    using Answer = platform::LoopbackServer::Answer;

    SampleDocuments(std::filesystem::path dataFolder, std::vector<std::filesystem::path> configurationFolders);

    // The answer to a request, with every date moved by `dateShift` seconds; 404 for an address the
    // service does not have.
    Answer answerFor(const Request&, platform::TimeInterval dateShift) const;

    // From "DATE_KEYS" of the data folder; 0 when the file is missing.
    platform::TimeInterval referenceDate() const { return m_referenceDate; }
    const std::set<std::string, std::less<>>& dateKeys() const { return m_dateKeys; }

    // Adds `shift` to every number stored under a date key, at any depth.
    platform::Value shiftingDates(const platform::Value&, platform::TimeInterval shift) const;
    // The same for the publication dates of the news feed.
    static std::string shiftingFeedDates(std::string feed, platform::TimeInterval shift);

private:
    struct PlaceId {
        std::string key;
        int type { 1 };
    };
    static std::optional<PlaceId> placeIdFromText(std::string_view);

    std::optional<Answer> weatherDataAnswer(const Request&, platform::TimeInterval shift) const;
    std::optional<Answer> pushAnswer(const Request&) const;
    std::optional<Answer> configurationFileAnswer(const Request&) const;

    // The place document of `folder` ("aggregate", "location", "marine", "flu") for a place id; a
    // postal-code place (type 4) is the place of that postal code, named by its code.
    std::optional<platform::Value> placeDocument(std::string_view folder, const PlaceId&) const;
    std::optional<std::string> keyForPostalCode(std::string_view postalCode) const;
    Answer searchAnswer(std::string_view text, const std::string& query) const;
    Answer coordinateAnswer(const std::string& query) const;
    Answer pointsAnswer(const std::string& query) const;
    Answer postsAnswer(const std::string& query, platform::TimeInterval shift) const;

    std::optional<platform::Value> readJSON(const std::filesystem::path& relative) const;
    std::optional<std::string> readFile(const std::filesystem::path&) const;
    Answer jsonAnswer(const platform::Value&, platform::TimeInterval shift) const;
    static Answer serviceError(std::string_view type, std::string_view text);

    std::filesystem::path m_dataFolder;
    std::vector<std::filesystem::path> m_configurationFolders;
    platform::TimeInterval m_referenceDate { 0 };
    std::set<std::string, std::less<>> m_dateKeys;
};
