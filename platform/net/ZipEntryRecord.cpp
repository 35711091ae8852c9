/*
 * Reads one zip entry straight from the archive's bytes, in two stages. The first goes from the
 * directory record through its zip64 values to the local header, and gives an entry only once its
 * data is known to lie inside the archive and its method can be read. The second streams the data
 * from the offset found, inflating it if needed, and keeps a running length and checksum to
 * compare with the record at the end. Both stages move the position of the caller's stream, so
 * nothing else may seek it between two reads of the data.
 */
#include "platform/net/ZipEntryRecord.h"

#include <algorithm>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace platform {

namespace {

    constexpr uint64_t kDirectoryRecordSize = 46;
    constexpr uint64_t kLocalHeaderSize = 30;
    constexpr uint32_t kZip64Field = 0x0001;
    // A 32-bit size or offset of this value stands in the zip64 field instead.
    constexpr uint64_t kInZip64Field = 0xFFFFFFFF;
    constexpr size_t kInputChunkSize = 64 * 1024;

    // Builds the value from its last byte down: the bytes 34 12 give 0x12, then 0x1234. The caller
    // makes sure that the range lies inside `bytes`, and `size` is at most 8.
    uint64_t littleEndian(std::string_view bytes, size_t at, size_t size)
    {
        uint64_t value = 0;
        for (size_t i = size; i > 0; --i)
            value = (value << 8) | static_cast<uint8_t>(bytes[at + i - 1]);
        return value;
    }

    // `size` bytes at `offset`, only when all of them lie inside the archive.
    bool readAt(std::istream& archive, uint64_t archiveSize, uint64_t offset, uint64_t size, std::string& bytes)
    {
        // Subtracting keeps the test from wrapping, as `offset + size` could with huge values: at
        // offset 90 of 100, a size of 20 is more than the 10 left.
        if (offset > archiveSize || size > archiveSize - offset)
            return false;
        bytes.assign(static_cast<size_t>(size), '\0');
        // A read that failed earlier leaves its error state on the stream, and seekg would then
        // fail too.
        archive.clear();
        archive.seekg(static_cast<std::streamoff>(offset));
        return archive && archive.read(bytes.data(), static_cast<std::streamsize>(size));
    }

    // The zip64 field holds, in this order, each of the uncompressed size, the compressed size and
    // the local header's offset whose 32-bit value is 0xFFFFFFFF; the disk number may follow.
    bool takeZip64Values(std::string_view extra, uint64_t& uncompressedSize, uint64_t& compressedSize,
        uint64_t& localOffset, std::string& error)
    {
        for (size_t at = 0; extra.size() - at >= 4;) {
            auto id = littleEndian(extra, at, 2);
            size_t length = littleEndian(extra, at + 2, 2);
            // A field that claims more than is left ends the walk, so `at` never passes the end
            // and the subtraction in the loop's condition cannot wrap.
            if (length > extra.size() - at - 4)
                break;
            if (id == kZip64Field) {
                auto field = extra.substr(at + 4, length);
                size_t used = 0;
                // The order of this list is the order in the field, and a value that was not
                // 0xFFFFFFFF takes no room there. With only the compressed size and the offset
                // marked, they are read at 0 and 8.
                for (uint64_t* value : { &uncompressedSize, &compressedSize, &localOffset }) {
                    if (*value != kInZip64Field)
                        continue;
                    if (field.size() - used < 8) {
                        error = "its zip64 field is too short for the values it stands for";
                        return false;
                    }
                    *value = littleEndian(field, used, 8);
                    used += 8;
                }
                return true;
            }
            at += 4 + length;
        }
        // Without a zip64 field the 32-bit values stand as they are, unless one of them only marks
        // a value kept elsewhere.
        if (uncompressedSize == kInZip64Field || compressedSize == kInZip64Field || localOffset == kInZip64Field) {
            error = "its directory record has no zip64 field for its sizes";
            return false;
        }
        return true;
    }

} // namespace

std::optional<ZipEntryRecord> ZipEntryRecord::read(
    std::istream& archive, uint64_t archiveSize, uint64_t recordOffset, std::string& error)
{
    std::string record;
    if (!readAt(archive, archiveSize, recordOffset, kDirectoryRecordSize, record)
        || !record.starts_with("PK\x01\x02")) {
        error = "its directory record cannot be read";
        return std::nullopt;
    }
    ZipEntryRecord entry;
    entry.method = static_cast<uint16_t>(littleEndian(record, 10, 2));
    entry.crc = static_cast<uint32_t>(littleEndian(record, 16, 4));
    entry.compressedSize = littleEndian(record, 20, 4);
    entry.uncompressedSize = littleEndian(record, 24, 4);
    auto nameLength = littleEndian(record, 28, 2);
    auto extraLength = littleEndian(record, 30, 2);
    auto localOffset = littleEndian(record, 42, 4);
    // Offsets below the archive's length and lengths of 16 bits: these sums cannot overflow.
    std::string extra;
    // The name lies between the fixed part and the extra field, and is skipped without being
    // compared.
    if (!readAt(archive, archiveSize, recordOffset + kDirectoryRecordSize + nameLength, extraLength, extra)) {
        error = "its directory record runs past the end of the archive";
        return std::nullopt;
    }
    // This must come before the local header is read, since it may replace `localOffset`.
    if (!takeZip64Values(extra, entry.uncompressedSize, entry.compressedSize, localOffset, error))
        return std::nullopt;

    std::string header;
    if (!readAt(archive, archiveSize, localOffset, kLocalHeaderSize, header) || !header.starts_with("PK\x03\x04")) {
        error = "its local header cannot be read";
        return std::nullopt;
    }
    // Only the method and the name's length are compared: a streaming writer may leave the sizes
    // and checksum out of the local header, so those come from the directory record.
    if (littleEndian(header, 8, 2) != entry.method || littleEndian(header, 26, 2) != nameLength) {
        error = "its local header does not match its directory record";
        return std::nullopt;
    }
    // The extra field's length is the local header's own, which may differ from the directory's. A
    // header at 100 with a name of 10 and an extra field of 20 puts the data at 160.
    uint64_t dataOffset = localOffset + kLocalHeaderSize + nameLength + littleEndian(header, 28, 2);
    if (dataOffset > archiveSize || entry.compressedSize > archiveSize - dataOffset) {
        error = "its data runs past the end of the archive";
        return std::nullopt;
    }
    entry.dataOffset = dataOffset;
    if (entry.method != kStored && entry.method != kDeflated) {
        error = "its compression method is not one that is read";
        return std::nullopt;
    }
    // Stored data is copied byte for byte, so the reader could never reach a different size.
    if (entry.method == kStored && entry.compressedSize != entry.uncompressedSize) {
        error = "its sizes differ although it is stored";
        return std::nullopt;
    }
    return entry;
}

