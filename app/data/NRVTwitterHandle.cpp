/*
 * Builds an account handle from loosely typed input, describes it as text, and archives it or
 * looks up its fields through one table. The table serves encoding, decoding and lookup alike,
 * with the base record handled first when archiving and last when looking up.
 */
#include "app/data/NRVTwitterHandle.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/base/Format.h"
#include "platform/values/NumberText.h"

std::span<const NRVArchiveField<NRVTwitterHandle>> NRVTwitterHandle::archiveFields()
{
    static const NRVArchiveField<NRVTwitterHandle> fields[] = {
        archiveField("twitterHandle", "twitterHandle", &NRVTwitterHandle::m_twitterHandle),
        archiveField("firstName", "firstName", &NRVTwitterHandle::m_firstName),
        archiveField("lastName", "lastName", &NRVTwitterHandle::m_lastName),
        archiveField("sortOrder", "sortOrder", &NRVTwitterHandle::m_sortOrder),
    };
    return fields;
}

void NRVTwitterHandle::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The base part is written before the handle's own fields, the order that decoding follows
    // too.
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTwitterHandle::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTwitterHandle::valueForDefinedKey(std::string_view property) const
{
    // A property found in this table hides one of the same name in the base.
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

NRVTwitterHandle::NRVTwitterHandle(std::optional<std::string> handle, std::optional<std::string> firstName,
    std::optional<std::string> lastName, const platform::Value& sortOrder)
    : m_twitterHandle(std::move(handle))
    , m_firstName(std::move(firstName))
    , m_lastName(std::move(lastName))
{
    // Text is tested first and parsed, so "12" and the number 12 give the same order. Any other
    // value without a 32-bit integer reading falls back to 0.
    if (auto* text = sortOrder.string())
        m_sortOrder = platform::intValueOfText(*text);
    else
        m_sortOrder = sortOrder.int32Value().value_or(0);
}

std::string NRVTwitterHandle::description() const
{
    return platform::format(
        "%@ (%@, %@) sort=%d", textArg(m_twitterHandle), textArg(m_lastName), textArg(m_firstName), m_sortOrder);
}
