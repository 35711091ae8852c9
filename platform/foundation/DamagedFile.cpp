/*
 * Clears an unreadable file from its place by trying, in turn, a rename, a second rename once the
 * target is emptied, and plain removal. Each outcome writes one log line, which ends with the
 * caller's consequence.
 */
#include "platform/foundation/DamagedFile.h"

#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"

namespace platform {

std::filesystem::path damagedFilePath(const std::filesystem::path& file)
{
    auto damaged = file;
    // Appends to the name itself, keeping the extension: "a.json" becomes "a.json.damaged", where
    // `/=` would name an entry below it.
    damaged += ".damaged";
    return damaged;
}

bool setAsideDamagedFile(const std::filesystem::path& file, const std::string& what, const std::string& reason,
    const std::string& consequence)
{
    if (Sandbox::writeRefusal(file)) {
        log(what + " could not be read (" + reason + ") and stays as it is in a home that refuses writes; "
            + consequence);
        return false;
    }
    auto damaged = damagedFilePath(file);
    std::error_code error;
    std::filesystem::rename(file, damaged, error);
    std::error_code statusError;
    // Uses `symlink_status` so that a dangling link at the target counts as standing there too.
    if (error && std::filesystem::exists(std::filesystem::symlink_status(damaged, statusError))) {
        // An earlier set-aside item of another kind (a file where a folder comes, or a folder
        // holding files) cannot be replaced by a rename; the newer one wins.
        std::error_code removeError;
        std::filesystem::remove_all(damaged, removeError);
        error.clear();
        std::filesystem::rename(file, damaged, error);
    }
    if (!error) {
        log(what + " could not be read (" + reason + "); set aside as \"" + damaged.filename().string() + "\" and "
            + consequence);
        return true;
    }
    // Kept apart from `error`, which the log line still needs to say why the rename failed.
    std::error_code removeError;
    std::filesystem::remove_all(file, removeError);
    bool isRemoved = !std::filesystem::exists(std::filesystem::symlink_status(file, removeError));
    log(what + " could not be read (" + reason + ") nor set aside (" + error.message() + ")"
        + (isRemoved ? "; removed" : "") + "; " + consequence);
    return isRemoved;
}

} // namespace platform
