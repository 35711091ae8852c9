#pragma once

#include "platform/ui/View.h"

// A view with a thin light-grey border; layout files make it.
class WhiteBorderedView : public platform::View {
    PLATFORM_OBJECT(WhiteBorderedView, platform::View)
public:
    static constexpr double kBorderWidth = 1.0;

    WhiteBorderedView();
    explicit WhiteBorderedView(const platform::Rect& frame);
};
