#pragma once

#include "kzcore/services/network/KZJSONRequestCallbacks.h"

// A JSON request made in the background: it runs after the interactive ones.
class KZNoninteractiveJSONRequestOperation
    : public KZJSONRequestOperationKind<KZNoninteractiveJSONRequestOperation, platform::Operation::QueuePriority::Low> {
    PLATFORM_OBJECT(KZNoninteractiveJSONRequestOperation, platform::JSONRequestOperation)
public:
    KZNoninteractiveJSONRequestOperation() = default;
};
