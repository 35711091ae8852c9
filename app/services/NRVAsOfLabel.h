#pragma once

#include "platform/ui/Label.h"
#include "platform/values/Date.h"

#include <string>

// The label that says how old the weather on screen is. The screens call `updateWithDate:` on
// their heartbeat; the text steps through the "as-of.timestamp.*" texts of the string table.
class NRVAsOfLabel : public platform::Label {
    PLATFORM_OBJECT(NRVAsOfLabel, platform::Label)
public:
    void updateWithDate(platform::Date); // updateWithDate:
    // The string-table key for data of that date.
    static std::string keyForDate(platform::Date);
};
