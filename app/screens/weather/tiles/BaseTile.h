#pragma once

#include "app/shell/NRVView.h"

#include <functional>
#include <memory>
#include <string>

class NRVLocation;

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}

// One tile of the row below the weather pager: a small picture of one feature for the current
// place that opens the feature's tab when tapped. Tiles are loaded from the layout named after
// their class; the weather tab gives each its action and the current place after every delivery.
class BaseTile : public NRVView {
    PLATFORM_OBJECT(BaseTile, NRVView)
public:
    static constexpr const char* kNotImplementedExceptionName = "Message not implemented";

    BaseTile();

    // The layout's construction hook: the tile's first set-up.
    void initWithCoder(const platform::LayoutCoder&) override;
    // The common look: a small dark shadow towards the lower left.
    void awakeFromNib() override;

    // First set-up, once per tile.
    virtual void setupTile() { }
    // Shows the place; null is allowed and shows the tile without a place.
    virtual void setupForLocation(const std::shared_ptr<NRVLocation>&) { } // setupForLocation:
    // The selection button's action.
    virtual void buttonPressed(const std::shared_ptr<platform::Object>&) { } // buttonPressed:
    // Each tile kind answers its own; the base raises "Message not implemented".
    virtual std::shared_ptr<platform::View> containedView();
    void loadView() { }

    const std::shared_ptr<NRVLocation>& location() const { return m_location; }
    void setLocation(std::shared_ptr<NRVLocation> location) { m_location = std::move(location); }
    const std::function<void()>& customBlock() const { return m_customBlock; }
    void setCustomBlock(std::function<void()> block) { m_customBlock = std::move(block); } // setCustomBlock:

    // Outlets.
    std::shared_ptr<platform::Label> titleLabels;
    std::shared_ptr<platform::ImageView> titleImage;
    std::shared_ptr<platform::ImageView> backgroundImage;
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::Button> selectionButton;

protected:
    // Runs the tile's action; a tap before the tab gave one does nothing.
    void runCustomBlock() const;
    // Puts the localized text of the key into the title.
    void setLocalizedTitle(const std::string& key);
    void setTitle(const std::string& title);

private:
    std::shared_ptr<NRVLocation> m_location;
    std::function<void()> m_customBlock;
};
