#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>

class NRVLocation;

// Picks the clip address out of a "videourl" element. The handler never gives the events back, so
// it sees the document to its end, and the text of every "videourl" element is appended to what
// was collected before.
class LocalVideoURL : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(LocalVideoURL, platform::Object)
public:
    static constexpr const char* kElementName = "videourl";
    // Longer collected text is cut (at a whole character).
    static constexpr size_t kMaximumTextLength = 8 * 1024;

    LocalVideoURL() = default;

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onContent(const std::string& text) override;
    bool onEndElement(const std::string& name) override;

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    void setLocation(std::shared_ptr<NRVLocation> location) { m_location = std::move(location); }
    const std::string& videoURL() const { return m_videoURL; }
    void setVideoURL(std::string url) { m_videoURL = std::move(url); }
    const std::optional<std::string>& currentTagContents() const { return m_currentTagContents; }

private:
    std::shared_ptr<NRVLocation> m_location;
    std::string m_videoURL;
    std::optional<std::string> m_currentTagContents;
};
