#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The pictures of the map and the maps tab: the current-place pin, the command bar and its buttons,
// and the legend bars.
void appendMapScreenArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
