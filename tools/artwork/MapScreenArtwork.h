#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The pictures of the map: the current-place pin.
void appendMapScreenArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
