/*
 * Checks that a kept form gives back what parsing its document gives, and that it serves for that
 * document alone. The first two tests call encode and decode directly; the rest drive the service
 * in a test environment, where a second NRVBeaconService reading the same cached file stands for
 * the next launch. Configurations are compared as the text describe() builds, so a new beacon
 * field goes unchecked until it is added there.
 */
#include "app/beacons/NRVBeaconParsedConfiguration.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/beacons/NRVBeaconServiceParserDelegate.h"
#include "app/beacons/NRVBeaconURL.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
namespace Kept = NRVBeaconParsedConfiguration;

namespace {

// Every part of a configuration that firing a beacon uses, as one text to compare.
std::string describe(const Kept::Beacons& beacons, const platform::Value& baseURLs)
{
    // Quotes keep a missing text apart from an empty one: the first gives none, the second gives
    // "".
    auto text = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "none"; };
    std::string result = "base " + formatDescription(baseURLs) + "\n";
    for (auto& [name, beacon] : beacons) {
        // std::to_string writes six decimals, so 2.5 appears as 2.500000 and rates that differ
        // only beyond the sixth decimal compare equal.
        result += name + " every " + std::to_string(beacon->rateLimit()) + " log " + text(beacon->logMessage())
            + " alert " + text(beacon->alertMessage()) + " id " + text(beacon->baseUrlId()) + "\n";
        for (auto& url : beacon->urls())
            result += "  url " + text(url->baseURLName()) + " " + text(url->fragment()) + "\n";
        result += "  before " + formatDescription(beacon->setBefore()) + "\n  after "
            + formatDescription(beacon->setAfter()) + "\n";
    }
    return result;
}

std::string describe(const Kept::Contents& contents) { return describe(contents.beacons, contents.baseURLs); }

// The reference result: a fresh parse that never touches a kept form. A failed parse is reported,
// but the function goes on, since the ASSERT macros cannot be used where a value is returned.
std::string parsed(const std::string& document)
{
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    platform::XMLParseError error;
    EXPECT_TRUE(reader->parseDocument(document, &error)) << error.description;
    return describe(reader->beacons(), reader->baseURLs());
}

// The two arguments are usually the same. Passing different ones makes a form that answers to
// `keyedTo` while holding the beacons of `document`, which shows whether a reader took the kept
// form or parsed.
std::string encoded(const std::string& keyedTo, const std::string& document)
{
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    EXPECT_TRUE(reader->parseDocument(document));
    auto bytes = Kept::encode(keyedTo, reader->beacons(), reader->baseURLs());
    EXPECT_TRUE(bytes);
    // After a failure the tests go on with an empty form, which decode refuses, instead of
    // dereferencing nothing.
    return bytes.value_or("");
}

// A file that is missing reads as an empty text.
std::string fileText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete when this
// returns.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const std::string kSmallDocument = R"(<beacons>
    <baseurl name="b">http://127.0.0.1:8080/b?</baseurl>
    <beacon name="only"><url baseurl="b">kept=1</url></beacon></beacons>)";

// The bundled first copy in the service's cache, read once by the service.
struct CachedConfiguration {
    std::shared_ptr<NRVBeaconService> service;
    fs::path document;
    fs::path keptForm;

    explicit CachedConfiguration(platform::TestEnvironment& env)
        : service(NRVBeaconService::sharedInstance())
    {
        // Lets work queued by the service finish before its paths are taken. The beacons are not
        // asked for here, so at this point no kept form has been written; the tests do that
        // themselves.
        env.runUntilIdle();
        document = service->fullyQualifiedPathToCachedFile();
        keptForm = Kept::pathForDocument(document);
    }

    // What a new launch's service, given the cached file, reads.
    static std::string nextLaunchReads(const fs::path& document)
    {
        // A new object rather than the shared one, so that nothing held in memory can answer and
        // only the files carry over.
        auto next = std::make_shared<NRVBeaconService>();
        next->loadFromCache(document);
        return describe(next->beacons(), next->baseURLs());
    }
};

} // namespace

