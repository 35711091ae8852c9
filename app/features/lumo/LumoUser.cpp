/*
 * Holds the signed-in member's name, id and token for the whole application and keeps them across
 * launches. The lock guards the three values, and getters return copies. The name and id go to the
 * user defaults and the token to a file of its own; load brings them back when the shared user is
 * first asked for. login changes memory only, so save must follow for the token to last.
 */
#include "app/features/lumo/LumoUser.h"

#include "kzcore/foundation/NSFileManagerKZ.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/SecretFile.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<LumoUser> LumoUser::sharedInstance()
{
    return platform::singletonMadeOnce<LumoUser>([] {
        auto user = std::make_shared<LumoUser>();
        user->clearData();
        user->load();
        return user;
    });
}

std::filesystem::path LumoUser::tokenFilePath() { return NSFileManagerKZ::privateDocumentsPath() / kTokenFileName; }

std::optional<std::string> LumoUser::username() const
{
    std::lock_guard lock(m_lock);
    return m_username;
}

void LumoUser::setUsername(std::optional<std::string> username)
{
    std::lock_guard lock(m_lock);
    m_username = std::move(username);
}

std::optional<std::string> LumoUser::userID() const
{
    std::lock_guard lock(m_lock);
    return m_userID;
}

void LumoUser::setUserID(std::optional<std::string> userID)
{
    std::lock_guard lock(m_lock);
    m_userID = std::move(userID);
}

std::optional<std::string> LumoUser::token() const
{
    std::lock_guard lock(m_lock);
    return m_token;
}

void LumoUser::setToken(std::optional<std::string> token)
{
    std::lock_guard lock(m_lock);
    m_token = std::move(token);
}

void LumoUser::login(const std::optional<std::string>& token)
{
    // A missing or empty token is ignored, so an existing sign-in stays in place.
    if (token && !token->empty())
        setToken(token);
}

void LumoUser::logout()
{
    // Memory and saved data are cleared separately; the token is empty by the time save runs, so
    // it returns without writing.
    clearData();
    clearSavedData();
    save();
}

bool LumoUser::isLoggedIn() const
{
    std::lock_guard lock(m_lock);
    return m_token && !m_token->empty();
}

void LumoUser::clearData()
{
    std::lock_guard lock(m_lock);
    // Empty strings rather than nulls; isLoggedIn takes both as signed out.
    m_token = std::string();
    m_username = std::string();
    m_userID = std::string();
}

void LumoUser::save()
{
    // Without a token nothing is written or removed, so saved data of an earlier member stays
    // until clearSavedData.
    if (!isLoggedIn())
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto storeText = [&](const std::optional<std::string>& text, const char* key) {
        defaults->setObjectForKey(text ? platform::Value(*text) : platform::Value(), key);
    };
    storeText(username(), kUserNameKey);
    storeText(userID(), kUserIdKey);
    defaults->synchronize();
    platform::FileError error;
    if (!platform::SecretFile::write(tokenFilePath(), token().value_or(""), &error))
        platform::logFormat("could not keep the member's sign-in [%@]", error.description);
}

void LumoUser::load()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto username = defaults->stringForKey(kUserNameKey);
    auto userID = defaults->stringForKey(kUserIdKey);
    auto token = platform::SecretFile::read(tokenFilePath());
    // Everything is read before the lock is taken, so no other caller waits on the file; the three
    // values then change together.
    std::lock_guard lock(m_lock);
    m_username = std::move(username);
    m_userID = std::move(userID);
    m_token = std::move(token);
}

void LumoUser::clearSavedData()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kUserNameKey);
    defaults->removeObjectForKey(kUserIdKey);
    defaults->removeObjectForKey(kRestApiTokenKey);
    defaults->synchronize();
    platform::FileError error;
    if (!platform::SecretFile::remove(tokenFilePath(), &error))
        platform::logFormat("could not remove the member's sign-in [%@]", error.description);
}
