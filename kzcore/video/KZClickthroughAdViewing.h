#pragma once

#include "platform/net/URL.h"

#include <functional>
#include <memory>
#include <vector>

// What the movie player needs of the click-through browser: show an ad's address. The player makes
// the advertising screens' click-through browser unless a factory is set; tests set the recording
// stand-in below, which keeps the addresses and shows nothing.
class KZClickthroughAdViewing {
public:
    using Factory = std::function<std::shared_ptr<KZClickthroughAdViewing>()>;

    virtual ~KZClickthroughAdViewing() = default;
    virtual void showClickThroughAdWithAnimation(const platform::URL&, bool animated) = 0; // showClickThroughAd:withAnimation:

    // What the player makes on first use; the click-through browser unless replaced.
    static std::shared_ptr<KZClickthroughAdViewing> make();
    static void setFactory(Factory);
};

class KZClickthroughAdRecorder : public KZClickthroughAdViewing {
public:
    void showClickThroughAdWithAnimation(const platform::URL& url, bool) override { m_shownAddresses.push_back(url); }
    const std::vector<platform::URL>& shownAddresses() const { return m_shownAddresses; }

private:
    std::vector<platform::URL> m_shownAddresses;
};
