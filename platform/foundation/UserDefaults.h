#pragma once

#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The user's settings: a dictionary of values kept in memory and written to
// "Library/Preferences/<bundle identifier>.plist" in the sandbox, atomically. A new instance
// reads that file, so values survive a relaunch. Every call is thread-safe.
//
// A change marks the defaults changed and asks for one write `kWriteDelay` seconds later, so a
// burst of changes is written once. `synchronize` writes at once when anything changed since the
// last write; the standard instance does it too when the application goes to the background or
// terminates, and before a relaunch. Writes are serialized and each writes a snapshot taken after
// the one before, so the file never goes back to an older state and the last change always lands.
//
// Tests get a fresh sandbox and fresh defaults for each case, so nothing persists between them;
// a test that wants a relaunch resets the standard instance (or calls `synchronize` and makes a
// new instance) on the same sandbox.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    static constexpr const char* AppleLanguages = "AppleLanguages";
    // Used when the main bundle names no identifier.
    static constexpr const char* kFallbackBundleIdentifier = "com.norvane.application";
    // Seconds from a change to the write that takes it and any change after it.
    static constexpr double kWriteDelay = 1;

    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // Writes the standard instance's changes and drops it; the next one reads the file again (a
    // relaunch).
    static void resetStandardUserDefaults();
    // "Library/Preferences/<main bundle identifier>.plist".
    static std::filesystem::path standardFilePath();

    // Reads `file` when it exists; a damaged file is set aside as "<file>.damaged" and the
    // defaults start empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();

    // The null value for a missing key.
    Value objectForKey(const std::string& key) const;
    bool hasObjectForKey(const std::string& key) const;
    // Text, or a number in its text form (as the platform answers); nothing otherwise.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Numbers, and text read by the platform's text-to-number rules; 0 or false otherwise.
    int64_t integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    std::optional<Value::Data> dataForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<Value::Array> arrayForKey(const std::string& key) const;
    std::optional<Value::Dictionary> dictionaryForKey(const std::string& key) const;
    // The texts of an array, when every element is text.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;

    // A null value removes the key.
    void setObjectForKey(Value, const std::string& key);
    void setIntegerForKey(int64_t value, const std::string& key) { setObjectForKey(Value(value), key); }
    void setBoolForKey(bool value, const std::string& key) { setObjectForKey(Value(value), key); }
    void setDoubleForKey(double value, const std::string& key) { setObjectForKey(Value(value), key); }
    void setFloatForKey(float value, const std::string& key) { setObjectForKey(Value(value), key); }
    void removeObjectForKey(const std::string& key);

    // Every key and value, for scans by prefix.
    Value::Dictionary dictionaryRepresentation() const;
    std::vector<std::string> allKeys() const;

    // Writes the file now when anything changed since the last write; false when it could not be
    // written (the values stay in memory, and stay marked changed).
    bool synchronize();
    const std::filesystem::path& filePath() const { return m_file; }

    // The user's preferred languages ("AppleLanguages"); "en" when none are set.
    std::vector<std::string> preferredLanguages() const;

private:
    // Counts the change and asks for a write soon, unless one is already asked for. Under m_lock.
    void changedLocked();
    void observeApplicationLifeCycle();

    std::filesystem::path m_file;
    mutable std::mutex m_lock;
    Value::Dictionary m_values;
    // Changes made (under m_lock), and the change that the file holds (under m_writeLock).
    uint64_t m_changeCount { 0 };
    bool m_isWriteAsked { false };
    std::mutex m_writeLock;
    uint64_t m_writtenChangeCount { 0 };
};

} // namespace platform
