#pragma once

#include "kzcore/foundation/KZObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The time of day a background is asked for; no other value is accepted.
enum : int32_t {
    KZSponsoredBackgroundDefaultImageTimeOfDayDay = 0,
    KZSponsoredBackgroundDefaultImageTimeOfDayNight = 1,
};

// One default background set: the day picture, the night picture and the mask laid over them, for
// a group of weather icon codes.
class KZSponsoredBackgroundDefaultImage : public KZObject {
    PLATFORM_OBJECT(KZSponsoredBackgroundDefaultImage, KZObject)
public:
    // Every argument is required and no path may be empty.
    KZSponsoredBackgroundDefaultImage(const std::optional<std::vector<int64_t>>& iconCodes,
        const std::optional<std::string>& dayPath, const std::optional<std::string>& nightPath,
        const std::optional<std::string>& maskPath); // initWithIconCodes:dayPath:nightPath:maskPath:

    const std::vector<int64_t>& iconCodes() const { return m_iconCodes; }
    void setIconCodes(std::vector<int64_t> codes) { m_iconCodes = std::move(codes); }
    const std::string& dayPath() const { return m_dayPath; }
    void setDayPath(std::string path) { m_dayPath = std::move(path); }
    const std::string& nightPath() const { return m_nightPath; }
    void setNightPath(std::string path) { m_nightPath = std::move(path); }
    const std::string& maskPath() const { return m_maskPath; }
    void setMaskPath(std::string path) { m_maskPath = std::move(path); }

private:
    std::vector<int64_t> m_iconCodes;
    std::string m_dayPath;
    std::string m_nightPath;
    std::string m_maskPath;
};
