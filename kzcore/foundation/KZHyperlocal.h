#pragma once

#include "kzcore/foundation/KZObject.h"
#include "platform/values/Value.h"

// The hyperlocal values of one place, kept as one dictionary for the base's 15 minutes.
class KZHyperlocal : public KZObject {
    PLATFORM_OBJECT(KZHyperlocal, KZObject)
public:
    KZHyperlocal() = default;
    explicit KZHyperlocal(platform::Value data)
        : m_data(std::move(data))
    {
    }

    const platform::Value& data() const { return m_data; }

private:
    platform::Value m_data;
};
