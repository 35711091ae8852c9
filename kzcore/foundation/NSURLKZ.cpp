/*
 * Passes the path of a file address to the platform's file manager and returns its answer.
 */
#include "kzcore/foundation/NSURLKZ.h"

#include "platform/foundation/FileManager.h"

namespace NSURLKZ {

bool addSkipBackupAttribute(const platform::URL& url)
{
    if (!url.isFileURL())
        return false;
    return platform::FileManager::defaultManager()->setExcludedFromBackup(url.path(), true);
}

} // namespace NSURLKZ
