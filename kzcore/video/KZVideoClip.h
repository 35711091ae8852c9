#pragma once

#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Coding.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// What both families of video feeds know of one clip: its title, picture and clip addresses, the
// market area, country and region it belongs to, its identifier and keywords. The application's
// `VideoItem` and the core library's `KZVideo` are this record under their own names, archived by
// the same keys. `category` (the list the video tab last showed the clip in) is not archived.
//
// The fields are set while a feed is read and not changed once the clip is published; `category`
// may be set from any thread.
class KZVideoClip : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(KZVideoClip, platform::Object)
public:
    static constexpr const char* kTitleKey = "videoTitle";
    static constexpr const char* kDMAKey = "videoDMA";
    static constexpr const char* kThumbnailURLKey = "videoThumbnailURL";
    static constexpr const char* kVideoURLKey = "videoURL";
    static constexpr const char* kKeywordsKey = "keywords";
    static constexpr const char* kCountryKey = "country";
    static constexpr const char* kRegionKey = "region";
    static constexpr const char* kClipIDKey = "clipID";

    // The address only when it is an http or https address; a clip never carries another kind.
    static std::optional<platform::URL> webAddress(std::string_view text);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> text) { m_title = std::move(text); }
    const std::optional<platform::URL>& thumbnailURL() const { return m_thumbnailURL; }
    void setThumbnailURL(std::optional<platform::URL>); // setThumbnailURL:
    const std::optional<platform::URL>& videoURL() const { return m_videoURL; }
    void setVideoURL(std::optional<platform::URL>); // setVideoURL:
    const std::optional<std::string>& dma() const { return m_dma; }
    void setDma(std::optional<std::string> text) { m_dma = std::move(text); }
    const std::optional<std::string>& country() const { return m_country; }
    void setCountry(std::optional<std::string> text) { m_country = std::move(text); }
    const std::optional<std::string>& region() const { return m_region; }
    void setRegion(std::optional<std::string> text) { m_region = std::move(text); }
    const std::optional<std::string>& clipID() const { return m_clipID; }
    void setClipID(std::optional<std::string> text) { m_clipID = std::move(text); }
    const std::optional<std::string>& keywords() const { return m_keywords; }
    void setKeywords(std::optional<std::string> text) { m_keywords = std::move(text); }
    int32_t category() const { return m_category.load(); }
    void setCategory(int32_t category) { m_category.store(category); }

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

private:
    std::optional<std::string> m_title;
    std::optional<platform::URL> m_thumbnailURL;
    std::optional<platform::URL> m_videoURL;
    std::optional<std::string> m_dma;
    std::optional<std::string> m_country;
    std::optional<std::string> m_region;
    std::optional<std::string> m_clipID;
    std::optional<std::string> m_keywords;
    std::atomic<int32_t> m_category { 0 };
};
