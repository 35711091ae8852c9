#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// A view that loads itself from a layout named after its class: from the application's main
// bundle first, so the application can replace a library layout, then from the library's bundle.
class KZView : public platform::View {
    PLATFORM_OBJECT(KZView, platform::View)
public:
    static constexpr const char* kLoadExceptionName = "KZView Load Exception";

    using platform::View::View;

    // The first top-level object of the class's layout (the view), as that class. Raises
    // "KZView Load Exception" when the library bundle is missing or neither bundle has the layout.
    template <typename T> static std::shared_ptr<T> viewFromNIB()
    {
        return std::dynamic_pointer_cast<T>(viewFromNIBForClassName(T::staticClassName()));
    }
    // The same, with its frame set to the rectangle whatever size the layout gave it.
    template <typename T>
    static std::shared_ptr<T> viewFromNIBWithFrame(const platform::Rect& frame) // viewFromNIBWithFrame:
    {
        auto view = viewFromNIB<T>();
        if (view)
            view->setFrame(frame);
        return view;
    }
    static std::shared_ptr<platform::View> viewFromNIBForClassName(const std::string& className);

    // The controller of the nearest view above this one that is a controller's root view; this
    // view itself is not looked at. Nothing outside a hierarchy or without a controller above.
    std::shared_ptr<platform::ViewController> viewController() const;
};
