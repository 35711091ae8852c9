/*
 * Answers Info.plist entries, resource paths and localised texts from a bundle's folder, reading
 * them on demand and keeping the parsed dictionaries and string tables in the Bundle object. One
 * process-wide setting, with its own lock, holds the main bundle and the in-memory entries by
 * path. A bundle's first Info.plist read copies the overrides and picks up the deferred values, so
 * later changes to them don't reach it. The preferred localisations steer both the resource search
 * and the merging of string tables, whose bytes are decoded to UTF-8 and then parsed.
 */
#include "platform/foundation/Bundle.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/values/PropertyList.h"
#include "platform/values/UTF8.h"

#include <algorithm>

namespace platform {

namespace fs = std::filesystem;

// The setting and the bundles of a path hold this by shared pointer, which is how one run of
// `make` serves them all. `keys` can be asked without running it.
struct Bundle::DeferredValues {
    std::vector<std::string> keys;
    std::function<Value::Dictionary()> make;
    std::once_flag once;
    Value::Dictionary made;

    bool defers(std::string_view key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
    const Value::Dictionary& values()
    {
        // Readers that come while `make` runs wait here for its result. If it throws, the flag
        // stays unset and the next reader runs it again.
        std::call_once(once, [this] { made = make(); });
        return made;
    }
};

namespace {

    // The main bundle's folder, and the Info.plist entries that bundles answer from memory.
    struct MainBundleSetting {
        std::mutex lock;
        fs::path path;
        std::shared_ptr<Bundle> bundle;
        // The keys are normalised as text only, so "a/./b" and "a/b" meet in one entry without
        // asking the file system.
        std::map<fs::path, Value::Dictionary> infoOverrides;
        std::map<fs::path, std::shared_ptr<Bundle::DeferredValues>> deferredInfo;
    };

    // The object is made once and never deleted, so it can still be used while other statics are
    // destroyed. The reset hook empties its fields in place, which keeps the returned reference
    // good.
    MainBundleSetting& mainBundleSetting()
    {
        static MainBundleSetting* setting = [] {
            auto* made = new MainBundleSetting;
            SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard lock(made->lock);
                made->path.clear();
                made->bundle = nullptr;
                made->infoOverrides.clear();
                made->deferredInfo.clear();
            });
            return made;
        }();
        return *setting;
    }

    // String tables are often saved as UTF-16 with a byte-order mark.
    std::optional<std::string> textOfStringTable(std::string_view bytes)
    {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xef\xbb\xbf")
            bytes.remove_prefix(3);
        // The first two bytes tell the byte order. Without a mark the bytes go on unchanged, and
        // parseStringTable() checks that they are UTF-8.
        bool isLittle = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe';
        bool isBig = bytes.size() >= 2 && bytes[0] == '\xfe' && bytes[1] == '\xff';
        if (!isLittle && !isBig)
            return std::string(bytes);
        std::string text;
        // Starts after the two bytes of the mark; an odd byte at the end is ignored.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            auto a = static_cast<uint8_t>(bytes[i]);
            auto b = static_cast<uint8_t>(bytes[i + 1]);
            uint32_t unit = isLittle ? (b << 8 | a) : (a << 8 | b);
            if (unit >= 0xd800 && unit < 0xdc00 && i + 3 < bytes.size()) {
                auto c = static_cast<uint8_t>(bytes[i + 2]);
                auto d = static_cast<uint8_t>(bytes[i + 3]);
                uint32_t low = isLittle ? (d << 8 | c) : (c << 8 | d);
                if (low < 0xdc00 || low > 0xdfff)
                    return std::nullopt;
                // Joins a surrogate pair: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600. The extra step below passes the low half, as the loop's own step passes
                // only the high one.
                appendUTF8(text, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
            } else if (unit >= 0xd800 && unit <= 0xdfff) {
                // A low half on its own, or a high half with no unit after it, refuses the whole
                // text.
                return std::nullopt;
            } else {
                appendUTF8(text, unit);
            }
        }
        return text;
    }

    // Parses the text of a table from front to back, with `m_at` as the only position. It keeps a
    // view, so the text must outlive the reader, but the table it returns owns its strings. One
    // reader serves one read(), which uses the text up.
    class StringTableReader {
    public:
        explicit StringTableReader(std::string_view text)
            : m_text(text)
        {
        }

