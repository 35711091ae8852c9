#pragma once

#include "app/video/NRVNamedValues.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/values/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class NRVOptionalElement;

// What a Media RSS group or content holds besides its own attributes: its optional elements by
// name, with typed getters over them. A getter answers nothing when the element or the attribute
// is missing, unless it names a default; numbers answer -1 when missing and read leniently (text
// that is not a number reads as 0); addresses answer only http and https addresses; dates are
// machine texts, read in the POSIX locale.
class NRVMRSSElement : public platform::Object {
    PLATFORM_OBJECT(NRVMRSSElement, platform::Object)
public:
    static constexpr const char* kDefaultCategoryScheme = "http://search.yahoo.com/mrss/category_schema";

    NRVMRSSElement() = default;

    // A second element of the same name replaces the first.
    void addOptionalElementWithName(std::shared_ptr<NRVOptionalElement>, const std::string& name); // addOptionalElement:withName:
    std::shared_ptr<NRVOptionalElement> getOptionalElementNamed(const std::string& name) const; // getOptionalElementNamed:
    bool doesHaveOptionalElement(const std::string& name) const; // doesHaveOptionalElement:
    bool doesHaveAttributeOfElement(const std::string& attribute, const std::string& element) const; // doesHaveAttribute:ofElement:
    std::optional<std::string> getElementStringValueOrNil(const std::string& name) const; // getElementStringValueOrNil:
    std::optional<std::string> getElementStringAttributeOrNil(const std::string& name) const; // getElementStringAttributeOrNil:

    std::optional<std::string> rating() const;
    std::optional<std::string> ratingScheme() const;
    std::optional<std::string> title() const;
    std::optional<std::string> titleType() const;
    std::optional<std::string> mediaDescription() const;
    std::optional<std::vector<std::string>> keywords() const;
    std::optional<platform::URL> thumbnailURL() const;
    int64_t thumbnailHeight() const;
    int64_t thumbnailWidth() const;
    std::optional<platform::Date> thumbnailTime() const;
    std::optional<std::string> category() const;
    std::optional<std::string> categoryScheme() const;
    std::optional<std::string> categoryLabel() const;
    std::optional<std::string> hash() const;
    std::optional<std::string> hashAlgo() const;
    std::optional<platform::URL> playerURL() const;
    int64_t playerHeight() const;
    int64_t playerWidth() const;
    std::optional<std::string> credit() const;
    std::optional<std::string> creditRole() const;
    std::optional<std::string> creditScheme() const;
    std::optional<std::string> copyright() const;
    std::optional<platform::URL> copyrightURL() const;
    std::optional<std::string> text() const;
    std::optional<std::string> textType() const;
    std::optional<std::string> textLang() const;
    std::optional<platform::Date> textStart() const;
    std::optional<platform::Date> textEnd() const;
    std::optional<std::vector<std::string>> restriction() const;
    std::optional<std::string> restrictionRelationship() const;
    std::optional<std::string> restrictionType() const;
    std::optional<std::string> statusState() const;
    std::optional<std::string> statusReason() const;
    std::optional<std::string> priceType() const;
    std::optional<std::string> priceInfo() const;
    std::optional<std::string> pricePrice() const;
    std::optional<std::string> priceCurrency() const;
    std::optional<std::string> license() const;
    std::optional<std::string> licenseType() const;
    std::optional<platform::URL> licenseLink() const;
    std::optional<std::string> peerLinkType() const;
    std::optional<platform::URL> peerLinkLink() const;
    std::optional<std::string> rights() const;
    std::optional<std::string> rightsStatus() const;

    std::string description() const override;

    // Shared readers of attribute texts, also used for a content's own attributes.
    static std::optional<platform::URL> webAddressFromText(const std::optional<std::string>&);
    static int64_t integerFromText(const std::optional<std::string>&);
    // The text split at ",", each part trimmed of white space and line breaks, empty parts dropped.
    static std::vector<std::string> keywordsFromText(const std::string&);
    // Every piece between separators, empty ones included.
    static std::vector<std::string> componentsSeparatedBy(const std::string&, char separator);

protected:
    std::optional<std::string> attribute(const std::string& element, const std::string& attribute) const;
    // The attribute, or `fallback` when the element exists without it.
    std::optional<std::string> attributeOrDefault(
        const std::string& element, const std::string& attribute, const char* fallback) const;
    std::optional<platform::Date> timeAttribute(const std::string& element, const std::string& attribute) const;

private:
    NRVNamedValues<std::shared_ptr<NRVOptionalElement>> m_optionalElements;
};
