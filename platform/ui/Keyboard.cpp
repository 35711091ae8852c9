/*
 * Keeps one shared shown-or-hidden flag for the on-screen keyboard and announces its changes. A
 * real change of state flips the flag, then posts a will and a did notification back to back with
 * the same begin and end frames, duration and curve. Frames travel in those notifications as
 * dictionaries, which rectFromValue turns back into rectangles.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/SingletonRegistry.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/NotificationCenter.h"

#include <memory>

namespace platform {

namespace {

    struct KeyboardState {
        bool isVisible { false };
    };

    KeyboardState& state()
    {
        return *singletonMadeOnce<KeyboardState>([] { return std::make_shared<KeyboardState>(); });
    }

    // Sits just below the screen: with a height of 480 this frame starts at y 480 and the visible
    // one at 264, so only y differs between them.
    Rect hiddenFrame()
    {
        auto screen = Screen::bounds();
        return { 0, screen.height, screen.width, Keyboard::kHeight };
    }

    void post(const char* name, const Rect& begin, const Rect& end)
    {
        NotificationCenter::defaultCenter()->postNotificationName(name, nullptr,
            Value::makeDictionary({
                { UIKeyboardFrameBeginUserInfoKey, Keyboard::valueWithRect(begin) },
                { UIKeyboardFrameEndUserInfoKey, Keyboard::valueWithRect(end) },
                { UIKeyboardAnimationDurationUserInfoKey, Value(Keyboard::kAnimationDuration) },
                { UIKeyboardAnimationCurveUserInfoKey, Value(int64_t { 7 }) },
            }));
    }

} // namespace

bool Keyboard::isVisible() { return state().isVisible; }

Rect Keyboard::visibleFrame()
{
    auto screen = Screen::bounds();
    return { 0, screen.height - kHeight, screen.width, kHeight };
}

void Keyboard::show()
{
    if (state().isVisible)
        return;
    // Set before posting, so an observer that asks isVisible or calls show again during the post
    // sees the new state and starts no second pair.
    state().isVisible = true;
    post(UIKeyboardWillShowNotification, hiddenFrame(), visibleFrame());
    post(UIKeyboardDidShowNotification, hiddenFrame(), visibleFrame());
}

void Keyboard::hide()
{
    if (!state().isVisible)
        return;
    state().isVisible = false;
    post(UIKeyboardWillHideNotification, visibleFrame(), hiddenFrame());
    post(UIKeyboardDidHideNotification, visibleFrame(), hiddenFrame());
}

Value Keyboard::valueWithRect(const Rect& rect)
{
    return Value::makeDictionary({ { "x", Value(rect.x()) }, { "y", Value(rect.y()) }, { "width", Value(rect.width()) },
        { "height", Value(rect.height()) } });
}

// Gives nothing unless all four numbers are present; a missing side is not taken as zero.
std::optional<Rect> Keyboard::rectFromValue(const Value& value)
{
    auto x = value.optionalDouble("x");
    auto y = value.optionalDouble("y");
    auto width = value.optionalDouble("width");
    auto height = value.optionalDouble("height");
    if (!x || !y || !width || !height)
        return std::nullopt;
    return Rect { *x, *y, *width, *height };
}

} // namespace platform
