#pragma once

namespace platform {

// The looks of the status bar band, with the platform's values.
enum class StatusBarStyle { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

// How the status bar comes and goes; the band has no motion of its own here, so each is immediate.
enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

} // namespace platform
