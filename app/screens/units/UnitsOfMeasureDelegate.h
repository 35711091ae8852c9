#pragma once

#include <cstdint>

// The opener of the units screen, told the unit system chosen (0 imperial, 1 metric, 2 hybrid).
class UnitsOfMeasureDelegate {
public:
    virtual ~UnitsOfMeasureDelegate() = default;
    virtual void unitsofMeasureSelected(int64_t selection) = 0; // unitsofMeasureSelected:
};
