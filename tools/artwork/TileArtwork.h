#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The weather page's tiles: their frame, title icons, the video placeholder and the pollen levels.
void appendTileArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
