#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

class BitmapContext;
class Image;
class View;
class Window;

// Draws a window as the screen shows it: its views and, while it is the key window, what the
// system lays over it (the status bar band at the top unless the application hides it, and the
// alerts and action sheets being shown).
class ScreenRenderer {
public:
    // What goes over the window, bottom first, in the window's coordinates.
    static std::vector<std::shared_ptr<View>> overlaysForWindow(const Window&);

    static void renderWindow(Window&, BitmapContext&);
    static std::shared_ptr<Image> renderWindowImage(Window&, double scale = 1);
    // Answers false when the file cannot be written.
    static bool writeWindowToPNGFile(Window&, const std::filesystem::path&, double scale = 1);
};

} // namespace platform
