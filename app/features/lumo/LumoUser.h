#pragma once

#include "platform/base/Object.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The member signed in to the community-media service. The name and id are kept in the user
// defaults; the token is kept only in a file of its own that no one else may read, and never
// logged. The password is never kept.
class LumoUser : public platform::Object {
    PLATFORM_OBJECT(LumoUser, platform::Object)
public:
    static constexpr const char* kUserNameKey = "userName";
    static constexpr const char* kUserIdKey = "userId";
    // Written by earlier versions; only ever removed now.
    static constexpr const char* kRestApiTokenKey = "restApiToken";
    static constexpr const char* kTokenFileName = "LumoUserToken";

    // Made once: cleared, then loaded from what an earlier sign-in saved.
    static std::shared_ptr<LumoUser> sharedInstance();
    // The token's file in the core library's private documents folder.
    static std::filesystem::path tokenFilePath();

    std::optional<std::string> username() const;
    void setUsername(std::optional<std::string>);
    std::optional<std::string> userID() const;
    void setUserID(std::optional<std::string>);
    std::optional<std::string> token() const;
    void setToken(std::optional<std::string>);

    // Signs in with the token; an empty or missing token changes nothing.
    void login(const std::optional<std::string>& token); // login:
    void logout();
    bool isLoggedIn() const;
    void clearData();
    // Only while signed in: the name and id to the user defaults, the token to its file.
    void save();
    void load();
    void clearSavedData();

private:
    mutable std::mutex m_lock;
    std::optional<std::string> m_username;
    std::optional<std::string> m_userID;
    std::optional<std::string> m_token;
};
