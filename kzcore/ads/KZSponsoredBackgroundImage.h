/*
 * Carries the result of a background look-up as one flat record, with a flag that tells default
 * and campaign pictures apart. The factories fill the fields of their own kind, and a reader
 * checks isDefault() first to know whether the path or the name and bytes apply. The setters
 * change single fields afterwards and leave the flag alone.
 */
#pragma once

#include "platform/base/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a background look-up answers: a default picture by its path (with the set's mask and the
// icon code asked for), or a campaign picture with its bytes, click and beacon addresses.
class KZSponsoredBackgroundImage : public platform::Object {
    PLATFORM_OBJECT(KZSponsoredBackgroundImage, platform::Object)
public:
    static constexpr int32_t kCampaignWeatherIcon = -1;

    // Has to be public for std::make_shared in the factories. A blank object reads as a campaign
    // picture, since the flag starts false, but its icon is 0 and not -1.
    KZSponsoredBackgroundImage() = default;
    // A default result.
    static std::shared_ptr<KZSponsoredBackgroundImage> initDefaultImage(std::optional<std::string> imagePath,
        std::optional<std::string> maskPath, int32_t weatherIcon); // initDefaultImage:maskPath:weatherIcon:
    // A campaign result: no path, no mask, weather icon -1.
    static std::shared_ptr<KZSponsoredBackgroundImage> initCampaignImageWithData(std::vector<uint8_t> imageData,
        std::optional<std::string> clickURL, std::optional<std::string> beaconURL,
        std::optional<std::string> imageName); // initCampaignImageWithData:clickURL:beaconURL:imageName:

    int32_t weatherIcon() const { return m_weatherIcon; }
    void setWeatherIcon(int32_t icon) { m_weatherIcon = icon; }
    const std::optional<std::string>& imageName() const { return m_imageName; }
    void setImageName(std::optional<std::string> name) { m_imageName = std::move(name); }
    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    void setImagePath(std::optional<std::string> path) { m_imagePath = std::move(path); }
    const std::optional<std::string>& maskPath() const { return m_maskPath; }
    // The campaign factory takes no mask, so a campaign picture gets one only by a later call to
    // this setter.
    void setMaskPath(std::optional<std::string> path) { m_maskPath = std::move(path); }
    // Giving a default picture bytes, or a campaign picture a path, does not change this answer.
    bool isDefault() const { return m_isDefault; }
    const std::optional<std::string>& beaconURL() const { return m_beaconURL; }
    void setBeaconURL(std::optional<std::string> url) { m_beaconURL = std::move(url); }
    const std::optional<std::string>& clickURL() const { return m_clickURL; }
    void setClickURL(std::optional<std::string> url) { m_clickURL = std::move(url); }
    const std::optional<std::vector<uint8_t>>& imageData() const { return m_imageData; }
    void setImageData(std::optional<std::vector<uint8_t>> data) { m_imageData = std::move(data); }

    std::string description() const override;

private:
    int32_t m_weatherIcon { 0 };
    std::optional<std::string> m_imageName;
    std::optional<std::string> m_imagePath;
    std::optional<std::string> m_maskPath;
    bool m_isDefault { false };
    std::optional<std::string> m_beaconURL;
    std::optional<std::string> m_clickURL;
    std::optional<std::vector<uint8_t>> m_imageData;
};
