/*
 * Turns a parsed beacon configuration into one block of bytes and back. Encoding works from the
 * leaves up: texts, addresses and beacons are handed to the property list writer first, and the
 * indexes it returns are gathered into the dictionaries and arrays above them; a hash of the
 * finished list then goes in front. Decoding checks size, hash, version and document before it
 * builds a beacon, and gives up at the first object that does not fit. Both directions must name
 * the keys in the same order, because the decoder's searches carry a position forward. read and
 * write put file access around decode and encode.
 */
#include "app/beacons/NRVBeaconParsedConfiguration.h"

#include "app/beacons/NRVBeacon.h"
#include "app/beacons/NRVBeaconURL.h"
#include "platform/base/StableHash.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SecretFile.h"
#include "platform/values/BinaryPropertyList.h"

#include <cstring>
#include <vector>

namespace NRVBeaconParsedConfiguration {

namespace {

    using platform::BinaryPropertyListReader;
    using platform::BinaryPropertyListWriter;
    using Kind = BinaryPropertyListReader::Kind;

    // The top dictionary.
    constexpr std::string_view kVersionKey = "version";
    constexpr std::string_view kDocumentLengthKey = "documentLength";
    constexpr std::string_view kDocumentHashKey = "documentHash";
    constexpr std::string_view kBaseURLsKey = "baseURLs";
    constexpr std::string_view kBeaconsKey = "beacons";
    // Each beacon; the texts that a beacon may lack are null when it does.
    constexpr std::string_view kNameKey = "name";
    constexpr std::string_view kRateLimitKey = "rateLimit";
    constexpr std::string_view kURLsKey = "urls";
    constexpr std::string_view kSetBeforeKey = "setBefore";
    constexpr std::string_view kSetAfterKey = "setAfter";
    constexpr std::string_view kLogKey = "log";
    constexpr std::string_view kAlertKey = "alert";
    constexpr std::string_view kBaseUrlIdKey = "baseUrlId";
    // Each address.
    constexpr std::string_view kBaseURLKey = "baseURL";
    constexpr std::string_view kFragmentKey = "fragment";

    // The version, the length and this hash are all handled as signed 64-bit integers, so a hash
    // with its top bit set becomes negative: one with all 64 bits set is kept as -1. Both encode
    // and decode go through this cast, so the comparison stays exact.
    int64_t documentHash(std::string_view document)
    {
        return static_cast<int64_t>(platform::stableHashOfBytes(document));
    }

    // Gathers a dictionary's entries; a key or text that is not UTF-8 spoils the whole.
    struct Entries {
        BinaryPropertyListWriter& writer;
        // Parallel lists of object indexes: values[i] belongs to keys[i].
        std::vector<uint64_t> keys;
        std::vector<uint64_t> values;
        bool isFine { true };

        // A bad index is still pushed, which keeps the two lists the same length; isFine never
        // returns to true once cleared, and finish() then builds nothing. Callers can therefore
        // add all their fields and test for failure once at the end.
        void add(std::string_view key, uint64_t value)
        {
            uint64_t name = writer.addText(key);
            isFine = isFine && name != BinaryPropertyListWriter::kNotText && value != BinaryPropertyListWriter::kNotText;
            keys.push_back(name);
            values.push_back(value);
        }
        // A missing text is written as the null value, so the reader finds every key in its place.
        void addText(std::string_view key, const std::optional<std::string>& text)
        {
            // A text that is not UTF-8 comes back as kNotText and is caught in add(), so it is
            // never confused with a missing one.
            add(key, text ? writer.addText(*text) : writer.addNull());
        }
        std::optional<uint64_t> finish()
        {
            // Objects already handed to the writer stay in it, which does not matter because
            // encode() gives up its writer as soon as one part fails.
            if (!isFine)
                return std::nullopt;
            return writer.addDictionary(keys, values);
        }
    };

    // Text to text, where the null value stands for an entry whose element never closed.
    std::optional<uint64_t> addTexts(BinaryPropertyListWriter& writer, const platform::Value& dictionary)
    {
        auto* entries = dictionary.dictionary();
        if (!entries)
            return std::nullopt;
        Entries written { writer, {}, {}, true };
        for (auto& [key, value] : *entries) {
            auto* name = key.string();
            // One entry of another kind, such as a number or a nested dictionary, makes the whole
            // configuration impossible to keep, rather than being left out and changing what the
            // next launch reads.
            if (!name || (!value.isNull() && !value.isString()))
                return std::nullopt;
            // Null and the empty text are written differently, so the dictionary read back has
            // null exactly where this one had it.
            written.add(*name, value.isNull() ? writer.addNull() : writer.addText(*value.string()));
        }
        return written.finish();
    }

