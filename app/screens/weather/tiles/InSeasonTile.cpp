/*
 * Shows the tree-pollen level of a place, or a no-data text where the place has none to show. Each
 * set-up clears the labels and then takes one of two paths, so nothing written for the previous
 * place stays in them. The picture is the exception: it is hidden or shown again, but replaced
 * only for a known level.
 */
#include "app/screens/weather/tiles/InSeasonTile.h"

#include "app/data/NRVLocation.h"
#include "app/data/NRVPollenEntry.h"
#include "app/data/NRVPollenInformation.h"
#include "app/services/NRVMainBundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <string_view>
#include <utility>

InSeasonTile::InSeasonTile()
{
    registerOutlet("pollenPhrase", pollenPhrase);
    registerOutlet("treeLabel", treeLabel);
    registerOutlet("nodataLabel", nodataLabel);
    registerOutlet("treeImage", treeImage);
    registerOutlet("labelView", labelView);
}

void InSeasonTile::setupTile()
{
    if (backgroundImage)
        backgroundImage->setImage(nullptr);
    if (pollenPhrase)
        pollenPhrase->setText(NRVMainBundle::localizedStringForKey("tile.inseason.treelabel"));
}

void InSeasonTile::buttonPressed(const std::shared_ptr<platform::Object>&) { runCustomBlock(); }

// The match is exact and case-sensitive: "Very High" gives "veryhigh", while "very high" gives
// nullptr.
const char* InSeasonTile::imageNameForLevel(const std::string& level)
{
    static constexpr std::pair<std::string_view, const char*> kLevels[] = { { "No Activity", "noactivity" },
        { "Low", "low" }, { "Moderate", "moderate" }, { "High", "high" }, { "Very High", "veryhigh" } };
    for (const auto& [text, image] : kLevels) {
        if (text == level)
            return image;
    }
    return nullptr;
}

void InSeasonTile::setupForLocation(const std::shared_ptr<NRVLocation>& place)
{
    setLocalizedTitle("tile.inseason.title");
    // Clearing comes before the early return, which then leaves only the no-data text; it also
    // removes the text setupTile put into pollenPhrase.
    for (const auto& label : { treeLabel, pollenPhrase, nodataLabel }) {
        if (label)
            label->setText({});
    }
    // The null test must stay first, because the other two read the place.
    bool covered = place && place->isUnitedStates() && place->hasPollenData();
    if (!covered) {
        if (nodataLabel)
            nodataLabel->setText(NRVMainBundle::localizedStringForKey("no.data.available"));
        if (treeImage)
            treeImage->setHidden(true);
        return;
    }
    if (treeLabel)
        treeLabel->setText(NRVMainBundle::localizedStringForKey("inseason.tree"));
    std::shared_ptr<NRVPollenEntry> tree;
    const auto& pollen = *place->pollenData();
    if (!pollen.dates().empty()) {
        // Only the front date counts; without a tree entry for it the level stays empty.
        auto day = pollen.forecasts().find(pollen.dates().front());
        if (day != pollen.forecasts().end()) {
            auto entry = day->second.find(kTreePollenType);
            if (entry != day->second.end())
                tree = entry->second;
        }
    }
    std::string level = tree ? tree->description() : std::string();
    if (pollenPhrase)
        pollenPhrase->setText(level);
    if (treeImage) {
        // An earlier place without data may have hidden the picture.
        treeImage->setHidden(false);
        // A level text of another kind keeps the picture shown before.
        if (auto* name = imageNameForLevel(level))
            treeImage->setImage(platform::Image::imageNamed(name));
    }
}
