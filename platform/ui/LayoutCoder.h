#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class Image;

// What a class reading its layout properties sees: the object's entry in the file and typed
// readers for the file's value forms. A value of the wrong form is an error naming the file and
// the object, raised as LayoutLoadException.
//
// Forms: numbers and booleans as JSON has them; a rectangle [x, y, width, height]; a point [x, y];
// a size [width, height]; a colour "#RRGGBB", "#RRGGBBAA", a name ("clear", "white", "black",
// "red", "green", "blue", "gray", "darkGray", "lightGray"), [red, green, blue] or
// [red, green, blue, alpha] in bytes with alpha from 0 to 1, or {"white": w, "alpha": a};
// a font {"name": "HelveticaNeue", "size": 15} or {"system": 15} or {"boldSystem": 15};
// an image by resource name.
class LayoutCoder {
public:
    using ImageLoader = std::function<std::shared_ptr<Image>(const std::string& name)>;

    LayoutCoder(std::string fileName, std::string objectIdentifier, Value entry, ImageLoader);

    const std::string& fileName() const { return m_fileName; }
    const std::string& objectIdentifier() const { return m_objectIdentifier; }
    // The object's whole entry, and its "properties" dictionary (a null value when absent).
    const Value& entry() const { return m_entry; }
    const Value& properties() const;

    bool boolValue(const Value&) const;
    double doubleValue(const Value&) const;
    int64_t integerValue(const Value&) const;
    std::string stringValue(const Value&) const;
    Rect rectValue(const Value&) const;
    Point pointValue(const Value&) const;
    Size sizeValue(const Value&) const;
    Color colorValue(const Value&) const;
    Font fontValue(const Value&) const;
    // The position of a text among the names an enumeration is written with ("center" among
    // "left", "center", "right" is 1).
    size_t nameIndex(const Value&, std::span<const char* const> names) const;
    // Nothing (and a log line) for a name no picture answers.
    std::shared_ptr<Image> imageValue(const Value&) const;

    [[noreturn]] void fail(std::string_view reason) const;

private:
    std::vector<double> numbers(const Value&, size_t count, std::string_view what) const;

    std::string m_fileName;
    std::string m_objectIdentifier;
    Value m_entry;
    ImageLoader m_imageLoader;
};

} // namespace platform
