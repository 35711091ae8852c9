/*
 * Joins the tile's fields and its tap to names in the layout, then gives it the look and the title
 * and action helpers that derived tiles share. Loading runs setupTile through initWithCoder, and a
 * later tap goes through buttonPressed.
 */
#include "app/screens/weather/tiles/BaseTile.h"

#include "app/services/NRVMainBundle.h"
#include "platform/base/Exception.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

BaseTile::BaseTile()
{
    registerOutlet("titleLabels", titleLabels);
    registerOutlet("titleImage", titleImage);
    registerOutlet("backgroundImage", backgroundImage);
    registerOutlet("activityIndicator", activityIndicator);
    registerOutlet("selectionButton", selectionButton);
    // The lambda runs when the button is pressed, not during construction, so the virtual call
    // reaches the derived tile's override.
    registerAction(
        "buttonPressed:", [this](const std::shared_ptr<platform::Object>& sender) { buttonPressed(sender); });
}

void BaseTile::initWithCoder(const platform::LayoutCoder& coder)
{
    NRVView::initWithCoder(coder);
    setupTile();
}

void BaseTile::awakeFromNib()
{
    NRVView::awakeFromNib();
    auto& layer = this->layer();
    layer->setShadowColor(platform::Color::blackColor());
    layer->setShadowOpacity(0.8F);
    layer->setShadowRadius(1);
    layer->setShadowOffset({ -1, 1 });
}

std::shared_ptr<platform::View> BaseTile::containedView()
{
    platform::Exception::raise(kNotImplementedExceptionName,
        "Message 'containedView' not implemented by derived class or derived class called 'super'.");
}

void BaseTile::runCustomBlock() const
{
    // Calling an empty std::function would throw, so a tile without an action has to stop here.
    if (m_customBlock)
        m_customBlock();
}

void BaseTile::setLocalizedTitle(const std::string& key) { setTitle(NRVMainBundle::localizedStringForKey(key)); }

void BaseTile::setTitle(const std::string& title)
{
    if (titleLabels)
        titleLabels->setText(title);
}
