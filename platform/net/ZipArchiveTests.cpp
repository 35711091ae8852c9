#include "platform/net/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    std::string content;
    // The Unix mode kept in the entry's external attributes; 0 writes none.
    unsigned mode { 0 };
};

void writeArchive(const fs::path& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (auto& entry : entries) {
        zip_fileinfo info {};
        info.external_fa = static_cast<uLong>(entry.mode) << 16;
        // Version made by: host 3 (Unix), so the mode counts.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                      entry.mode ? (3 << 8) | 20 : 20, 0, 0),
            ZIP_OK);
        zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

std::string littleEndian(uint64_t value, size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// An archive written byte by byte, for the forms the writer above does not make: stored entries
// whose sizes stand in a zip64 field, and names given again in UTF-8 in a Unicode-path field.
struct StoredEntry {
    std::string name;
    std::string content;
    // Everywhere: the sizes also in the directory's zip64 field, which this library does not read.
    enum class Zip64 { None, LocalHeader, Everywhere } zip64 { Zip64::None };
    std::string unicodeName {};
};

std::string storedArchive(const std::vector<StoredEntry>& entries)
{
    std::string bytes;
    std::string directory;
    for (auto& entry : entries) {
        auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
        uint64_t size = entry.content.size();
        auto zip64Field = littleEndian(1, 2) + littleEndian(16, 2) + littleEndian(size, 8) + littleEndian(size, 8);
        std::string unicodeField;
        if (!entry.unicodeName.empty()) {
            auto nameCRC
                = crc32(0, reinterpret_cast<const Bytef*>(entry.name.data()), static_cast<uInt>(entry.name.size()));
            unicodeField = littleEndian(0x7075, 2) + littleEndian(5 + entry.unicodeName.size(), 2) + '\x01'
                + littleEndian(nameCRC, 4) + entry.unicodeName;
        }
        bool isLocalZip64 = entry.zip64 != StoredEntry::Zip64::None;
        bool isCentralZip64 = entry.zip64 == StoredEntry::Zip64::Everywhere;
        auto localExtra = (isLocalZip64 ? zip64Field : "") + unicodeField;
        auto centralExtra = (isCentralZip64 ? zip64Field : "") + unicodeField;
        auto sizes = [&](bool isZip64) {
            return littleEndian(isZip64 ? 0xFFFFFFFF : size, 4) + littleEndian(isZip64 ? 0xFFFFFFFF : size, 4);
        };
        uint64_t offset = bytes.size();
        bytes += "PK\x03\x04" + littleEndian(45, 2) + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 4)
            + littleEndian(crc, 4) + sizes(isLocalZip64) + littleEndian(entry.name.size(), 2)
            + littleEndian(localExtra.size(), 2) + entry.name + localExtra + entry.content;
        directory += "PK\x01\x02" + littleEndian((3 << 8) | 45, 2) + littleEndian(45, 2) + littleEndian(0, 2)
            + littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(crc, 4) + sizes(isCentralZip64)
            + littleEndian(entry.name.size(), 2) + littleEndian(centralExtra.size(), 2) + littleEndian(0, 2)
            + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0100644u << 16, 4) + littleEndian(offset, 4)
            + entry.name + centralExtra;
    }
    return bytes + directory + "PK\x05\x06" + littleEndian(0, 4) + littleEndian(entries.size(), 2)
        + littleEndian(entries.size(), 2) + littleEndian(directory.size(), 4) + littleEndian(bytes.size(), 4)
        + littleEndian(0, 2);
}

