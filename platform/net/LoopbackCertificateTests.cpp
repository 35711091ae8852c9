/*
 * Checks when a certificate pair is reused, replaced or refused. The folder tests call
 * `keptInFolder` several times on one sandbox folder: the first call fills it, then a file is
 * spoiled or a longer lifetime is asked for, and later calls show whether the pair was replaced
 * and the new one stored. Reuse is judged by comparing PEM text, so a kept pair must come back
 * unchanged. The last test hands text straight to `fromPEM` and uses no folder.
 */
#include "platform/net/LoopbackCertificate.h"

#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::LoopbackCertificate;

namespace {

constexpr double kHour = 3600;

mode_t permissions(const fs::path& path)
{
    // Zeroed because a failed `stat` does not end the function: the mode returned is then 0, not
    // an indeterminate value.
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return status.st_mode & 0777;
}

// Leaves the mode at 0600, so that a case which swaps contents is not refused for its permissions
// instead.
void writeText(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the mode changes.
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), 0600);
}

// Leaves out `decoded`: equal text shows reuse, whichever objects hold the pair.
bool isSamePair(const LoopbackCertificate& a, const LoopbackCertificate& b)
{
    return a.certificatePEM == b.certificatePEM && a.privateKeyPEM == b.privateKeyPEM;
}

TEST(LoopbackCertificate, AKeptPairIsUsedAgainWhileItStaysValidAndOnlyItsOwnerCanReadIt)
{
    platform::TestEnvironment env;
    auto folder = env.sandbox() / "tmp" / "certificates";
    auto first = LoopbackCertificate::keptInFolder(folder, kHour);
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(folder / "key.pem"), 0600u);
    EXPECT_EQ(permissions(folder / "certificate.pem"), 0600u);
    EXPECT_TRUE(isSamePair(LoopbackCertificate::keptInFolder(folder, kHour), first));

    // A pair valid for a day does not last two: a new one is made and kept in its place.
    auto second = LoopbackCertificate::keptInFolder(folder, 48 * kHour);
    EXPECT_FALSE(isSamePair(second, first));
    // The second pair also lasts only a day, short of the 48 hours asked for, so storage is
    // checked by asking for one hour again.
    EXPECT_TRUE(isSamePair(LoopbackCertificate::keptInFolder(folder, kHour), second));
}

TEST(LoopbackCertificate, AKeptPairThatCannotBeTrustedIsReplaced)
{
    auto other = LoopbackCertificate::generate();
    // `spoil` runs on a folder that already holds a good pair; `name` tells which case failed,
    // since the loop goes on after a failure.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        { "key readable by the group", [](const fs::path& folder) { ::chmod((folder / "key.pem").c_str(), 0640); } },
        { "certificate writable by others",
            [](const fs::path& folder) { ::chmod((folder / "certificate.pem").c_str(), 0602); } },
        { "key of another pair", [&](const fs::path& folder) { writeText(folder / "key.pem", other.privateKeyPEM); } },
        { "certificate cut short",
            [&](const fs::path& folder) {
                // The first 200 characters hold the opening line and some of the base64 but no
                // closing line, so the text does not decode.
                writeText(folder / "certificate.pem", other.certificatePEM.substr(0, 200));
            } },
        { "key missing", [](const fs::path& folder) { fs::remove(folder / "key.pem"); } },
        // A pipe nobody writes to is refused at once, never waited on, and replaced by a file.
        { "certificate is a pipe",
            [](const fs::path& folder) {
                // The name must be free first: `mkfifo` fails on an existing path.
                fs::remove(folder / "certificate.pem");
                ::mkfifo((folder / "certificate.pem").c_str(), 0600);
            } },
        { "key is a pipe",
            [](const fs::path& folder) {
                fs::remove(folder / "key.pem");
                ::mkfifo((folder / "key.pem").c_str(), 0600);
            } },
        { "key is a link",
            [&](const fs::path& folder) {
                writeText(folder / "elsewhere.pem", other.privateKeyPEM);
                fs::remove(folder / "key.pem");
                fs::create_symlink(folder / "elsewhere.pem", folder / "key.pem");
            } },
    };
    for (auto& each : cases) {
        // A new sandbox for each case keeps one case's damage out of the next.
        platform::TestEnvironment env;
        auto folder = env.sandbox() / "certificates";
        auto kept = LoopbackCertificate::keptInFolder(folder, kHour);
        each.spoil(folder);
        auto replaced = LoopbackCertificate::keptInFolder(folder, kHour);
        EXPECT_FALSE(isSamePair(replaced, kept)) << each.name;
        EXPECT_FALSE(isSamePair(replaced, other)) << each.name;
        // Catches a half replacement: an old certificate beside a new key would pass both
        // comparisons above, but its parts do not match.
        EXPECT_TRUE(LoopbackCertificate::fromPEM(replaced.certificatePEM, replaced.privateKeyPEM, kHour)) << each.name;
        // A spoiled file left in place would make this third call produce yet another pair.
        EXPECT_TRUE(isSamePair(LoopbackCertificate::keptInFolder(folder, kHour), replaced)) << each.name;
        EXPECT_EQ(permissions(folder / "key.pem"), 0600u) << each.name;
    }
}

TEST(LoopbackCertificate, APairIsAcceptedOnlyWhenItsPartsBelongTogether)
{
    auto pair = LoopbackCertificate::generate();
    auto other = LoopbackCertificate::generate();
    EXPECT_TRUE(LoopbackCertificate::fromPEM(pair.certificatePEM, pair.privateKeyPEM, kHour));
    EXPECT_FALSE(LoopbackCertificate::fromPEM(pair.certificatePEM, other.privateKeyPEM, kHour));
    EXPECT_FALSE(LoopbackCertificate::fromPEM(pair.privateKeyPEM, pair.certificatePEM, kHour));
    EXPECT_FALSE(LoopbackCertificate::fromPEM("", "", kHour));
    // 25 hours is more than the day a new pair lasts.
    EXPECT_FALSE(LoopbackCertificate::fromPEM(pair.certificatePEM, pair.privateKeyPEM, 25 * kHour));

    // A pair asked for by a host name names it; one kept from before that names only the address is not used.
    auto named = LoopbackCertificate::generate("sample.example.test");
    EXPECT_TRUE(LoopbackCertificate::fromPEM(named.certificatePEM, named.privateKeyPEM, kHour, "sample.example.test"));
    // Without a host name to check, the additional name in the certificate does no harm.
    EXPECT_TRUE(LoopbackCertificate::fromPEM(named.certificatePEM, named.privateKeyPEM, kHour));
    EXPECT_FALSE(LoopbackCertificate::fromPEM(named.certificatePEM, named.privateKeyPEM, kHour, "other.example.test"));
    EXPECT_FALSE(LoopbackCertificate::fromPEM(pair.certificatePEM, pair.privateKeyPEM, kHour, "sample.example.test"));
}

} // namespace
