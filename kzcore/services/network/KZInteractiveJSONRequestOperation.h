#pragma once

#include "kzcore/services/network/KZJSONRequestCallbacks.h"

// An interactive JSON request: the user waits for it, so it runs before background work.
class KZInteractiveJSONRequestOperation
    : public KZJSONRequestOperationKind<KZInteractiveJSONRequestOperation, platform::Operation::QueuePriority::Normal> {
    PLATFORM_OBJECT(KZInteractiveJSONRequestOperation, platform::JSONRequestOperation)
public:
    KZInteractiveJSONRequestOperation() = default;
};