        std::optional<std::map<std::string, std::string>> read()
        {
            std::map<std::string, std::string> table;
            while (true) {
                if (!skipSpaceAndComments())
                    return std::nullopt;
                // Between entries is the only place where the text may end.
                if (m_at == m_text.size())
                    return table;
                auto key = token();
                // The end test also keeps the read of `m_text[m_at]` below in range.
                if (!key || !skipSpaceAndComments() || m_at == m_text.size())
                    return std::nullopt;
                // A key with no "=" stands for itself: `"c";` gives "c" the text "c".
                std::string value = *key;
                if (m_text[m_at] == '=') {
                    ++m_at;
                    if (!skipSpaceAndComments())
                        return std::nullopt;
                    auto read = token();
                    if (!read || !skipSpaceAndComments())
                        return std::nullopt;
                    value = std::move(*read);
                }
                if (m_at == m_text.size() || m_text[m_at] != ';')
                    return std::nullopt;
                ++m_at;
                // When a key comes twice, the later text wins.
                table[*key] = std::move(value);
            }
        }

    private:
        bool skipSpaceAndComments()
        {
            while (m_at < m_text.size()) {
                char c = m_text[m_at];
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                    ++m_at;
                } else if (m_text.substr(m_at, 2) == "//") {
                    size_t end = m_text.find('\n', m_at);
                    m_at = end == std::string_view::npos ? m_text.size() : end + 1;
                } else if (m_text.substr(m_at, 2) == "/*") {
                    size_t end = m_text.find("*/", m_at + 2);
                    if (end == std::string_view::npos)
                        return false;
                    m_at = end + 2;
                } else {
                    break;
                }
            }
            return true;
        }

        // As "/" belongs to a word, "a//b" is one word: a comment after an unquoted word needs a
        // space before it.
        static bool isWordCharacter(char c)
        {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '/'
                || c == ':' || c == '-';
        }

        // Reads a bare word or a quoted string and leaves `m_at` just behind it. Callers skip
        // spaces and comments first, as neither form does so.
        std::optional<std::string> token()
        {
            if (m_at < m_text.size() && m_text[m_at] != '"') {
                size_t start = m_at;
                while (m_at < m_text.size() && isWordCharacter(m_text[m_at]))
                    ++m_at;
                if (m_at == start)
                    return std::nullopt;
                return std::string(m_text.substr(start, m_at - start));
            }
            // Steps over the opening quote. At the end of the text there is none; the loop is then
            // skipped and the answer is nothing.
            ++m_at;
            std::string out;
            while (m_at < m_text.size()) {
                char c = m_text[m_at++];
                if (c == '"')
                    return out;
                if (c != '\\') {
                    out.push_back(c);
                    continue;
                }
                if (m_at == m_text.size())
                    return std::nullopt;
                char escaped = m_text[m_at++];
                switch (escaped) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'U':
                case 'u': {
                    // The four characters are only known to exist after this test; whether they
                    // are digits is tested one by one below.
                    if (m_at + 4 > m_text.size())
                        return std::nullopt;
                    uint32_t codepoint = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = m_text[m_at++];
                        if (!std::isxdigit(static_cast<unsigned char>(h)))
                            return std::nullopt;
                        // Each digit shifts the earlier ones up by four bits: "00e6" goes 0, 0,
                        // 14, 14 * 16 + 6 = 230, which is "æ".
                        codepoint = codepoint * 16
                            + static_cast<uint32_t>(
                                std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    }
                    // Escapes are converted one at a time, so a surrogate half is refused even
                    // when its other half follows.
                    if (codepoint >= 0xd800 && codepoint <= 0xdfff)
                        return std::nullopt;
                    appendUTF8(out, codepoint);
                    break;
                }
                default:
                    // This covers the escaped quote and backslash; other characters with no case
                    // above also stand for themselves.
                    out.push_back(escaped);
                }
            }
            return std::nullopt;
        }

        std::string_view m_text;
        size_t m_at { 0 };
    };

} // namespace

std::shared_ptr<Bundle> Bundle::bundleWithPath(const fs::path& path)
{
    // With an error code, a check that fails reads as "no folder" instead of throwing.
    std::error_code code;
    if (path.empty() || !fs::is_directory(path, code))
        return nullptr;
    return std::make_shared<Bundle>(path);
}

// The bundle is made on first demand and then shared, so its callers also share what it has read.
std::shared_ptr<Bundle> Bundle::mainBundle()
{
    auto& setting = mainBundleSetting();
    std::lock_guard lock(setting.lock);
    if (!setting.bundle)
        setting.bundle = std::make_shared<Bundle>(setting.path);
    return setting.bundle;
}

void Bundle::setMainBundlePath(const fs::path& path)
{
    auto& setting = mainBundleSetting();
    std::lock_guard lock(setting.lock);
    setting.path = path;
    // The next mainBundle() makes a bundle for the new folder; holders of the old one keep it,
    // with its old folder.
    setting.bundle = nullptr;
}

Bundle::Bundle(fs::path path)
    : m_path(std::move(path))
{
}

// A new set replaces the path's earlier one as a whole; the two are not merged.
void Bundle::setInfoDictionaryOverridesForPath(const fs::path& path, Value::Dictionary overrides)
{
    auto& setting = mainBundleSetting();
    std::lock_guard lock(setting.lock);
    if (overrides.isEmpty())
        setting.infoOverrides.erase(path.lexically_normal());
    else
        setting.infoOverrides[path.lexically_normal()] = std::move(overrides);
}

