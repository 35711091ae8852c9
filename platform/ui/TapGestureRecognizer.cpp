/*
 * Turns a reported tap into a recognized gesture, with both required counts settable from a
 * layout.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/LayoutCoder.h"

namespace platform {

bool TapGestureRecognizer::handleTapAtPoint(Point inView, int taps, int touches)
{
    // The counts must match exactly: two taps don't satisfy a recognizer that wants one.
    if (!canRecognize() || taps != m_numberOfTapsRequired || touches != m_numberOfTouchesRequired)
        return false;
    // Set before the state, so that actions sent on recognition find the new location.
    setLocation(inView);
    setState(Recognized);
    return true;
}

bool TapGestureRecognizer::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    if (key == "numberOfTapsRequired")
        setNumberOfTapsRequired(static_cast<int>(coder.integerValue(value)));
    else if (key == "numberOfTouchesRequired")
        setNumberOfTouchesRequired(static_cast<int>(coder.integerValue(value)));
    else
        return GestureRecognizer::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
