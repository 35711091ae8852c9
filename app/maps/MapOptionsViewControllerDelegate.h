#pragma once

#include <cstdint>
#include <string>

// What the map options popup reports, choice by choice, to the screen that opened it.
class MapOptionsViewControllerDelegate {
public:
    virtual ~MapOptionsViewControllerDelegate() = default;

    virtual void layerSelectedWithName(const std::string&) = 0; // layerSelectedWithName:
    virtual void poiSelectedWithType(int32_t) = 0; // poiSelectedWithType:
    // 0 standard, 1 satellite, 2 hybrid.
    virtual void mapTypeSelected(uint32_t) = 0; // mapTypeSelected:
    virtual void mapTransparencySelected(float) = 0; // mapTransparencySelected:
    virtual void mapAnimationSpeedSelected(float) = 0; // mapAnimationSpeedSelected:
    virtual void gpsDotEnabledStateSelected(bool) = 0; // gpsDotEnabledStateSelected:
};