void Bundle::setDeferredInfoValuesForPath(
    const fs::path& path, std::vector<std::string> keys, std::function<Value::Dictionary()> make)
{
    auto& setting = mainBundleSetting();
    std::lock_guard lock(setting.lock);
    if (keys.empty() || !make) {
        setting.deferredInfo.erase(path.lexically_normal());
        return;
    }
    // A new object each time, so bundles that already picked up the earlier one keep it and the
    // values it made.
    auto deferred = std::make_shared<DeferredValues>();
    deferred->keys = std::move(keys);
    deferred->make = std::move(make);
    setting.deferredInfo[path.lexically_normal()] = std::move(deferred);
}

// Fills `m_info` and `m_deferred` once, under the bundle's lock. Neither changes afterwards, so
// the returned reference can be read without the lock for as long as the bundle lives.
const Value::Dictionary& Bundle::storedInfo() const
{
    std::lock_guard lock(m_lock);
    if (!m_info) {
        // Set before the file is read, so that a missing or damaged Info.plist counts as read and
        // is not tried again.
        m_info.emplace();
        if (!m_path.empty()) {
            auto bytes = FileManager::defaultManager()->contentsAtPath(m_path / "Info.plist");
            auto value = bytes ? PropertyList::parse(*bytes) : std::nullopt;
            if (value && value->dictionary())
                m_info = *value->dictionary();
            auto& setting = mainBundleSetting();
            // The order is the bundle's lock first, then the setting's. mainBundle() constructs a
            // Bundle while holding the setting's lock, so the constructor must not come to take a
            // bundle's lock.
            std::lock_guard overridesLock(setting.lock);
            auto path = m_path.lexically_normal();
            if (auto found = setting.infoOverrides.find(path); found != setting.infoOverrides.end()) {
                for (auto& [key, entry] : found->second)
                    m_info->set(key, entry);
            }
            if (auto found = setting.deferredInfo.find(path); found != setting.deferredInfo.end())
                m_deferred = found->second;
        }
    }
    return *m_info;
}

const Value::Dictionary& Bundle::infoDictionary() const
{
    // This call has to come first, as it is what sets `m_deferred`.
    auto& stored = storedInfo();
    if (!m_deferred)
        return stored;
    // Made outside the bundle's lock: making them may read bundles too.
    auto& made = m_deferred->values();
    std::lock_guard lock(m_lock);
    // Two threads may get this far together; the first builds the merged copy and the second finds
    // it.
    if (!m_wholeInfo) {
        m_wholeInfo = stored;
        for (auto& key : m_deferred->keys) {
            if (auto* value = made.find(key))
                m_wholeInfo->set(key, *value);
            else
                m_wholeInfo->remove(key);
        }
    }
    return *m_wholeInfo;
}

const Value& Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    auto& stored = storedInfo();
    // Only a key named as deferred goes through the merged dictionary and so runs `make`; the
    // others are answered without it.
    return m_deferred && m_deferred->defers(key) ? infoDictionary()[key] : stored[key];
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey("CFBundleIdentifier").stringValue();
}

