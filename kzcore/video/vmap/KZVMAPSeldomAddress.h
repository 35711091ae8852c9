#pragma once

#include "platform/net/URL.h"

#include <memory>
#include <optional>

// An address that many objects of a document lack (an ad's error address, a creative's click
// target, a timeline entry that runs an action). A URL is large, and a large document keeps several
// such objects per ad, so the address is kept apart and only when there is one; absent, it reads
// as nothing.
class KZVMAPSeldomAddress {
public:
    const std::optional<platform::URL>& get() const
    {
        static const std::optional<platform::URL> kNone;
        return m_address ? *m_address : kNone;
    }
    void set(std::optional<platform::URL> address)
    {
        if (address)
            m_address = std::make_unique<std::optional<platform::URL>>(std::move(address));
        else
            m_address.reset();
    }

private:
    std::unique_ptr<std::optional<platform::URL>> m_address;
};
