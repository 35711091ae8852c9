#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The marks of the weather screens: page dots, the GPS arrow, the GPS marker and the details button.
void appendWeatherScreenArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