    // Yields the index of the beacon's dictionary. Its addresses and variable tables are added
    // before it, since a dictionary is made from indexes that already exist.
    std::optional<uint64_t> addBeacon(BinaryPropertyListWriter& writer, const std::string& name, const NRVBeacon& beacon)
    {
        std::vector<uint64_t> urls;
        urls.reserve(beacon.urls().size());
        // The pointers need no null test here, because addUrlsObject keeps null out of the list.
        for (auto& url : beacon.urls()) {
            Entries parts { writer, {}, {}, true };
            parts.addText(kBaseURLKey, url->baseURLName());
            parts.addText(kFragmentKey, url->fragment());
            auto written = parts.finish();
            if (!written)
                return std::nullopt;
            urls.push_back(*written);
        }
        auto setBefore = addTexts(writer, beacon.setBefore());
        auto setAfter = addTexts(writer, beacon.setAfter());
        if (!setBefore || !setAfter)
            return std::nullopt;
        Entries fields { writer, {}, {}, true };
        // Beacons are kept as an array, so the name that keys them in the map has to travel as a
        // field. The order of these eight calls is the order Decoder::beacon searches in; a field
        // added or moved here must be added or moved there too, and kVersion raised.
        fields.add(kNameKey, writer.addText(name));
        fields.add(kRateLimitKey, writer.addReal(beacon.rateLimit()));
        fields.add(kURLsKey, writer.addArray(urls));
        fields.add(kSetBeforeKey, *setBefore);
        fields.add(kSetAfterKey, *setAfter);
        fields.addText(kLogKey, beacon.logMessage());
        fields.addText(kAlertKey, beacon.alertMessage());
        fields.addText(kBaseUrlIdKey, beacon.baseUrlId());
        return fields.finish();
    }

    // Reads the kept form, refusing any object that is not where and what the layout puts there.
    class Decoder {
    public:
        explicit Decoder(const BinaryPropertyListReader& reader)
            : m_reader(reader)
        {
        }

        // Fields are asked for in the order they are written, so each search starts where the one
        // before it ended (`position`) and finds its key at once.
        std::optional<uint64_t> field(uint64_t dictionary, std::string_view key, Kind kind, uint64_t& position) const
        {
            auto found = m_reader.find(dictionary, key, position);
            // Callers rely on this kind check: beacon() dereferences the real number and walks the
            // arrays and dictionaries it gets from here without asking again.
            if (!found || m_reader.kind(*found) != kind)
                return std::nullopt;
            return found;
        }

        // A text the dictionary may lack (null); false when it has something else there.
        bool optionalText(
            uint64_t dictionary, std::string_view key, std::optional<std::string>& text, uint64_t& position) const
        {
            // An absent key is a failure, unlike a null value, because the encoder writes null for
            // a missing text and never leaves the key out.
            auto found = m_reader.find(dictionary, key, position);
            if (!found)
                return false;
            if (m_reader.kind(*found) == Kind::Null)
                return true;
            // On null `text` was left as the caller passed it, so callers hand in an empty
            // optional. Here a value that is no readable text empties it and yields false.
            text = m_reader.string(*found);
            return text.has_value();
        }

        // The reverse of addTexts. One unreadable key or value refuses the whole table, so a
        // caller never gets part of one.
        std::optional<platform::Value> texts(uint64_t dictionary) const
        {
            if (m_reader.kind(dictionary) != Kind::Dictionary)
                return std::nullopt;
            std::vector<platform::Value::Dictionary::Entry> entries;
            uint64_t count = m_reader.count(dictionary);
            entries.reserve(count);
            for (uint64_t i = 0; i < count; ++i) {
                auto key = m_reader.string(m_reader.keyAt(dictionary, i));
                uint64_t value = m_reader.valueAt(dictionary, i);
                if (!key)
                    return std::nullopt;
                // Null has to be told apart before string() is asked, or an entry that was validly
                // written as null would count as damage.
                if (m_reader.kind(value) == Kind::Null) {
                    entries.emplace_back(std::move(*key), platform::Value::null());
                    continue;
                }
                auto text = m_reader.string(value);
                if (!text)
                    return std::nullopt;
                entries.emplace_back(std::move(*key), std::move(*text));
            }
            return platform::Value(platform::Value::Dictionary(std::move(entries)));
        }