std::string readFile(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path()
            / ("nrv-zip-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Everything below the root, as relative paths, so a test sees stray files too.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (auto& entry : fs::recursive_directory_iterator(m_root))
            names.push_back(fs::relative(entry.path(), m_root).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
};

} // namespace

TEST_F(ZipArchiveTest, ExtractsRegularFilesAndFoldersReplacingOldFiles)
{
    auto archive = m_root / "good.zip";
    // A name that comes twice: the later entry wins.
    writeArchive(archive,
        { { "config.xml", "first" }, { "dir/", "" }, { "dir/sub/x.txt", "x" }, { "./y.txt", "y", 0100644 },
            { "config.xml", "<a/>" } });
    auto folder = m_root / "out";
    fs::create_directories(folder);
    std::ofstream(folder / "config.xml") << "old";

    EXPECT_FALSE(ZipArchive::extractAllToFolder(archive, folder));
    EXPECT_EQ(readFile(folder / "config.xml"), "<a/>");
    EXPECT_EQ(readFile(folder / "dir/sub/x.txt"), "x");
    EXPECT_EQ(readFile(folder / "y.txt"), "y");
    EXPECT_EQ(listing(),
        (std::vector<std::string> {
            "good.zip", "out", "out/config.xml", "out/dir", "out/dir/sub", "out/dir/sub/x.txt", "out/y.txt" }));

    EXPECT_FALSE(ZipArchive::extractEntryToFile(archive, "dir/sub/x.txt", m_root / "new/x"));
    EXPECT_EQ(readFile(m_root / "new/x"), "x");
    auto missing = ZipArchive::extractEntryToFile(archive, "CONFIG.XML", m_root / "c");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, ZipError::Code::MissingEntry);
}

TEST_F(ZipArchiveTest, RefusesUnsafeArchivesAndLeavesNothingBehind)
{
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        ZipError::Code code;
    };
    const Case cases[] = {
        { "absolute", { { "ok.txt", "fine" }, { "/etc/evil", "x" } }, ZipError::Code::UnsafeName },
        { "parent", { { "ok.txt", "fine" }, { "a/../../evil", "x" } }, ZipError::Code::UnsafeName },
        { "backslash parent", { { "ok.txt", "fine" }, { "a\\..\\..\\evil", "x" } }, ZipError::Code::UnsafeName },
        { "link", { { "ok.txt", "fine" }, { "link", "/etc/passwd", 0120777 } }, ZipError::Code::Link },
        { "too large", { { "ok.txt", "fine" }, { "big", std::string(5000, 'z') } }, ZipError::Code::TooLarge },
    };
    ZipArchive::Limits limits;
    limits.maximumEntrySize = 4096;
    for (auto& test : cases) {
        auto archive = m_root / "bad.zip";
        writeArchive(archive, test.entries);
        auto error = ZipArchive::extractAllToFolder(archive, m_root / "out", limits);
        ASSERT_TRUE(error) << test.label;
        EXPECT_EQ(error->code, test.code) << test.label;
        EXPECT_EQ(listing(), (std::vector<std::string> { "bad.zip" })) << test.label;
        fs::remove(archive);
    }
}

TEST_F(ZipArchiveTest, TotalSizeCountsInflatedBytesNotDeclaredOnes)
{
    auto archive = m_root / "many.zip";
    writeArchive(archive, { { "a", std::string(3000, 'a') }, { "b", std::string(3000, 'b') } });
    ZipArchive::Limits limits;
    limits.maximumTotalSize = 5000;
    auto error = ZipArchive::extractAllToFolder(archive, m_root / "out", limits);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ZipError::Code::TooLarge);
    EXPECT_FALSE(fs::exists(m_root / "out"));
}

