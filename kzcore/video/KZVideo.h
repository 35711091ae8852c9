#pragma once

#include "kzcore/video/KZVideoClip.h"

// One clip of the core library's video feeds.
class KZVideo : public KZVideoClip {
    PLATFORM_OBJECT(KZVideo, KZVideoClip)
public:
    KZVideo() = default;
};