        // Null means that the object does not fit the layout. An address with both texts missing
        // is still a valid address and comes back as an object.
        std::shared_ptr<NRVBeaconURL> url(uint64_t dictionary) const
        {
            if (m_reader.kind(dictionary) != Kind::Dictionary)
                return nullptr;
            std::optional<std::string> baseURL;
            std::optional<std::string> fragment;
            uint64_t position = 0;
            if (!optionalText(dictionary, kBaseURLKey, baseURL, position)
                || !optionalText(dictionary, kFragmentKey, fragment, position))
                return nullptr;
            auto url = std::make_shared<NRVBeaconURL>();
            url->setBaseURLName(std::move(baseURL));
            url->setFragment(std::move(fragment));
            return url;
        }

        // The beacon and its name.
        std::optional<std::pair<std::string, std::shared_ptr<NRVBeacon>>> beacon(uint64_t dictionary) const
        {
            if (m_reader.kind(dictionary) != Kind::Dictionary)
                return std::nullopt;
            // One position serves all eight fields. The addresses and variable tables decoded in
            // between do not move it: url() has a position of its own and texts() goes by index.
            uint64_t position = 0;
            auto name = field(dictionary, kNameKey, Kind::String, position);
            auto rateLimit = field(dictionary, kRateLimitKey, Kind::Real, position);
            auto urls = field(dictionary, kURLsKey, Kind::Array, position);
            auto setBefore = field(dictionary, kSetBeforeKey, Kind::Dictionary, position);
            auto setAfter = field(dictionary, kSetAfterKey, Kind::Dictionary, position);
            if (!name || !rateLimit || !urls || !setBefore || !setAfter)
                return std::nullopt;
            auto beacon = std::make_shared<NRVBeacon>();
            // The dereference depends on field() having found the kind to be Real.
            beacon->setRateLimit(*m_reader.real(*rateLimit));
            for (uint64_t i = 0, count = m_reader.count(*urls); i < count; ++i) {
                auto url = this->url(m_reader.element(*urls, i));
                if (!url)
                    return std::nullopt;
                beacon->addUrlsObject(std::move(url));
            }
            auto before = texts(*setBefore);
            auto after = texts(*setAfter);
            std::optional<std::string> log;
            std::optional<std::string> alert;
            std::optional<std::string> baseUrlId;
            // The conditions are evaluated from left to right, so log, alert and baseUrlId are
            // searched for in the order they were written.
            if (!before || !after || !optionalText(dictionary, kLogKey, log, position)
                || !optionalText(dictionary, kAlertKey, alert, position)
                || !optionalText(dictionary, kBaseUrlIdKey, baseUrlId, position))
                return std::nullopt;
            // The accessors return references, so these assignments replace the empty dictionaries
            // the constructor made.
            beacon->setBefore() = std::move(*before);
            beacon->setAfter() = std::move(*after);
            beacon->setLogMessage(std::move(log));
            beacon->setAlertMessage(std::move(alert));
            beacon->setBaseUrlId(std::move(baseUrlId));
            // The kind is already known to be String, yet the text itself may still fail to read,
            // and a beacon without a name cannot be put in the map.
            auto text = m_reader.string(*name);
            if (!text)
                return std::nullopt;
            return std::make_pair(std::move(*text), std::move(beacon));
        }

