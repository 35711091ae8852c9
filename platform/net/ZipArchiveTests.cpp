#include "platform/net/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

std::string rawDeflate(const std::string& content)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An archive written byte by byte, for the forms the writer above does not make: sizes in zip64
// fields, data descriptors, names given again in UTF-8 in a Unicode-path field.
struct StoredEntry {
    std::string name;
    std::string content;
    // LocalHeader: the sizes in the local header's zip64 field. Everywhere: in the directory
    // record's too, which this library does not read. Streamed: as streaming writers leave it, the
    // sizes only in the directory record's zip64 field, none in the local header (see
    // `isLocalSizeMarked`), and a data descriptor with 64-bit sizes after the data.
    enum class Zip64 { None, LocalHeader, Everywhere, Streamed } zip64 { Zip64::None };
    std::string unicodeName {};
    bool isDeflated { false };
    // Flag bit 3: the local header's checksum and sizes are 0 and a data descriptor follows the data.
    bool hasDataDescriptor { false };
    // Streamed: the local header's sizes are 0xFFFFFFFF with a zip64 field of zeros, not 0.
    bool isLocalSizeMarked { false };
    // Streamed: the local header's offset stands in the directory record's zip64 field too.
    bool isOffsetInZip64 { false };
};

// `hasZip64End`: the directory's end in a zip64 end record, the plain one holding only markers.
std::string storedArchive(const std::vector<StoredEntry>& entries, bool hasZip64End = false)
{
    using Zip64 = StoredEntry::Zip64;
    std::string bytes;
    std::string directory;
    for (auto& entry : entries) {
        auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
        uint64_t size = entry.content.size();
        auto data = entry.isDeflated ? rawDeflate(entry.content) : entry.content;
        uint64_t compressedSize = data.size();
        std::string unicodeField;
        if (!entry.unicodeName.empty()) {
            auto nameCRC
                = crc32(0, reinterpret_cast<const Bytef*>(entry.name.data()), static_cast<uInt>(entry.name.size()));
            unicodeField = littleEndian(0x7075, 2) + littleEndian(5 + entry.unicodeName.size(), 2) + '\x01'
                + littleEndian(nameCRC, 4) + entry.unicodeName;
        }
        bool isStreamed = entry.zip64 == Zip64::Streamed;
        bool hasDescriptor = entry.hasDataDescriptor || isStreamed;
        bool isLocalZip64 = entry.zip64 == Zip64::LocalHeader || entry.zip64 == Zip64::Everywhere
            || (isStreamed && entry.isLocalSizeMarked);
        bool isCentralZip64 = entry.zip64 == Zip64::Everywhere || isStreamed;
        bool isOffsetInZip64 = isStreamed && entry.isOffsetInZip64;
        uint64_t offset = bytes.size();
        auto zip64Field = [](std::vector<uint64_t> values) {
            std::string field = littleEndian(1, 2) + littleEndian(8 * values.size(), 2);
            for (auto value : values)
                field += littleEndian(value, 8);
            return field;
        };
        auto localExtra = (isLocalZip64 ? zip64Field(isStreamed ? std::vector<uint64_t> { 0, 0 }
                                                                : std::vector<uint64_t> { size, compressedSize })
                                        : "")
            + unicodeField;
        auto centralExtra
            = (isCentralZip64 ? zip64Field(isOffsetInZip64 ? std::vector<uint64_t> { size, compressedSize, offset }
                                                           : std::vector<uint64_t> { size, compressedSize })
                              : "")
            + unicodeField;
        auto sizes = [&](bool isZip64) {
            return littleEndian(isZip64 ? 0xFFFFFFFF : compressedSize, 4)
                + littleEndian(isZip64 ? 0xFFFFFFFF : size, 4);
        };
        auto method = littleEndian(entry.isDeflated ? 8 : 0, 2);
        auto flags = littleEndian(hasDescriptor ? 8 : 0, 2);
        auto localSizes = hasDescriptor && !isLocalZip64 ? littleEndian(0, 8) : sizes(isLocalZip64);
        bytes += "PK\x03\x04" + littleEndian(45, 2) + flags + method + littleEndian(0, 4)
            + littleEndian(hasDescriptor ? 0 : crc, 4) + localSizes + littleEndian(entry.name.size(), 2)
            + littleEndian(localExtra.size(), 2) + entry.name + localExtra + data;
        if (hasDescriptor)
            bytes += "PK\x07\x08" + littleEndian(crc, 4) + littleEndian(compressedSize, isStreamed ? 8 : 4)
                + littleEndian(size, isStreamed ? 8 : 4);
        directory += "PK\x01\x02" + littleEndian((3 << 8) | 45, 2) + littleEndian(45, 2) + flags + method
            + littleEndian(0, 4) + littleEndian(crc, 4) + sizes(isCentralZip64) + littleEndian(entry.name.size(), 2)
            + littleEndian(centralExtra.size(), 2) + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 2)
            + littleEndian(0100644u << 16, 4) + littleEndian(isOffsetInZip64 ? 0xFFFFFFFF : offset, 4) + entry.name
            + centralExtra;
    }
    std::string end;
    if (hasZip64End) {
        uint64_t endOffset = bytes.size() + directory.size();
        end = "PK\x06\x06" + littleEndian(44, 8) + littleEndian(45, 2) + littleEndian(45, 2) + littleEndian(0, 8)
            + littleEndian(entries.size(), 8) + littleEndian(entries.size(), 8) + littleEndian(directory.size(), 8)
            + littleEndian(bytes.size(), 8) + "PK\x06\x07" + littleEndian(0, 4) + littleEndian(endOffset, 8)
            + littleEndian(1, 4);
    }
    return bytes + directory + end + "PK\x05\x06" + littleEndian(0, 4)
        + littleEndian(hasZip64End ? 0xFFFF : entries.size(), 2)
        + littleEndian(hasZip64End ? 0xFFFF : entries.size(), 2)
        + littleEndian(hasZip64End ? 0xFFFFFFFF : directory.size(), 4)
        + littleEndian(hasZip64End ? 0xFFFFFFFF : bytes.size(), 4) + littleEndian(0, 2);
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

    // The archive comes out whole as files, and each file also alone.
    void expectExtracted(const std::string& bytes, const std::vector<std::pair<std::string, std::string>>& files)
    {
        auto archive = m_root / "forms.zip";
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
        auto folder = m_root / "out";
        fs::remove_all(folder);
        auto error = ZipArchive::extractAllToFolder(archive, folder);
        EXPECT_FALSE(error) << formatDescription(*error);
        if (!fs::is_directory(folder)) {
            ADD_FAILURE() << "nothing extracted";
            return;
        }
        size_t found = 0;
        for (auto& entry : fs::recursive_directory_iterator(folder))
            found += entry.is_regular_file();
        EXPECT_EQ(found, files.size());
        for (auto& [name, content] : files) {
            EXPECT_TRUE(readFile(folder / name) == content) << name;
            auto single = m_root / "single";
            auto entryError = ZipArchive::extractEntryToFile(archive, name, single);
            EXPECT_FALSE(entryError) << name << ": " << formatDescription(*entryError);
            EXPECT_TRUE(readFile(single) == content) << name;
        }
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

// Every folder an entry names comes out, empty or deep, and of a name that comes again in any
// spelling the last entry wins; nothing of the unpacking is left beside the folder.
TEST_F(ZipArchiveTest, FoldersComeOutAndANameGivenAgainTakesItsLastEntry)
{
    std::string deep = "deep/";
    for (int level = 0; level < 150; ++level)
        deep += "d/";
    auto archive = m_root / "names.zip";
    writeArchive(archive,
        { { "empty/", "" }, { "a.txt", "1" }, { "b/c.txt", "2" }, { deep + "file.txt", "bottom" },
            { deep + "empty/", "" }, { "./a.txt", "3" }, { "b\\c.txt", "4" }, { "b/", "" }, { "x/y/", "" },
            { "b/./c.txt", "5" }, { "z.txt", "6" } });
    auto folder = m_root / "out";
    fs::create_directories(folder / "kept");
    std::ofstream(folder / "a.txt") << "old";

    auto error = ZipArchive::extractAllToFolder(archive, folder);
    ASSERT_FALSE(error) << formatDescription(*error);
    EXPECT_EQ(readFile(folder / "a.txt"), "3");
    EXPECT_EQ(readFile(folder / "b/c.txt"), "5");
    EXPECT_EQ(readFile(folder / "z.txt"), "6");
    EXPECT_EQ(readFile(folder / deep / "file.txt"), "bottom");
    EXPECT_TRUE(fs::is_directory(folder / deep / "empty"));

    std::vector<std::string> expected = { "names.zip", "out", "out/a.txt", "out/b", "out/b/c.txt", "out/empty",
        "out/kept", "out/x", "out/x/y", "out/z.txt" };
    for (std::string path = "out/deep"; path.size() < ("out/" + deep).size(); path += "/d")
        expected.push_back(path);
    expected.push_back("out/" + deep + "empty");
    expected.push_back("out/" + deep + "file.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(), expected);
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

// A folder of the unpacking or of the destination that is swapped for a link to another folder
// after the walk reached it and before a file is written into it, moved into it or a folder of it
// removed: nothing outside is made, replaced or removed, and the extraction fails without leaving
// its unpacking behind.
TEST_F(ZipArchiveTest, ALinkSwappedIntoTheChainMidwayChangesNothingOutside)
{
    auto outside = m_root / "outside";
    auto folder = m_root / "out";
    auto archive = m_root / "race.zip";
    // The first entry that comes out after the swap: a new file, one that replaces a file, one that
    // replaces a folder.
    for (std::string first : { "dir/new.txt", "dir/x.txt", "dir/sub" }) {
        std::vector<Entry> entries { { first, "from the archive" } };
        for (int index = 0; index < 20; ++index)
            entries.push_back({ "dir/more" + std::to_string(index) + ".txt", "more" });
        writeArchive(archive, entries);
        for (bool isInUnpacking : { true, false }) {
            SCOPED_TRACE(first + (isInUnpacking ? " in the unpacking" : " in the destination"));
            fs::remove_all(outside);
            fs::remove_all(folder);
            fs::create_directories(outside / "sub");
            fs::create_directories(folder / "dir");
            std::ofstream(outside / "x.txt") << "outside";
            std::ofstream(outside / "sub" / "kept.txt") << "kept";
            bool isSwapped = false;
            ZipArchive::setBeforeChangeInFolderForTesting([&](const fs::path& at) {
                bool isUnpacking = at.parent_path().filename().string().ends_with(".unzip");
                if (isSwapped || at.filename() != "dir" || isUnpacking != isInUnpacking)
                    return;
                isSwapped = true;
                fs::rename(at, at.parent_path() / "dir.aside");
                fs::create_directory_symlink(outside, at);
            });
            auto error = ZipArchive::extractAllToFolder(archive, folder);
            ZipArchive::setBeforeChangeInFolderForTesting(nullptr);

            EXPECT_TRUE(isSwapped);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, ZipError::Code::CannotWrite);
            std::vector<std::string> outsideNames;
            for (auto& entry : fs::recursive_directory_iterator(outside))
                outsideNames.push_back(fs::relative(entry.path(), outside).string());
            std::sort(outsideNames.begin(), outsideNames.end());
            EXPECT_EQ(outsideNames, (std::vector<std::string> { "sub", "sub/kept.txt", "x.txt" }));
            EXPECT_EQ(readFile(outside / "x.txt"), "outside");
            for (auto& name : listing())
                EXPECT_FALSE(name.ends_with(".unzip")) << name;
        }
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
        expectExtracted(storedArchive(c.entries), c.files);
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

// Streaming writers know an entry's sizes only once its data is written: the local header has none
// and the sizes stand in a data descriptor after the data and in the directory, there in its zip64
// field when the writer chose zip64 up front. Each comes out byte for byte.
TEST_F(ZipArchiveTest, ReadsEntriesSizedOnlyInTheDirectoryAndDataDescriptors)
{
    using Zip64 = StoredEntry::Zip64;
    std::string text;
    while (text.size() < 150000)
        text += "<forecast day=\"" + std::to_string(text.size() % 7) + "\"/>\n";
    std::string binary;
    for (int i = 0; i < 700; ++i)
        binary += static_cast<char>((i * 37) & 0xff);
    struct Case {
        const char* what;
        std::vector<StoredEntry> entries;
        bool hasZip64End;
    };
    const Case cases[] = {
        { "deflated and stored, local sizes 0",
            { { "config.xml", text, Zip64::Streamed, "", true }, { "b/c.bin", binary, Zip64::Streamed } }, false },
        { "local sizes 0xFFFFFFFF, offsets in the zip64 field, a zip64 end record",
            { { "first.txt", "one", Zip64::Streamed, "", false, false, true, true },
                { "config.xml", text, Zip64::Streamed, "", true, false, true, true } },
            true },
        { "among plain entries, one with a UTF-8 name",
            { { "plain.txt", "plain" }, { "caf\x82.bin", binary, Zip64::Streamed, "café.bin", true },
                { "config.xml", text, Zip64::Streamed, "", true } },
            false },
        { "sizes in both zip64 fields", { { "a.txt", "hello zip64", Zip64::Everywhere } }, false },
        { "data descriptors with 32-bit sizes",
            { { "config.xml", text, Zip64::None, "", true, true },
                { "b/c.bin", binary, Zip64::None, "", false, true } },
            false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> files;
        for (auto& entry : c.entries)
            files.emplace_back(entry.unicodeName.empty() ? entry.name : entry.unicodeName, entry.content);
        expectExtracted(storedArchive(c.entries, c.hasZip64End), files);
    }
}

namespace {

void put(std::string& bytes, size_t at, uint64_t value, size_t size)
{
    bytes.replace(at, size, littleEndian(value, size));
}

} // namespace

// The zip64 field and what it points at are checked before use; a damaged one refuses the archive
// with nothing written and an earlier file left whole.
TEST_F(ZipArchiveTest, RefusesDamagedEntriesSizedOnlyInTheDirectory)
{
    using Zip64 = StoredEntry::Zip64;
    std::string content;
    for (int i = 0; content.size() < 3000; ++i)
        content += "<place id=\"" + std::to_string(i) + "\"/>";
    auto sound = storedArchive({ { "first.txt", "one", Zip64::Streamed },
        { "config.xml", content, Zip64::Streamed, "", true, false, true, true } });
    // The directory record of "config.xml", its zip64 field after the name, and its local header.
    auto record = sound.rfind("PK\x01\x02");
    auto field = sound.rfind("config.xml") + 10;
    auto local = sound.find("config.xml") - 30;
    uint64_t compressedSize = sound.find("PK\x07\x08", local) - (local + 30 + 10 + 20);
    expectExtracted(sound, { { "first.txt", "one" }, { "config.xml", content } });
    fs::remove_all(m_root / "out");
    fs::remove_all(m_root / "single");
    fs::remove(m_root / "forms.zip");
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        ZipError::Code code;
    };
    const Case cases[] = {
        { "a size past what the data inflates to", [&](auto& b) { put(b, field + 4, content.size() + 1, 8); },
            ZipError::Code::Damaged },
        { "a size short of it", [&](auto& b) { put(b, field + 4, content.size() - 1, 8); }, ZipError::Code::Damaged },
        { "a size beyond the entry limit", [&](auto& b) { put(b, field + 4, uint64_t(1) << 40, 8); },
            ZipError::Code::TooLarge },
        { "data past the end of the archive", [&](auto& b) { put(b, field + 12, ~uint64_t(0) - 8, 8); },
            ZipError::Code::Damaged },
        { "data cut short", [&](auto& b) { put(b, field + 12, compressedSize - 4, 8); }, ZipError::Code::Damaged },
        { "more data than the stream holds", [&](auto& b) { put(b, field + 12, compressedSize + 4, 8); },
            ZipError::Code::Damaged },
        { "a local header past the end", [&](auto& b) { put(b, field + 20, ~uint64_t(0), 8); },
            ZipError::Code::Damaged },
        { "a local header elsewhere", [&](auto& b) { put(b, field + 20, local + 1, 8); }, ZipError::Code::Damaged },
        { "a local header of another method", [&](auto& b) { put(b, local + 8, 0, 2); }, ZipError::Code::Damaged },
        { "a zip64 field too short for its values", [&](auto& b) { put(b, field + 2, 16, 2); },
            ZipError::Code::Damaged },
        { "no zip64 field", [&](auto& b) { put(b, field, 0x6666, 2); }, ZipError::Code::Damaged },
        { "a wrong checksum", [&](auto& b) { put(b, record + 16, 0x12345678, 4); }, ZipError::Code::Damaged },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = sound;
        c.damage(bytes);
        auto archive = m_root / "damaged.zip";
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
        auto error = ZipArchive::extractAllToFolder(archive, m_root / "out");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code) << formatDescription(*error);
        EXPECT_EQ(listing(), (std::vector<std::string> { "damaged.zip" }));
        std::ofstream(m_root / "config.xml") << "earlier";
        auto entryError = ZipArchive::extractEntryToFile(archive, "config.xml", m_root / "config.xml");
        ASSERT_TRUE(entryError);
        EXPECT_EQ(entryError->code, c.code) << formatDescription(*entryError);
        EXPECT_EQ(readFile(m_root / "config.xml"), "earlier");
        EXPECT_EQ(listing(), (std::vector<std::string> { "config.xml", "damaged.zip" }));
        fs::remove(m_root / "config.xml");
    }

    // The limits count the bytes that come out.
    auto archive = m_root / "two.zip";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        << storedArchive({ { "a", content, Zip64::Streamed, "", true }, { "b", content, Zip64::Streamed } });
    ZipArchive::Limits limits;
    limits.maximumTotalSize = content.size() + 100;
    auto error = ZipArchive::extractAllToFolder(archive, m_root / "out", limits);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ZipError::Code::TooLarge);
    EXPECT_FALSE(fs::exists(m_root / "out"));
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
