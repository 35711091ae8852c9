/*
 * Keeps the fixed table that maps a class name to a factory and to the options its objects accept.
 * A lookup by name gives the entry; the caller then finds an option in it, checks the value with
 * `isValueOfType` and passes both object and value to the option's `set`. The setters cast and
 * unwrap without checks of their own, so that order has to be kept.
 */
#include "kzcore/services/dynamic/KZDynamicElementClasses.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace KZDynamicElementClasses {

namespace {

    // Wraps a string setter of `View`. The cast is unchecked, so the option may be listed only
    // under `View` or a class derived from it, and `value` must already have passed as a `String`,
    // since the optional is dereferenced directly.
    template <typename View> Option stringOption(void (View::*setter)(std::string))
    {
        return { OptionType::String, [setter](platform::Object& object, const platform::Value& value) {
                    (static_cast<View&>(object).*setter)(*value.stringValue());
                } };
    }

    template <typename View> Option booleanOption(void (View::*setter)(bool))
    {
        return { OptionType::Boolean, [setter](platform::Object& object, const platform::Value& value) {
                    (static_cast<View&>(object).*setter)(*value.boolValue());
                } };
    }

    template <typename View> Option realOption(void (View::*setter)(double))
    {
        return { OptionType::Real, [setter](platform::Object& object, const platform::Value& value) {
                    (static_cast<View&>(object).*setter)(*value.doubleValue());
                } };
    }

    // What every view on the list may set.
    std::map<std::string, Option> viewOptions()
    {
        using View = platform::View;
        return {
            { "alpha", realOption<View>(&View::setAlpha) },
            { "hidden", booleanOption<View>(&View::setHidden) },
            { "accessibilityIdentifier", stringOption<View>(&View::setAccessibilityIdentifier) },
            { "tag",
                { OptionType::Integer,
                    [](platform::Object& object, const platform::Value& value) {
                        static_cast<View&>(object).setTag(*value.int64Value());
                    } } },
        };
    }

    const std::map<std::string, ElementClass>& allowedClasses()
    {
        // Built on first use and deliberately left on the heap, so the pointers handed out by
        // `classNamed` stay valid until the program ends.
        static const auto* classes = [] {
            auto* classes = new std::map<std::string, ElementClass>;
            // A copy of the common options, so what is added here does not reach `ImageView`.
            // `emplace` keeps an existing entry: a name already in `viewOptions` would not be
            // replaced.
            auto label = viewOptions();
            label.emplace("text", stringOption<platform::Label>(&platform::Label::setText));
            label.emplace("numberOfLines",
                Option { OptionType::Integer, [](platform::Object& object, const platform::Value& value) {
                            static_cast<platform::Label&>(object).setNumberOfLines(
                                static_cast<int>(*value.int32Value()));
                        } });
            classes->emplace(platform::Label::staticClassName(),
                ElementClass { [] { return std::make_shared<platform::Label>(); }, std::move(label) });
            classes->emplace(platform::ImageView::staticClassName(),
                ElementClass { [] { return std::make_shared<platform::ImageView>(); }, viewOptions() });
            return classes;
        }();
        return *classes;
    }

} // namespace

// Matches the name exactly, case and spaces included.
const ElementClass* classNamed(const std::string& name)
{
    auto& classes = allowedClasses();
    auto found = classes.find(name);
    return found == classes.end() ? nullptr : &found->second;
}

bool isValueOfType(const platform::Value& value, OptionType type)
{
    switch (type) {
    case OptionType::String:
        return value.isString();
    case OptionType::Integer:
        // The 32-bit check lets the `numberOfLines` setter unwrap `int32Value` directly. It holds
        // for `tag` too, although that setter reads 64 bits.
        return value.isInteger() && value.int32Value().has_value();
    case OptionType::Real:
        return value.isInteger() || value.isReal() || value.isDecimal();
    case OptionType::Boolean:
        return value.isBoolean();
    }
    return false;
}

} // namespace KZDynamicElementClasses