std::vector<std::string> Bundle::localizations() const
{
    std::vector<std::string> result;
    std::error_code code;
    if (m_path.empty() || !fs::is_directory(m_path, code))
        return result;
    for (auto& entry : fs::directory_iterator(m_path, code)) {
        if (entry.path().extension() == ".lproj")
            result.push_back(entry.path().stem().string());
    }
    // Folders are listed in no particular order, so sorting makes the answer repeatable.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> Bundle::preferredLocalizations() const
{
    // Only the few names asked about are looked up, rather than listing the whole bundle; a name is
    // one entry of the bundle's own folder, never a path.
    auto isAvailable = [&](const std::string& name) {
        if (m_path.empty() || name.empty() || name.find('/') != std::string::npos)
            return false;
        std::error_code code;
        return fs::exists(m_path / (name + ".lproj"), code);
    };
    std::vector<std::string> chosen;
    // Keeps the first place of a name: with "nb-NO", "en" and folders for "nb" and "en", the list
    // is "nb", "en", and a development region of "en" adds nothing.
    auto choose = [&](const std::string& name) {
        if (std::find(chosen.begin(), chosen.end(), name) == chosen.end() && isAvailable(name))
            chosen.push_back(name);
    };
    for (auto& language : UserDefaults::standardUserDefaults()->preferredLanguages()) {
        choose(language);
        // "nb-NO" falls back to "nb", "en_US" to "en".
        auto cut = language.find_first_of("-_");
        if (cut != std::string::npos)
            choose(language.substr(0, cut));
    }
    choose(objectForInfoDictionaryKey("CFBundleDevelopmentRegion").stringValue().value_or("en"));
    choose("Base");
    return chosen;
}

std::optional<fs::path> Bundle::pathForResourceOfType(
    const std::string& name, const std::string& type, const std::string& subdirectory) const
{
    if (m_path.empty() || name.empty())
        return std::nullopt;
    // The type may come with or without its dot: "json" and ".json" both make "Forecast.json".
    std::string fileName = type.empty() ? name : name + (type.front() == '.' ? "" : ".") + type;
    // A resource name is a name, never a way out of the bundle.
    if (fileName.find('/') != std::string::npos || fileName == "." || fileName == ".."
        || subdirectory.find("..") != std::string::npos)
        return std::nullopt;
    std::vector<fs::path> folders { m_path / subdirectory };
    for (auto& localization : preferredLocalizations())
        folders.push_back(m_path / subdirectory / (localization + ".lproj"));
    std::error_code code;
    for (auto& folder : folders) {
        auto candidate = (folder / fileName).lexically_normal();
        if (fs::exists(candidate, code))
            return candidate;
    }
    return std::nullopt;
}

std::vector<fs::path> Bundle::pathsForResourcesOfType(const std::string& type, const std::string& subdirectory) const
{
    std::vector<fs::path> result;
    std::error_code code;
    if (m_path.empty() || subdirectory.find("..") != std::string::npos)
        return result;
    std::string extension = type.empty() || type.front() == '.' ? type : "." + type;
    // A folder that can't be opened gives an empty range here, and so an empty list. An empty type
    // takes every entry.
    for (auto& entry : fs::directory_iterator(m_path / subdirectory, code)) {
        if (extension.empty() || entry.path().extension() == extension)
            result.push_back(entry.path());
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The first bytes choose the format: "bplist" or "<?xml" means a property list, anything else the
// text form.
std::optional<std::map<std::string, std::string>> Bundle::parseStringTable(std::string_view bytes)
{
    if (bytes.substr(0, 6) == "bplist" || bytes.substr(0, 5) == "<?xml") {
        auto value = PropertyList::parse(bytes);
        if (!value || !value->dictionary())
            return std::nullopt;
        std::map<std::string, std::string> table;
        for (auto& [key, text] : *value->dictionary()) {
            // Entries whose key or value is not a string are left out; they don't fail the table.
            if (key.string() && text.string())
                table[*key.string()] = *text.string();
        }
        return table;
    }
    auto text = textOfStringTable(bytes);
    if (!text || !isValidUTF8(*text))
        return std::nullopt;
    return StringTableReader(*text).read();
}

const std::map<std::string, std::string>& Bundle::stringTable(const std::string& table) const
{
    {
        // Held only for the lookup: preferredLocalizations() below reads the Info.plist through
        // storedInfo(), which takes this same lock, and a std::mutex can't be locked twice by one
        // thread.
        std::lock_guard lock(m_lock);
        auto found = m_tables.find(table);
        if (found != m_tables.end())
            return found->second;
    }
    std::map<std::string, std::string> merged;
    // Less preferred localisations first, so the preferred one's texts win.
    auto localizations = preferredLocalizations();
    // For "nb", "en" the English texts go in first and the Norwegian ones over them, so a text
    // missing in Norwegian stays English. A missing or damaged table is skipped.
    for (auto it = localizations.rbegin(); it != localizations.rend(); ++it) {
        auto path = m_path / (*it + ".lproj") / (table + ".strings");
        auto bytes = FileManager::defaultManager()->contentsAtPath(path);
        if (!bytes)
            continue;
        auto parsed = parseStringTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!parsed)
            continue;
        for (auto& [key, text] : *parsed)
            merged.insert_or_assign(key, std::move(text));
    }
    if (auto bytes = FileManager::defaultManager()->contentsAtPath(m_path / (table + ".strings"))) {
        if (auto parsed
            = parseStringTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))) {
            // The unlocalised table comes last and only fills in keys that no localisation gave.
            for (auto& [key, text] : *parsed)
                merged.try_emplace(key, std::move(text));
        }
    }
    std::lock_guard lock(m_lock);
    // Another thread may have stored the table meanwhile; emplace() then keeps that one. Map
    // entries don't move, so references given out earlier stay good. A later change of language
    // does not alter a stored table.
    return m_tables.emplace(table, std::move(merged)).first->second;
}

std::string Bundle::localizedStringForKeyValueTable(
    const std::string& key, const std::string& value, const std::string& table) const
{
    auto& strings = stringTable(table.empty() ? "Localizable" : table);
    auto found = strings.find(key);
    // A key found with an empty text answers that empty text; the fallback is for missing keys
    // alone.
    if (found != strings.end())
        return found->second;
    return value.empty() ? key : value;
}

} // namespace platform
