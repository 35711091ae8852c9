#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/values/Value.h"

#include <optional>

namespace platform {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// User-info keys; the frames are in screen coordinates, stored as rectangle dictionaries.
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// The on-screen keyboard: it comes up when a text input becomes first responder and goes down
// when it stops being one, posting the platform's notifications with its frames.
class Keyboard {
public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    static bool isVisible();
    // The frame the keyboard has on screen.
    static Rect visibleFrame();
    static void show();
    static void hide();

    // A rectangle as the notifications carry it: {"x", "y", "width", "height"}.
    static Value valueWithRect(const Rect&);
    static std::optional<Rect> rectFromValue(const Value&);
};

} // namespace platform