TEST(NRVBeaconParsedConfiguration, HoldsWhatTheDocumentReadsAs)
{
    platform::TestEnvironment env;
    // Entities, CDATA, text outside the ASCII range, an address before any beacon and one whose
    // text a nested element took, empty and missing texts, repeated variables.
    const std::string document = R"(<beacons>
        <baseurl name="b">http://127.0.0.1:8080/b?</baseurl><baseurl name="e"></baseurl>
        <url baseurl="b">belongs to nothing</url>
        <beacon name="z:last" rateLimit="2.5s">
            <url baseurl="b">a=%%APP_GUID%%&amp;c=<![CDATA[<d>]]>&amp;é=ü</url>
            <url baseurl="e"/><url baseurl="b">x<log>inner</log>y</url>
            <setbefore><var name="S">one</var><var name="S">two</var><var name="E"></var></setbefore>
            <setafter><var name="A">after</var></setafter>
            <log>logged</log><alert>shown</alert>
        </beacon>
        <beacon name="a:first" rateLimit="none"/>
    </beacons>)";
    auto reader = std::make_shared<NRVBeaconServiceParserDelegate>();
    ASSERT_TRUE(reader->parseDocument(document));
    auto kept = Kept::encode(document, reader->beacons(), reader->baseURLs());
    ASSERT_TRUE(kept);
    auto contents = Kept::decode(*kept, document);
    ASSERT_TRUE(contents);
    // The expected text comes from a second, separate parse, so it does not depend on the reader
    // whose beacons were encoded.
    EXPECT_EQ(describe(*contents), parsed(document));

    // The bundled configuration, whole.
    auto bundled = fileText(fs::path(NRV_APP_RESOURCES_DIR) / "NRVBeaconService.xml");
    auto keptBundle = Kept::decode(encoded(bundled, bundled), bundled);
    ASSERT_TRUE(keptBundle);
    // Without the count, two configurations that were both empty would also compare equal. The
    // number has to follow the bundled document when beacons are added or removed.
    EXPECT_EQ(keptBundle->beacons.size(), 252u);
    EXPECT_EQ(describe(*keptBundle), parsed(bundled));
}

TEST(NRVBeaconParsedConfiguration, AKeptFormServesOnlyItsOwnUndamagedDocument)
{
    platform::TestEnvironment env;
    auto kept = encoded(kSmallDocument, kSmallDocument);
    ASSERT_TRUE(Kept::decode(kept, kSmallDocument));

    std::string sameLength = kSmallDocument;
    // "kept=" is five characters long, so this is the digit: kept=1 becomes kept=2. The length
    // stays the same and only the document hash can tell the two apart.
    sameLength[sameLength.find("kept=1") + 5] = '2';
    // Flips the lowest bit of one byte, the smallest damage there is: the k of "kept=1", 0x6B,
    // becomes j, 0x6A, which is still valid text and could only be noticed through the hash.
    auto flipped = [&](size_t at) {
        auto bytes = kept;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string keptForm;
        std::string document;
    };
    // The cases stop at different checks. The empty form is too short to hold the hash; the longer
    // document fails on its length; the last one is long enough, but its first eight characters
    // are taken for the hash and do not match the rest.
    const Case cases[] = {
        { "another document of the same length", kept, sameLength },
        { "another document", kept, kSmallDocument + " " },
        { "empty", "", kSmallDocument },
        { "cut short", kept.substr(0, kept.size() - 1), kSmallDocument },
        { "a byte more", kept + "x", kSmallDocument },
        { "its check damaged", flipped(0), kSmallDocument },
        { "a text damaged", flipped(kept.find("kept=1")), kSmallDocument },
        { "its trailer damaged", flipped(kept.size() - 3), kSmallDocument },
        { "no kept form at all", "bplist00 and then some", kSmallDocument },
    };
    for (auto& test : cases)
        EXPECT_FALSE(Kept::decode(test.keptForm, test.document)) << test.what;
}

TEST(NRVBeaconParsedConfiguration, AReadDocumentIsKeptForTheOwnerAndServesTheNextLaunch)
{
    platform::TestEnvironment env;
    CachedConfiguration cache(env);
    EXPECT_FALSE(fs::exists(cache.keptForm)) << "nothing is read before it is needed";
    // Asking for the beacons is what makes the service read the document and write the kept form.
    auto firstLaunch = describe(cache.service->beacons(), cache.service->baseURLs());
    ASSERT_TRUE(fs::exists(cache.keptForm));
    struct stat status {};
    ASSERT_EQ(::stat(cache.keptForm.c_str(), &status), 0);
    // The mask removes the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    auto document = fileText(cache.document);
    // Equal texts do not yet show which file was read, since a fresh parse would give the same;
    // the planted form below settles that.
    EXPECT_EQ(CachedConfiguration::nextLaunchReads(cache.document), firstLaunch);
    // A kept form that answers to the document is read in its place: one keyed to the document
    // but holding other beacons shows through.
    writeText(cache.keptForm, encoded(document, kSmallDocument));
    EXPECT_EQ(CachedConfiguration::nextLaunchReads(cache.document), parsed(kSmallDocument));
}

