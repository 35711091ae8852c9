#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The pictures of the settings screen itself: the weather background row, the add-place row's
// ground, and the ground behind a saved place's weather icon.
void appendSettingsArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
