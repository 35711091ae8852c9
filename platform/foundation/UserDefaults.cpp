/*
 * Keeps a dictionary of settings in memory over a property list file that is read once, at
 * construction. Typed getters take a copy of the value under m_lock and convert it after the lock
 * is released. Setters change the dictionary and count the change, which schedules a background
 * write; synchronize compares that count with the last one written and replaces the file when they
 * differ. Where both locks are needed, m_writeLock is taken before m_lock. The standard instance
 * sits in a slot with a lock of its own and also writes on application notifications.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/NumberText.h"
#include "platform/values/PropertyList.h"

#include <limits>

namespace platform {

namespace {

    // The standard instance is kept here rather than in the generic singleton slot, because a
    // relaunch drops it on its own, without resetting the rest of the system.
    struct StandardSlot {
        std::mutex lock;
        std::shared_ptr<UserDefaults> instance;
    };

    // The slot is made on first use and never freed, so the pointer the reset hook captures stays
    // valid. The static initialiser runs once even with several threads, so one hook is
    // registered.
    StandardSlot& standardSlot()
    {
        static StandardSlot* slot = [] {
            auto* made = new StandardSlot;
            // A reset stands for the end of the process: what changed is written first.
            SingletonRegistry::shared().addResetHook([made] {
                std::shared_ptr<UserDefaults> old;
                {
                    // Only the swap is done under the lock; the file is written after it is
                    // released, so callers asking for the standard instance don't wait for the
                    // disk.
                    std::lock_guard lock(made->lock);
                    old.swap(made->instance);
                }
                if (old)
                    old->synchronize();
            });
            return made;
        }();
        return *slot;
    }

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults()
{
    auto& slot = standardSlot();
    {
        std::lock_guard lock(slot.lock);
        if (slot.instance)
            return slot.instance;
    }
    // Made outside the lock: reading the main bundle may reach other singletons.
    auto made = std::make_shared<UserDefaults>(standardFilePath());
    std::lock_guard lock(slot.lock);
    // Two threads can both get here with an instance of their own. The first to take the lock
    // installs its one, and the second drops its own and returns the installed one, so all callers
    // share the same values.
    if (!slot.instance) {
        slot.instance = std::move(made);
        // Called here and not in the constructor, where no shared pointer holds the instance yet
        // and weak_from_this would be empty, leaving observers that never write.
        slot.instance->observeApplicationLifeCycle();
    }
    return slot.instance;
}

void UserDefaults::resetStandardUserDefaults()
{
    auto& slot = standardSlot();
    std::shared_ptr<UserDefaults> old;
    {
        std::lock_guard lock(slot.lock);
        old.swap(slot.instance);
    }
    if (old)
        old->synchronize();
}

void UserDefaults::observeApplicationLifeCycle()
{
    // The observers hold a weak pointer: a strong one would keep the instance alive through its
    // own registration, and the destructor that removes the observers would not run.
    std::weak_ptr<UserDefaults> weakThis = weak_from_this();
    auto write = [weakThis](const Notification&) {
        if (auto self = weakThis.lock())
            self->synchronize();
    };
    auto center = NotificationCenter::defaultCenter();
    center->addObserver(this, UIApplicationDidEnterBackgroundNotification, write);
    center->addObserver(this, UIApplicationWillTerminateNotification, write);
}

UserDefaults::~UserDefaults() { NotificationCenter::defaultCenter()->removeObserver(this); }

std::filesystem::path UserDefaults::standardFilePath()
{
    auto identifier = Bundle::mainBundle()->bundleIdentifier().value_or(kFallbackBundleIdentifier);
    return Sandbox::preferences() / (identifier + ".plist");
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    if (auto values = readPropertyListFileSettingAsideDamaged(m_file, "User defaults file"))
        m_values = std::move(*values);
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    return m_values[key];
}

bool UserDefaults::hasObjectForKey(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    return m_values.contains(key);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto text = value.stringValue())
        return text;
    return value.numberStringValue();
}

int64_t UserDefaults::integerForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    // Text is tried first and goes through the text rules; other values use their own conversion,
    // and whatever has none, a missing key included, gives 0.
    if (auto text = value.string())
        return longLongValueOfText(*text);
    return value.int64Value().value_or(0);
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto text = value.string())
        return boolValueOfText(*text);
    return value.boolValue().value_or(false);
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (auto text = value.string())
        return doubleValueOfText(*text);
    return value.doubleValue().value_or(0);
}

float UserDefaults::floatForKey(const std::string& key) const
{
    double value = doubleForKey(key);
    // Converting a double beyond the float range is undefined in C++, so such values are turned
    // into infinity first: 1e39 gives infinity and -1e39 gives minus infinity. NaN fails both
    // comparisons and passes through the cast.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::optional<Value::Data> UserDefaults::dataForKey(const std::string& key) const
{
    return objectForKey(key).dataValue();
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const { return objectForKey(key).dateValue(); }

std::optional<Value::Array> UserDefaults::arrayForKey(const std::string& key) const
{
    return objectForKey(key).arrayValue();
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const
{
    return objectForKey(key).dictionaryValue();
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const
{
    auto array = arrayForKey(key);
    if (!array)
        return std::nullopt;
    std::vector<std::string> texts;
    for (auto& element : *array) {
        auto text = element.stringValue();
        // One element that is not text voids the whole result, so a caller never gets a shortened
        // list. An empty array still gives an empty list, not nothing.
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

void UserDefaults::setObjectForKey(Value value, const std::string& key)
{
    // Handled before m_lock is taken, because removeObjectForKey locks it too and a std::mutex
    // cannot be locked twice by one thread.
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(m_lock);
    m_values.set(Value(key), std::move(value));
    changedLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    // Removing a key that is not there counts as no change and causes no write, whereas setting a
    // key counts even when the value is the same.
    if (m_values.remove(Value(key)))
        changedLocked();
}

void UserDefaults::changedLocked()
{
    ++m_changeCount;
    // The write already asked for will take this change too, as it copies the values only when it
    // runs.
    if (m_isWriteAsked)
        return;
    m_isWriteAsked = true;
    std::weak_ptr<UserDefaults> weakThis = weak_from_this();
    if (weakThis.expired()) {
        // An instance not held by a shared pointer is written by its owner only.
        m_isWriteAsked = false;
        return;
    }
    dispatchAfter(kWriteDelay, DispatchQueue::global(DispatchQueue::Priority::Background), [weakThis] {
        auto self = weakThis.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->m_lock);
            // Cleared before the write starts: a change that comes after the snapshot must ask for
            // a write of its own, or it would wait in memory until something else called
            // synchronize.
            self->m_isWriteAsked = false;
        }
        self->synchronize();
    });
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_lock);
    return m_values;
}

std::vector<std::string> UserDefaults::allKeys() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (auto& [key, value] : m_values)
        keys.push_back(key.stringValue().value_or(""));
    return keys;
}

bool UserDefaults::synchronize()
{
    // One write at a time, each with a snapshot taken after the last write's: the file only ever
    // moves forward.
    std::lock_guard writing(m_writeLock);
    Value::Dictionary values;
    uint64_t changeCount;
    {
        std::lock_guard lock(m_lock);
        if (m_changeCount == m_writtenChangeCount)
            return true;
        values = m_values;
        // Copied together with the values under one lock, so the count describes exactly this
        // snapshot. If it is 3 here and a fourth change lands during the write, 3 is recorded as
        // written, and the next call sees 4 against 3 and writes again.
        changeCount = m_changeCount;
    }
    std::string error;
    auto bytes = PropertyList::write(Value(std::move(values)), PropertyList::Format::Binary, &error);
    if (!bytes) {
        log("User defaults could not be written: " + error);
        return false;
    }
    auto manager = FileManager::defaultManager();
    FileError fileError;
    // The folder is made first, as a fresh sandbox may not have it yet; if that fails, the write
    // is not tried.
    if (!manager->createDirectoryAtPathWithIntermediateDirectories(m_file.parent_path(), true, &fileError)
        || !manager->writeDataToPathAtomically(*bytes, m_file, true, &fileError)) {
        log("User defaults could not be written: " + fileError.description);
        return false;
    }
    // Reached only after a successful write. After a failure the counts still differ, so the next
    // synchronize tries again with the values of that moment.
    m_writtenChangeCount = changeCount;
    return true;
}

std::vector<std::string> UserDefaults::preferredLanguages() const
{
    auto languages = stringArrayForKey(AppleLanguages);
    // A stored value that is not an array, or holds an element that is not text, falls back to
    // "en" just as an empty list does.
    if (!languages || languages->empty())
        return { "en" };
    return *languages;
}

} // namespace platform
