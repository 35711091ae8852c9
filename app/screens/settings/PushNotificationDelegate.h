#pragma once

#include <cstdint>
#include <memory>

class NRVLocationIdentity;

// The opener of the push-place picker, told the place chosen (null for none) with the section
// (2 push places, 3 home) and the row (in section 2: 0 pollen, 1 severe weather) that opened it.
class PushNotificationDelegate {
public:
    virtual ~PushNotificationDelegate() = default;
    virtual void pushLocationSelectedPushTypeSelectedRow(const std::shared_ptr<NRVLocationIdentity>&, int64_t pushType,
        int64_t selectedRow) = 0; // pushLocationSelected:pushType:selectedRow:
};
