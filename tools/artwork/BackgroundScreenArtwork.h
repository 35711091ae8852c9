#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The pictures of the custom background screen: the photo source icons, the preview's tab bar,
// the effect buttons (normal and selected) and the two sample photos the photo picker offers.
void appendBackgroundScreenArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
