#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"

class KZVMAPInline;
class KZVMAPWrapper;

// One Ad of an inline VAST document: an InLine ad, or a Wrapper, which is not followed.
class KZVMAPAd : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPAd, KZVMAPElementBase)
public:
    const std::shared_ptr<KZVMAPInline>& inlineVal() const { return m_inlineVal; }
    const std::shared_ptr<KZVMAPWrapper>& wrapper() const { return m_wrapper; }
    const std::optional<std::string>& idVal() const { return m_idVal; }
    const std::optional<int64_t>& sequence() const { return m_sequence; }

    void loadAttributes(const Attributes&) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;

private:
    std::shared_ptr<KZVMAPInline> m_inlineVal;
    std::shared_ptr<KZVMAPWrapper> m_wrapper;
    std::optional<std::string> m_idVal;
    std::optional<int64_t> m_sequence;
};

// A Wrapper ad. The ad it points at is not fetched: the wrapper is passed over up to its own end
// tag, with an issue saying so.
class KZVMAPWrapper : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPWrapper, KZVMAPElementBase)
public:
    static constexpr const char* kNotFollowedIssue = "Wrapper ads are not followed";

    void baseInitialization() override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
};
