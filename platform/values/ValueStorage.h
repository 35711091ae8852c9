#pragma once

#include "platform/values/Value.h"

#include <vector>

namespace platform {

// Storage of the values layer, shared by its readers; not for other callers.
namespace valueStorage {

    // Empty storage with room for exactly `count` entries of a dictionary: a block that a
    // dictionary freed earlier on this thread when one of that size is at hand, so that reading a
    // document and freeing the one read before cost few trips to the allocator.
    std::vector<Value::Dictionary::Entry> takeEntries(size_t count);
    // Gives storage back for a later dictionary of its size (or frees it); its entries are destroyed.
    void giveBackEntries(std::vector<Value::Dictionary::Entry>&&);

} // namespace valueStorage

} // namespace platform
