#pragma once

#include "platform/net/URL.h"

namespace NSURLKZ {

// Marks the file the address names as excluded from the device backup; answers whether the
// platform accepted it. An address that is no file address is refused.
bool addSkipBackupAttribute(const platform::URL&);

} // namespace NSURLKZ
