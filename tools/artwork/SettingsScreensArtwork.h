#pragma once

#include "ArtworkGenerator.h"

#include <filesystem>
#include <vector>

namespace artwork {

// The pictures of the settings screens and what opens from them: the in-app browser's bar and
// buttons, the legal card and its icon, the about screen's logo, credit portraits and buttons.
void appendSettingsScreensArtwork(std::vector<ArtworkGenerator::Artwork>&);

// The credits' music: about a second of silent MPEG audio frames ("Credits.mp3"). Answers whether
// the file was written.
bool writeCreditsSound(const std::filesystem::path& folder);

} // namespace artwork
