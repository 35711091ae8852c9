/*
 * Names the four interface orientations, gives each a bit for use in sets, and tells portrait from
 * landscape.
 */
#pragma once

#include <cstdint>

namespace platform {

// The orientations of the interface, with the platform's values.
enum class InterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

// Each single bit is 1 shifted by the orientation's own value, so the two enums must change
// together: LandscapeLeft is 4 and its bit is 1 << 4 = 16. Landscape is 8 | 16 = 24, and all but
// upside down is 2 | 24 = 26.
enum InterfaceOrientationMask : uint32_t {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeRight = 1 << 3,
    InterfaceOrientationMaskLandscapeLeft = 1 << 4,
    InterfaceOrientationMaskLandscape = InterfaceOrientationMaskLandscapeLeft | InterfaceOrientationMaskLandscapeRight,
    InterfaceOrientationMaskAll
    = InterfaceOrientationMaskPortrait | InterfaceOrientationMaskPortraitUpsideDown | InterfaceOrientationMaskLandscape,
    InterfaceOrientationMaskAllButUpsideDown = InterfaceOrientationMaskPortrait | InterfaceOrientationMaskLandscape,
};

inline bool isInterfaceOrientationPortrait(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::Portrait || orientation == InterfaceOrientation::PortraitUpsideDown;
}

} // namespace platform