// What inflating keeps between two reads. The stream points into `input`, which is therefore
// refilled only once all of it has been used.
struct ZipEntryDataReader::Inflater {
    z_stream stream {};
    std::vector<char> input;
    bool isEnded { false };
};

// Keeps a reference to the archive, which must outlive the reader, and a copy of the record. A
// failure here is reported by the first read.
ZipEntryDataReader::ZipEntryDataReader(std::istream& archive, const ZipEntryRecord& record)
    : m_archive(archive)
    , m_record(record)
    , m_remainingInput(record.compressedSize)
{
    m_archive.clear();
    m_archive.seekg(static_cast<std::streamoff>(record.dataOffset));
    if (!m_archive)
        m_isFailed = true;
    if (record.method == ZipEntryRecord::kDeflated) {
        m_inflater = std::make_unique<Inflater>();
        // The negative window size asks for raw deflate data, since zip entries carry no zlib
        // header or checksum.
        if (inflateInit2(&m_inflater->stream, -MAX_WBITS) != Z_OK) {
            // Dropped so that the destructor does not end a stream that was never set up.
            m_inflater.reset();
            m_isFailed = true;
        }
    }
}

ZipEntryDataReader::~ZipEntryDataReader()
{
    if (m_inflater)
        inflateEnd(&m_inflater->stream);
}

// Makes the failure permanent: each later read gives -1 without touching the archive.
int ZipEntryDataReader::failed()
{
    m_isFailed = true;
    return -1;
}

// The end counts only when every byte of the data was used and what came out is what the record says.
int ZipEntryDataReader::finish()
{
    // For deflated data an empty input is not enough: the stream must have reached its own end
    // mark, with no bytes left over behind it.
    bool isWhole = m_remainingInput == 0 && m_produced == m_record.uncompressedSize && m_crc == m_record.crc;
    if (m_inflater)
        isWhole = isWhole && m_inflater->isEnded && m_inflater->stream.avail_in == 0;
    return isWhole ? 0 : failed();
}

int ZipEntryDataReader::read(char* buffer, unsigned capacity)
{
    if (m_isFailed)
        return -1;
    // Keeps the count within the range of the int that is returned.
    capacity = std::min<unsigned>(capacity, 1u << 30);
    unsigned count = 0;
    if (!m_inflater) {
        count = static_cast<unsigned>(std::min<uint64_t>(capacity, m_remainingInput));
        if (count && !m_archive.read(buffer, count))
            return failed();
        m_remainingInput -= count;
    } else if (!m_inflater->isEnded) {
        auto& stream = m_inflater->stream;
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = capacity;
        // Inflate may use up input without giving any output, so this goes on until there is at
        // least one byte, the stream ends or it fails. A read may therefore fill only part of the
        // buffer.
        while (stream.avail_out == capacity) {
            if (stream.avail_in == 0 && m_remainingInput > 0) {
                auto size = static_cast<size_t>(std::min<uint64_t>(kInputChunkSize, m_remainingInput));
                m_inflater->input.resize(size);
                if (!m_archive.read(m_inflater->input.data(), static_cast<std::streamsize>(size)))
                    return failed();
                m_remainingInput -= size;
                stream.next_in = reinterpret_cast<Bytef*>(m_inflater->input.data());
                stream.avail_in = static_cast<uInt>(size);
            }
            // Without input left, a stream that has not ended is cut short: inflate answers Z_BUF_ERROR.
            int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                // Bytes that came out with the end are still returned; the next read skips the
                // inflating, counts none and goes to the final check.
                m_inflater->isEnded = true;
                break;
            }
            if (status != Z_OK)
                return failed();
        }
        count = capacity - stream.avail_out;
    }
    // No bytes means the end, so callers must pass a capacity above zero.
    if (!count)
        return finish();
    m_crc = static_cast<uint32_t>(crc32(m_crc, reinterpret_cast<const Bytef*>(buffer), count));
    m_produced += count;
    // More than the record promises is damage, and stops the inflating early.
    if (m_produced > m_record.uncompressedSize)
        return failed();
    return static_cast<int>(count);
}

} // namespace platform
