#pragma once

#include "ArtworkGenerator.h"

#include <vector>

namespace artwork {

// The root screen's marks: the header bar and its buttons, the severe banner and the first-run
// overlay.
void appendShellArtwork(std::vector<ArtworkGenerator::Artwork>&);

} // namespace artwork
