#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Pictures a cache can be handed by a server or find in its own files, for the tests of the rule
// that only whole pictures are kept.

// The first half of the bytes: a download cut short. Its header still reads.
std::vector<uint8_t> cutPicture(const std::vector<uint8_t>&);

// A PNG that looks whole to every check short of decoding: its chunks follow each other up to
// IEND and every CRC holds, but its image data is no zlib stream, so it never decodes.
std::vector<uint8_t> undecodablePNG(const std::vector<uint8_t>& png);

} // namespace platform
