#pragma once

// An operation of the shared request queue that says whether it may be abandoned when the services
// stop for the background.
class KZNetworkOperation {
public:
    virtual ~KZNetworkOperation() = default;
    virtual bool autoCancelOnServiceStop() const = 0;
    virtual void setAutoCancelOnServiceStop(bool) = 0;
};
