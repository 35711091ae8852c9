#pragma once

#include "app/video/NRVMRSSElement.h"

class NRVMRSSFeedContent;

// One media:group: its contents in document order and its own optional elements.
class NRVMRSSFeedGroup : public NRVMRSSElement {
    PLATFORM_OBJECT(NRVMRSSFeedGroup, NRVMRSSElement)
public:
    NRVMRSSFeedGroup() = default;

    std::vector<std::shared_ptr<NRVMRSSFeedContent>>& content() { return m_content; }
    const std::vector<std::shared_ptr<NRVMRSSFeedContent>>& content() const { return m_content; }
    void setContent(std::vector<std::shared_ptr<NRVMRSSFeedContent>> content) { m_content = std::move(content); }
    // Stores the text as the value of the "keywords" element.
    void setKeywords(const std::string& keywords); // setKeywords:

private:
    std::vector<std::shared_ptr<NRVMRSSFeedContent>> m_content;
};
