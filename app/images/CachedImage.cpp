/*
 * Keeps the record of one cached picture and reads and writes it as an archive. The picture's
 * bytes are not part of the archive, which holds only the path of their file; imageData() reads
 * that file anew on each call.
 */
#include "app/images/CachedImage.h"

#include "platform/base/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <cmath>

CachedImage::CachedImage()
    : m_dateCreated(platform::Date::now())
{
}

// A record dated an hour ahead counts as 3600 seconds old, so a clock set back never gives a
// negative age.
double CachedImage::age() const { return std::fabs(platform::Date::now().timeIntervalSinceDate(m_dateCreated)); }

std::optional<platform::Value::Data> CachedImage::imageData() const
{
    if (!m_storedImageDataURL)
        return std::nullopt;
    return platform::FileManager::defaultManager()->contentsAtPath(*m_storedImageDataURL);
}

std::string CachedImage::description() const
{
    return platform::format("set: %@, name: %@, sort: %d", m_setName, m_imageName, m_sortOrder);
}

// Each key must match the one initWithCoder reads, or the field is lost on the way back.
void CachedImage::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_setName, kSetNameKey);
    coder.encodeStringForKey(m_imageName, kImageNameKey);
    coder.encodeIntegerForKey(m_sortOrder, kSortOrderKey);
    coder.encodeStringForKey(m_imageTypeString, kImageTypeStringKey);
    coder.encodeStringForKey(m_imageURL, kImageURLKey);
    coder.encodeDateForKey(m_dateCreated, kDateCreatedKey);
    coder.encodeStringForKey(m_storedImageDataURL, kStoredImageDataURLKey);
}

void CachedImage::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // A missing name becomes empty here and does not keep the constructor's "None" or "Unknown".
    m_setName = coder.decodeStringForKey(kSetNameKey).value_or(std::string());
    m_imageName = coder.decodeStringForKey(kImageNameKey).value_or(std::string());
    m_sortOrder = coder.decodeIntegerForKey(kSortOrderKey);
    m_imageTypeString = coder.decodeStringForKey(kImageTypeStringKey);
    m_imageURL = coder.decodeStringForKey(kImageURLKey);
    m_dateCreated = coder.decodeDateForKey(kDateCreatedKey).value_or(platform::Date());
    m_storedImageDataURL = coder.decodeStringForKey(kStoredImageDataURLKey);
}
