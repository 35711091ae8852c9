/*
 * Keeps a group's keyword text in one "keywords" element, created on first use and given the new
 * value on later calls.
 */
#include "app/video/NRVMRSSFeedGroup.h"

#include "app/video/NRVOptionalElement.h"

void NRVMRSSFeedGroup::setKeywords(const std::string& keywords)
{
    auto element = getOptionalElementNamed("keywords");
    if (!element) {
        element = NRVOptionalElement::createWithValue(keywords);
        addOptionalElementWithName(element, "keywords");
    }
    element->setValue(keywords);
}