TEST(NRVBeaconParsedConfiguration, AStaleOrDamagedKeptFormIsIgnoredAndWrittenAgain)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& document, const fs::path& keptForm)> change;
    };
    // Each change is made between two launches. Half a form no longer matches its hash, and "junk"
    // has four bytes where the hash alone needs eight.
    const Case cases[] = {
        { "the document replaced by one of the same length and time",
            [](const fs::path& document, const fs::path&) {
                // The old time is put back after the edit, and both names have 17 characters, so
                // neither time nor length betrays the change and the document hash has to find it.
                auto time = fs::last_write_time(document);
                auto text = fileText(document);
                auto at = text.find("name=ad-requested");
                ASSERT_NE(at, std::string::npos);
                text.replace(at, 17, "name=ad-REQUESTED");
                writeText(document, text);
                fs::last_write_time(document, time);
            } },
        { "the kept form cut short",
            [](const fs::path&, const fs::path& keptForm) { fs::resize_file(keptForm, fs::file_size(keptForm) / 2); } },
        { "the kept form overwritten", [](const fs::path&, const fs::path& keptForm) { writeText(keptForm, "junk"); } },
        { "the kept form a folder",
            [](const fs::path&, const fs::path& keptForm) {
                // The file must go first, because a folder cannot be created where a file of that
                // name stands.
                fs::remove(keptForm);
                fs::create_directory(keptForm);
            } },
    };
    for (auto& test : cases) {
        platform::TestEnvironment env;
        CachedConfiguration cache(env);
        // Called for its effect: it leaves the kept form that the case then spoils.
        cache.service->beacons();
        ASSERT_TRUE(fs::exists(cache.keptForm)) << test.what;
        test.change(cache.document, cache.keptForm);

        // Read after the change, because the first case alters the document and the next launch
        // must show the altered one.
        auto document = fileText(cache.document);
        EXPECT_EQ(CachedConfiguration::nextLaunchReads(cache.document), parsed(document)) << test.what;
        // In the last case a folder may still stand at the path, and then there is no file to ask;
        // the beacons must be right all the same.
        if (fs::is_regular_file(cache.keptForm)) {
            EXPECT_TRUE(Kept::read(cache.keptForm, document)) << test.what << ": written again";
        }
    }
}

TEST(NRVBeaconParsedConfiguration, AServerUpdateReplacesTheKeptConfiguration)
{
    platform::TestEnvironment env;
    NRVBeaconRecorder recorder;
    CachedConfiguration cache(env);
    // This name is in the bundled configuration but not in the small document, so the two cannot
    // be confused after the update.
    ASSERT_TRUE(cache.service->beacons().contains("launch:clean"));
    ASSERT_TRUE(fs::exists(cache.keptForm));

    // The first run of the loop lets the request reach the transport, where respondToNext needs it
    // waiting; the second lets the service take in the answer.
    cache.service->refresh();
    env.runUntilIdle();
    ASSERT_TRUE(env.transport()->respondToNext({ 200, kSmallDocument, {}, 0, std::nullopt }));
    env.runUntilIdle();
    EXPECT_EQ(fileText(cache.document), kSmallDocument);
    EXPECT_EQ(describe(cache.service->beacons(), cache.service->baseURLs()), parsed(kSmallDocument));
    EXPECT_TRUE(Kept::read(cache.keptForm, kSmallDocument)) << "the kept form follows the update";
    EXPECT_EQ(CachedConfiguration::nextLaunchReads(cache.document), parsed(kSmallDocument));

    // A broken update leaves the one in force, and the next launch reads that one too.
    cache.service->refresh();
    env.runUntilIdle();
    // The status is 200, so it is the parse of the unfinished document that fails and not the
    // download.
    ASSERT_TRUE(env.transport()->respondToNext({ 200, "<beacons><beacon", {}, 0, std::nullopt }));
    env.runUntilIdle();
    // This looks at the beacons in memory and the next line at the files, as either could have
    // been replaced without the other.
    EXPECT_EQ(describe(cache.service->beacons(), cache.service->baseURLs()), parsed(kSmallDocument));
    EXPECT_EQ(CachedConfiguration::nextLaunchReads(cache.document), parsed(kSmallDocument));
}
