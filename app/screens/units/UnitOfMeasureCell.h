#pragma once

#include "app/shell/NRVTableViewCell.h"

#include <cstdint>
#include <memory>

namespace platform {
class Label;
}

// A row describing one unit system: its name, a description and where it is used.
class UnitOfMeasureCell : public NRVTableViewCell {
    PLATFORM_OBJECT(UnitOfMeasureCell, NRVTableViewCell)
public:
    UnitOfMeasureCell();

    // 0 imperial, 1 metric, 2 hybrid; any other value changes nothing.
    void setUnitsOfMeasureText(int64_t); // setUnitsOfMeasureText:

    std::shared_ptr<platform::Object> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<platform::Object> delegate) { m_delegate = std::move(delegate); } // setDelegate:

    // Outlets.
    std::shared_ptr<platform::Label> typeOfMeasure;
    std::shared_ptr<platform::Label> descriptionOfMeasure;
    std::shared_ptr<platform::Label> locationOfMeasure;

private:
    std::weak_ptr<platform::Object> m_delegate;
};