TEST_F(ZipArchiveTest, DamagedOrForeignBytesAreRefusedWithoutTouchingTheTarget)
{
    auto archive = m_root / "damaged.zip";
    writeArchive(archive, { { "first", "one" }, { "config.xml", std::string(2000, 'q') + "tail" } });
    auto bytes = readFile(archive);
    // Flips bytes inside the second entry's compressed data.
    auto at = bytes.find("config.xml") + 12;
    for (size_t i = at; i < at + 8; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    auto folder = m_root / "out";
    fs::create_directories(folder);
    std::ofstream(folder / "config.xml") << "previous";
    auto error = ZipArchive::extractAllToFolder(archive, folder);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ZipError::Code::Damaged);
    EXPECT_TRUE(ZipArchive::extractEntryToFile(archive, "config.xml", folder / "config.xml"));
    EXPECT_EQ(readFile(folder / "config.xml"), "previous");
    EXPECT_EQ(listing(), (std::vector<std::string> { "damaged.zip", "out", "out/config.xml" }));

    std::ofstream(m_root / "text.zip") << "this is no archive";
    auto foreign = ZipArchive::extractAllToFolder(m_root / "text.zip", folder);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->code, ZipError::Code::CannotOpen);
    EXPECT_TRUE(ZipArchive::extractAllToFolder(m_root / "missing.zip", folder));
}

// Forms other writers make, which the library reads: each comes out whole.
TEST_F(ZipArchiveTest, ReadsSmallZip64EntriesEmptyArchivesAndUnicodeNames)
{
    using Zip64 = StoredEntry::Zip64;
    struct Case {
        const char* what;
        std::vector<StoredEntry> entries;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const Case cases[] = {
        { "sizes in the local header's zip64 field", { { "a.txt", "hello zip64", Zip64::LocalHeader, "" } },
            { { "a.txt", "hello zip64" } } },
        { "an empty archive", {}, {} },
        { "a name given again in UTF-8", { { "caf\x82.txt", "coffee", Zip64::None, "café.txt" } },
            { { "café.txt", "coffee" } } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = m_root / "forms.zip";
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << storedArchive(c.entries);
        auto folder = m_root / "out";
        fs::remove_all(folder);
        auto error = ZipArchive::extractAllToFolder(archive, folder);
        EXPECT_FALSE(error) << formatDescription(*error);
        if (!fs::is_directory(folder)) {
            ADD_FAILURE() << "nothing extracted";
            continue;
        }
        size_t found = 0;
        for (auto& entry : fs::recursive_directory_iterator(folder)) {
            (void)entry;
            ++found;
        }
        EXPECT_EQ(found, c.files.size());
        for (auto& [name, content] : c.files) {
            EXPECT_EQ(readFile(folder / name), content) << name;
            auto single = m_root / "single";
            auto entryError = ZipArchive::extractEntryToFile(archive, name, single);
            EXPECT_FALSE(entryError) << name << ": " << formatDescription(*entryError);
            EXPECT_EQ(readFile(single), content) << name;
        }
    }
    // A Unicode-path field whose check does not match the name it stands for is passed over.
    auto stale = storedArchive({ { "old.txt", "x", Zip64::None, "new.txt" } });
    auto crcAt = stale.rfind("new.txt") - 4;
    stale[crcAt] = static_cast<char>(stale[crcAt] ^ 1);
    auto localCrcAt = stale.find("new.txt") - 4;
    stale[localCrcAt] = static_cast<char>(stale[localCrcAt] ^ 1);
    std::ofstream(m_root / "stale.zip", std::ios::binary | std::ios::trunc) << stale;
    fs::remove_all(m_root / "out");
    EXPECT_FALSE(ZipArchive::extractAllToFolder(m_root / "stale.zip", m_root / "out"));
    EXPECT_EQ(readFile(m_root / "out" / "old.txt"), "x");
}

TEST(ZipArchiveNames, SafeRelativePaths)
{
    struct Case {
        const char* name;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        { "a/b.txt", "a/b.txt" },
        { "./a//b", "a/b" },
        { "a\\b", "a/b" },
        { "dir/", "dir" },
        { "", std::nullopt },
        { "./", std::nullopt },
        { "/abs", std::nullopt },
        { "\\abs", std::nullopt },
        { "C:evil", std::nullopt },
        { "..", std::nullopt },
        { "a/../b", std::nullopt },
        { "..foo/ok", "..foo/ok" },
    };
    for (auto& test : cases) {
        auto path = ZipArchive::safeRelativePath(test.name);
        EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, test.path) << test.name;
    }
}
