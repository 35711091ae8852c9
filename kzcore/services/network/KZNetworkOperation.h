#pragma once

#include <atomic>

// An operation of the shared request queue that says whether it may be abandoned when the services
// stop for the background.
class KZNetworkOperation {
public:
    virtual ~KZNetworkOperation() = default;
    virtual bool autoCancelOnServiceStop() const = 0;
    virtual void setAutoCancelOnServiceStop(bool) = 0;
};

// The kinds whose answer is fixed: the setter only keeps the value.
template <bool kAutoCancelOnServiceStop> class KZFixedNetworkOperation : public KZNetworkOperation {
public:
    bool autoCancelOnServiceStop() const override { return kAutoCancelOnServiceStop; }
    void setAutoCancelOnServiceStop(bool value) override { m_autoCancelOnServiceStop.store(value); }

private:
    std::atomic<bool> m_autoCancelOnServiceStop { kAutoCancelOnServiceStop };
};
