#pragma once

namespace platform {

// The looks of the status bar band, with the platform's values.
enum class StatusBarStyle { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

} // namespace platform
