/*
 * Declares a record that holds a list of shared account handles and adds archiving and lookup by
 * property name on top of its base record.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A forward declaration is enough for holding shared pointers; code that uses a handle's members
// must include its own header.
class NRVTwitterHandle;

// The accounts of the social-posts service that the application follows.
class NRVTwitterConfig : public NRVDataObject {
    PLATFORM_OBJECT(NRVTwitterConfig, NRVDataObject)
public:
    NRVTwitterConfig() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::vector<std::shared_ptr<NRVTwitterHandle>>& twitterHandles() const { return m_twitterHandles; }
    // Taken by value and moved in, replacing the whole previous list.
    void setTwitterHandles(std::vector<std::shared_ptr<NRVTwitterHandle>> twitterHandles)
    {
        m_twitterHandles = std::move(twitterHandles);
    }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVTwitterConfig>> archiveFields();

    std::vector<std::shared_ptr<NRVTwitterHandle>> m_twitterHandles;
};
