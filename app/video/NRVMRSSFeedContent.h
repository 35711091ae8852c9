#pragma once

#include "app/video/NRVMRSSElement.h"
#include "app/video/NRVNamedValues.h"

// One media:content of a group: its own attributes (address, size, type, ...) besides the optional
// elements inside it.
class NRVMRSSFeedContent : public NRVMRSSElement {
    PLATFORM_OBJECT(NRVMRSSFeedContent, NRVMRSSElement)
public:
    NRVMRSSFeedContent() = default;

    void addContentAttributeWithNameAndValue(const std::string& name, const std::string& value); // addContentAttributeWithName:andValue:
    std::optional<std::string> valueForContentAttribute(const std::string& name) const; // valueForContentAttribute:

    std::optional<platform::URL> url() const;
    int64_t fileSize() const;
    int64_t bitrate() const;
    int64_t framerate() const;
    int64_t channels() const;
    int64_t duration() const;
    int64_t height() const;
    int64_t width() const;
    double samplingrate() const;
    std::optional<std::string> type() const;
    std::optional<std::string> medium() const;
    std::optional<std::string> expression() const;
    std::optional<std::string> lang() const;
    bool isDefault() const;
    // Its own "keywords" element's value split at "," as it stands (untrimmed); nothing without one.
    std::optional<std::vector<std::string>> keywords() const;

private:
    NRVNamedValues<std::string> m_contentAttributes;
};
