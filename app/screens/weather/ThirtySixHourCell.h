#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <memory>

class NRVLocation;
class NRVNarrativeForecast;

namespace platform {
class ImageView;
class Label;
}

// A row of the 36-hour list: the day part, its condition and the narrative.
class ThirtySixHourCell : public NRVTableViewCell {
    PLATFORM_OBJECT(ThirtySixHourCell, NRVTableViewCell)
public:
    ThirtySixHourCell();

    void setNarrativeForRowForLocation(const std::shared_ptr<NRVNarrativeForecast>&, int row,
        const std::shared_ptr<NRVLocation>&); // setNarrative:forRow:forLocation:

    // The narrative fills the row below the day part, however tall the list made it.
    void layoutSubviews() override;

    std::shared_ptr<platform::Label> timeOfDayLabel;
    std::shared_ptr<platform::ImageView> kzIconView;
    std::shared_ptr<platform::Label> weatherDetailsLabel;
};
