#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// An entry as its central directory record and its local header give it, read without the zip
// library. Streaming writers put the sizes of an entry (and at times its offset) only in the zip64
// field of its directory record, which the library does not read: such entries are read through
// this. Every offset and size is checked against the archive's length before it is used.
struct ZipEntryRecord {
    static constexpr uint16_t kStored = 0;
    static constexpr uint16_t kDeflated = 8;

    uint16_t method { kStored };
    uint32_t crc { 0 };
    uint64_t compressedSize { 0 };
    uint64_t uncompressedSize { 0 };
    // Where the entry's data begins; it ends `compressedSize` bytes later, inside the archive.
    uint64_t dataOffset { 0 };

    // The entry whose directory record begins at `recordOffset`. A damaged record or header, or data
    // that does not lie inside the archive, gives nothing and `error` says why.
    static std::optional<ZipEntryRecord> read(
        std::istream& archive, uint64_t archiveSize, uint64_t recordOffset, std::string& error);
};

// The data of one entry, stored or deflated, as it comes out. Its end is only reported once the
// bytes match the record's size and checksum.
class ZipEntryDataReader {
public:
    ZipEntryDataReader(std::istream& archive, const ZipEntryRecord&);
    ~ZipEntryDataReader();
    ZipEntryDataReader(const ZipEntryDataReader&) = delete;
    ZipEntryDataReader& operator=(const ZipEntryDataReader&) = delete;

    // Up to `capacity` bytes of the entry, 0 at its end, or -1 when the data is damaged: it cannot
    // be read or inflated, or its length or checksum is not the record's.
    int read(char* buffer, unsigned capacity);

private:
    struct Inflater;

    int failed();
    int finish();

    std::istream& m_archive;
    ZipEntryRecord m_record;
    std::unique_ptr<Inflater> m_inflater;
    uint64_t m_remainingInput { 0 };
    uint64_t m_produced { 0 };
    uint32_t m_crc { 0 };
    bool m_isFailed { false };
};

} // namespace platform
