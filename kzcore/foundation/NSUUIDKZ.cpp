/*
 * Turns a fresh platform UUID into text on each call.
 */
#include "kzcore/foundation/NSUUIDKZ.h"

#include "platform/intl/UUID.h"

namespace NSUUIDKZ {

std::string UUIDAsString() { return platform::UUID().uuidString(); }

} // namespace NSUUIDKZ
