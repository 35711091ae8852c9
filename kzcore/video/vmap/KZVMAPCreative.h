#pragma once

#include "kzcore/video/vmap/KZVMAPElementBase.h"
#include "kzcore/video/vmap/KZVMAPNodeText.h"

class KZVMAPTrackingEvents;

// What the creative kinds share. The ids and the sequence come from the enclosing Creative element.
class KZVMAPCreative : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPCreative, KZVMAPElementBase)
public:
    const std::string& adId() const { return m_adId; }
    const std::shared_ptr<KZVMAPTrackingEvents>& trackingEvents() const { return m_trackingEvents; }
    const std::optional<platform::URL>& clickThrough() const { return m_clickThrough.get(); }
    const std::string& idVal() const { return m_idVal; }
    const std::string& sequence() const { return m_sequence; }
    const std::optional<std::string>& adParameters() const { return m_adParameters; }
    bool isAdParametersUrlEncoded() const { return m_isAdParametersUrlEncoded; }
    const std::vector<platform::URL>& clickTracking() const { return m_clickTracking; }
    const std::vector<platform::URL>& customClicks() const { return m_customClicks; }

    // The values of the enclosing Creative element.
    void setCreativeValues(std::string idVal, std::string adId, std::string sequence);

protected:
    void makeTrackingEvents(const Attributes&);
    void setClickThrough(std::optional<platform::URL> url) { m_clickThrough.set(std::move(url)); }
    void setAdParameters(std::string text) { m_adParameters = std::move(text); }
    void setIsAdParametersUrlEncoded(bool value) { m_isAdParametersUrlEncoded = value; }
    std::vector<platform::URL>& mutableClickTracking() { return m_clickTracking; }
    std::vector<platform::URL>& mutableCustomClicks() { return m_customClicks; }

private:
    std::string m_adId;
    std::shared_ptr<KZVMAPTrackingEvents> m_trackingEvents;
    KZVMAPSeldomAddress m_clickThrough;
    std::string m_idVal;
    std::string m_sequence;
    std::optional<std::string> m_adParameters;
    bool m_isAdParametersUrlEncoded { false };
    std::vector<platform::URL> m_clickTracking;
    std::vector<platform::URL> m_customClicks;
};

// A non-linear creative ("Nonlinear"): nothing of it is read; it is passed over up to its own end tag.
class KZVMAPNonlinear : public KZVMAPCreative {
    PLATFORM_OBJECT(KZVMAPNonlinear, KZVMAPCreative)
public:
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName, const Attributes&) override;
    void parserDidEndElementNamespaceURIQualifiedName(platform::XMLParser&, const std::string& elementName,
        const std::string& namespaceURI, const std::string& qualifiedName) override;
};

// An icon of a linear creative; nothing makes one.
class KZVMAPIcon : public KZVMAPElementBase {
    PLATFORM_OBJECT(KZVMAPIcon, KZVMAPElementBase)
};
