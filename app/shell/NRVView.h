#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

// A view that loads itself from the layout named after its class in the main bundle.
class NRVView : public platform::View {
    PLATFORM_OBJECT(NRVView, platform::View)
public:
    NRVView() = default;
    explicit NRVView(const platform::Rect& frame) // initWithFrame:
        : platform::View(frame)
    {
    }

    // The first object of the layout named `className`, whatever its class; nothing (logged) when
    // the layout does not exist or holds no object.
    static std::shared_ptr<platform::Object> viewFromNIBNamed(const std::string& className);
    // The typed form: nothing (logged) when the layout's first object is of another class.
    template <typename T> static std::shared_ptr<T> viewFromNIB()
    {
        return typedFromNIB<T>(viewFromNIBNamed(T::staticClassName()), T::staticClassName());
    }
    template <typename T>
    static std::shared_ptr<T> viewFromNIBWithFrame(const platform::Rect& frame) // viewFromNIBWithFrame:
    {
        auto view = viewFromNIB<T>();
        if (view)
            view->setFrame(frame);
        return view;
    }

private:
    template <typename T>
    static std::shared_ptr<T> typedFromNIB(const std::shared_ptr<platform::Object>& object, const char* className)
    {
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed)
            logWrongClass(object, className);
        return typed;
    }
    static void logWrongClass(const std::shared_ptr<platform::Object>&, const char* className);
};
