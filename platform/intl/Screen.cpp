/*
 * Keeps the screen's size and scale as two process-wide facts that are read through getters and
 * overridden by tests.
 */
#include "platform/intl/Screen.h"

#include "platform/intl/SettableFact.h"

namespace platform {

namespace {

    SettableFact<ScreenSize>& boundsFact()
    {
        static auto* fact = new SettableFact<ScreenSize>([] { return ScreenSize { 320, 568 }; });
        return *fact;
    }

    SettableFact<std::optional<double>>& scaleFact()
    {
        static auto* fact = new SettableFact<std::optional<double>>([] { return std::optional<double>(2.0); });
        return *fact;
    }

    // Made at start-up so their reset hooks exist before the first test resets them.
    [[maybe_unused]] const bool s_areScreenFactsRegistered = (boundsFact(), scaleFact(), true);

} // namespace

ScreenSize Screen::bounds() { return boundsFact().get(); }

void Screen::setBoundsForTesting(ScreenSize size) { boundsFact().set(size); }

std::optional<double> Screen::scale() { return scaleFact().get(); }

// An empty scale still counts as a set value: it is wrapped in the fact's own optional, so scale()
// then answers nothing instead of falling back to 2.0.
void Screen::setScaleForTesting(std::optional<double> scale) { scaleFact().set(scale); }

} // namespace platform
