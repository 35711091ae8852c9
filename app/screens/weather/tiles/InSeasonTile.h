#pragma once

#include "app/screens/weather/tiles/BaseTile.h"

// Today's tree-pollen level of a US place; opens the in-season tab.
class InSeasonTile : public BaseTile {
    PLATFORM_OBJECT(InSeasonTile, BaseTile)
public:
    static constexpr const char* kTreePollenType = "TREEPOLLEN";

    InSeasonTile();

    void setupTile() override;
    void setupForLocation(const std::shared_ptr<NRVLocation>&) override;
    void buttonPressed(const std::shared_ptr<platform::Object>&) override;

    // The picture of a level text, or nothing for a text outside the five levels.
    static const char* imageNameForLevel(const std::string& level);

    // Outlets.
    std::shared_ptr<platform::Label> pollenPhrase;
    std::shared_ptr<platform::Label> treeLabel;
    std::shared_ptr<platform::Label> nodataLabel;
    std::shared_ptr<platform::ImageView> treeImage;
    std::shared_ptr<platform::View> labelView;
};
