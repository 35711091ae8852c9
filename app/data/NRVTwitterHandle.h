/*
 * Declares an account handle whose three texts may each be absent and whose sort order is a plain
 * integer. It can be filled by the constructor, by the setters or by decoding from an archive.
 * Archiving and property lookup extend those of the base record.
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

// One account of the social-posts service with its holder's name and its place in the list.
class NRVTwitterHandle : public NRVDataObject {
    PLATFORM_OBJECT(NRVTwitterHandle, NRVDataObject)
public:
    // Leaves the three texts absent and the order 0, ready for decoding or the setters to fill.
    NRVTwitterHandle() = default;
    // The sort order may come as a number or as a text of digits.
    NRVTwitterHandle(std::optional<std::string> handle, std::optional<std::string> firstName,
        std::optional<std::string> lastName,
        const platform::Value& sortOrder); // initWithHandle:firstName:lastName:sortOrder:

    std::string description() const override;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& twitterHandle() const { return m_twitterHandle; }
    // Passing nullopt clears the text, which differs from storing an empty one; the same holds for
    // the two names.
    void setTwitterHandle(std::optional<std::string> twitterHandle) { m_twitterHandle = std::move(twitterHandle); }
    const std::optional<std::string>& firstName() const { return m_firstName; }
    void setFirstName(std::optional<std::string> firstName) { m_firstName = std::move(firstName); }
    const std::optional<std::string>& lastName() const { return m_lastName; }
    void setLastName(std::optional<std::string> lastName) { m_lastName = std::move(lastName); }
    int32_t sortOrder() const { return m_sortOrder; }
    void setSortOrder(int32_t sortOrder) { m_sortOrder = sortOrder; }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // One table of members shared by encoding, decoding and lookup.
    static std::span<const NRVArchiveField<NRVTwitterHandle>> archiveFields();

    std::optional<std::string> m_twitterHandle;
    std::optional<std::string> m_firstName;
    std::optional<std::string> m_lastName;
    // Not optional, so a missing order cannot be told from a real 0.
    int32_t m_sortOrder { 0 };
};
