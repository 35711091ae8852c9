/*
 * Turns optional arguments into a complete background set: each is checked in turn, the first
 * failure throws an AssertionFailure naming its condition, and copying starts only after the last
 * check.
 */
#include "kzcore/ads/KZSponsoredBackgroundDefaultImage.h"

#include "platform/base/Exception.h"

namespace {

void require(bool holds, const char* condition)
{
    if (!holds)
        throw platform::AssertionFailure(platform::format("Invalid parameter not satisfying: %s", condition));
}

} // namespace

KZSponsoredBackgroundDefaultImage::KZSponsoredBackgroundDefaultImage(const std::optional<std::vector<int64_t>>& iconCodes,
    const std::optional<std::string>& dayPath, const std::optional<std::string>& nightPath,
    const std::optional<std::string>& maskPath)
{
    // Only a missing list is refused; an empty one passes.
    require(iconCodes.has_value(), "iconCodes != nil");
    require(dayPath.has_value(), "dayPath != nil");
    // Relies on the check above, since dereferencing an empty optional is undefined.
    require(!dayPath->empty(), "dayPath.length > 0");
    require(nightPath.has_value(), "nightPath!= nil");
    require(!nightPath->empty(), "nightPath.length > 0");
    require(maskPath.has_value(), "maskPath != nil");
    require(!maskPath->empty(), "maskPath.length > 0");
    m_iconCodes = *iconCodes;
    m_dayPath = *dayPath;
    m_nightPath = *nightPath;
    m_maskPath = *maskPath;
}
