#include "app/maps/MapSectionViewController.h"

#include "app/services/NRVMainBundle.h"
#include "platform/ui/Label.h"

void MapSectionViewController::viewDidLoad()
{
    NRVPlaceholderTabViewController::viewDidLoad();
    auto header = std::make_shared<platform::View>(platform::Rect { 0, 0, 320, kHeaderHeight });
    header->setBackgroundColor(platform::Color(0.13, 0.2, 0.3, 1));
    header->setAccessibilityIdentifier("mapsHeader");
    auto title = std::make_shared<platform::Label>(platform::Rect { 60, 0, 200, kHeaderHeight });
    title->setText(NRVMainBundle::localizedStringForKey("placeholder.maps.header"));
    title->setTextColor(platform::Color::whiteColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    header->addSubview(title);
    setReplacementHeaderView(header);
}
