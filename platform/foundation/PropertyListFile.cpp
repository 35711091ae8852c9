/*
 * Loads a property list through the default file manager and returns a copy of its root
 * dictionary, turning each way of failing into a reason text that is handed on when the damaged
 * file is set aside.
 */
#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/values/PropertyList.h"

namespace platform {

std::optional<Value::Dictionary> readPropertyListFileSettingAsideDamaged(
    const std::filesystem::path& file, const std::string& what)
{
    auto manager = FileManager::defaultManager();
    if (!manager->fileExistsAtPath(file))
        return std::nullopt;
    std::string reason;
    auto bytes = manager->contentsAtPath(file);
    if (bytes) {
        auto value = PropertyList::parse(*bytes, &reason);
        if (value && value->dictionary())
            return *value->dictionary();
        // Replaces the reason only when parsing succeeded; otherwise the parser's own stands.
        if (value)
            reason = "the root is not a dictionary";
    } else {
        reason = "the file cannot be read";
    }
    setAsideDamagedFile(file, what, reason, "defaults used");
    return std::nullopt;
}

} // namespace platform