    private:
        const BinaryPropertyListReader& m_reader;
    };

} // namespace

std::filesystem::path pathForDocument(const std::filesystem::path& document)
{
    auto path = document;
    // Appending with += adds no separator, whereas /= would name something inside the document:
    // "a.xml" becomes "a.xml.parsed".
    path += ".parsed";
    return path;
}

std::optional<std::string> encode(std::string_view document, const Beacons& beacons, const platform::Value& baseURLs)
{
    BinaryPropertyListWriter writer;
    auto base = addTexts(writer, baseURLs);
    if (!base)
        return std::nullopt;
    std::vector<uint64_t> written;
    written.reserve(beacons.size());
    for (auto& [name, beacon] : beacons) {
        // A null beacon counts as something the layout cannot hold and ends the encoding.
        auto index = beacon ? addBeacon(writer, name, *beacon) : std::nullopt;
        if (!index)
            return std::nullopt;
        written.push_back(*index);
    }
    // Version, length and hash go first because decode asks for them first, and its searches only
    // move forward through the keys.
    Entries top { writer, {}, {}, true };
    top.add(kVersionKey, writer.addInteger(kVersion));
    top.add(kDocumentLengthKey, writer.addInteger(static_cast<int64_t>(document.size())));
    top.add(kDocumentHashKey, writer.addInteger(documentHash(document)));
    top.add(kBaseURLsKey, *base);
    top.add(kBeaconsKey, writer.addArray(written));
    auto root = top.finish();
    if (!root)
        return std::nullopt;
    auto propertyList = writer.finish(*root);
    uint64_t check = platform::stableHashOfBytes(propertyList);
    // The hash takes the first eight bytes in the machine's own byte order, and decode copies it
    // back the same way. It covers the list only, not itself.
    std::string bytes(sizeof(check), '\0');
    std::memcpy(bytes.data(), &check, sizeof(check));
    bytes += propertyList;
    // The limit includes the eight hash bytes and is the one decode applies, so a form that would
    // be refused on reading is not produced. Exactly kMaximumSize bytes pass in both.
    if (bytes.size() > kMaximumSize)
        return std::nullopt;
    return bytes;
}

std::optional<Contents> decode(std::string_view keptForm, std::string_view document)
{
    uint64_t check = 0;
    // The lower bound protects the two steps below: with 7 bytes, memcpy would read past the end
    // and substr would throw.
    if (keptForm.size() > kMaximumSize || keptForm.size() < sizeof(check))
        return std::nullopt;
    std::memcpy(&check, keptForm.data(), sizeof(check));
    // A view into the caller's bytes, not a copy, so those bytes must stay alive while the reader
    // is in use.
    auto propertyList = keptForm.substr(sizeof(check));
    if (check != platform::stableHashOfBytes(propertyList))
        return std::nullopt;
    auto reader = BinaryPropertyListReader::open(propertyList);
    if (!reader)
        return std::nullopt;
    Decoder decoder(*reader);
    uint64_t top = reader->topObject();
    if (reader->kind(top) != Kind::Dictionary)
        return std::nullopt;
    uint64_t position = 0;
    // Each call moves the shared position on, so the keys must be asked for in written order. A
    // missing key gives an empty optional, which compares unequal to any number and is refused
    // like a wrong value. The document is hashed only once version and length have matched.
    auto integer = [&](std::string_view key) -> std::optional<int64_t> {
        auto found = decoder.field(top, key, Kind::Integer, position);
        return found ? reader->integer(*found) : std::nullopt;
    };
    // The cheap checks first: a kept form of another version or document is the usual case.
    if (integer(kVersionKey) != kVersion || integer(kDocumentLengthKey) != static_cast<int64_t>(document.size())
        || integer(kDocumentHashKey) != documentHash(document))
        return std::nullopt;
    auto base = decoder.field(top, kBaseURLsKey, Kind::Dictionary, position);
    auto list = decoder.field(top, kBeaconsKey, Kind::Array, position);
    if (!base || !list)
        return std::nullopt;
    auto baseURLs = decoder.texts(*base);
    if (!baseURLs)
        return std::nullopt;
    Contents contents { {}, std::move(*baseURLs) };
    for (uint64_t i = 0, count = reader->count(*list); i < count; ++i) {
        auto beacon = decoder.beacon(reader->element(*list, i));
        if (!beacon)
            return std::nullopt;
        // Written in the map's order, so each goes at the end; a repeated name would be damage.
        if (!contents.beacons.empty() && !(contents.beacons.rbegin()->first < beacon->first))
            return std::nullopt;
        // The check above makes the hint right each time, so no search of the map is needed.
        // "a:first" followed by "z:last" gets here; the reverse order, or the same name twice, has
        // already returned.
        contents.beacons.emplace_hint(contents.beacons.end(), std::move(beacon->first), std::move(beacon->second));
    }
    return contents;
}

std::optional<Contents> read(const std::filesystem::path& path, std::string_view document)
{
    auto files = platform::FileManager::defaultManager();
    // The size is asked for before loading, so an oversized file is not brought into memory.
    // decode tests it again on the bytes really read, as the file may have changed in between.
    auto size = files->fileSizeAtPath(path);
    if (!size || *size > kMaximumSize)
        return std::nullopt;
    auto bytes = files->contentsAtPath(path);
    if (!bytes)
        return std::nullopt;
    // The view refers to `bytes`, which lives until decode has returned its own Contents.
    return decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), document);
}

bool write(const std::filesystem::path& path, std::string_view document, const Beacons& beacons,
    const platform::Value& baseURLs, std::string* errorDescription)
{
    // Encoding comes before any file is touched, so a configuration that cannot be kept leaves an
    // earlier kept form in place.
    auto bytes = encode(document, beacons, baseURLs);
    if (!bytes) {
        if (errorDescription)
            *errorDescription = "the configuration holds a value the kept form has no place for";
        return false;
    }
    platform::FileError error;
    // Written as a secret is: through a temporary file of mode 0600 renamed into place.
    if (!platform::SecretFile::write(path, *bytes, &error)) {
        if (errorDescription)
            *errorDescription = error.description;
        return false;
    }
    return true;
}

} // namespace NRVBeaconParsedConfiguration
