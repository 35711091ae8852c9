/*
 * Reads the JSON values of one layout object as numbers, texts, geometry, colours, fonts and
 * pictures. The compound readers build on the scalar ones: rectangles, points and sizes go through
 * numbers(), which like the colour and font readers takes its figures from doubleValue(). A value
 * of the wrong form ends in fail(), which raises an exception naming the file and the object, so a
 * reader that returns has a usable result. The one softer case is a picture that cannot be found,
 * which is logged and answered as null.
 */
#include "platform/ui/LayoutCoder.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutLoader.h"

#include <cmath>

namespace platform {

LayoutCoder::LayoutCoder(std::string fileName, std::string objectIdentifier, Value entry, ImageLoader imageLoader)
    : m_fileName(std::move(fileName))
    , m_objectIdentifier(std::move(objectIdentifier))
    , m_entry(std::move(entry))
    , m_imageLoader(std::move(imageLoader))
{
}

const Value& LayoutCoder::properties() const
{
    // The reference points into m_entry or at the shared null value, so it must not outlive this
    // coder. Callers test isNull() to tell an object without properties.
    if (const Value* properties = m_entry.find("properties"))
        return *properties;
    return Value::null();
}

// Never returns, because raise throws. The readers depend on that: several of them end in a call
// to fail() with no return after it.
void LayoutCoder::fail(std::string_view reason) const
{
    Exception::raise(kLayoutLoadException, "Could not load the layout %@: object \"%@\": %@", m_fileName,
        m_objectIdentifier, std::string(reason));
}

bool LayoutCoder::boolValue(const Value& value) const
{
    if (auto b = value.boolValue())
        return *b;
    // Integers are taken as booleans too: 0 is false and any other integer, such as 2, is true.
    if (value.isInteger())
        return *value.int64Value() != 0;
    fail("expected a boolean");
}

double LayoutCoder::doubleValue(const Value& value) const
{
    // Only a value that is a number is asked for its double, and infinities and NaN are refused,
    // so geometry and colours built on this get finite figures.
    auto number = value.isNumber() ? value.doubleValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        fail("expected a number");
    return *number;
}

int64_t LayoutCoder::integerValue(const Value& value) const
{
    // An integer is returned directly, without passing through a double that could round a large
    // one.
    if (auto integer = value.int64Value())
        return *integer;
    double number = doubleValue(value);
    // A number written as a fraction passes only when nothing is lost: 3.0 gives 3, 3.5 fails. The
    // bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole number
    // exactly, so the cast below is exact and in range.
    if (number != std::floor(number) || std::fabs(number) > 9.0e15)
        fail("expected a whole number");
    return static_cast<int64_t>(number);
}

std::string LayoutCoder::stringValue(const Value& value) const
{
    if (auto text = value.stringValue())
        return *text;
    fail("expected a text");
}

std::vector<double> LayoutCoder::numbers(const Value& value, size_t count, std::string_view what) const
{
    const auto* array = value.array();
    // The length must match exactly, so the callers can index the result without checks. A frame
    // of [1, 2] fails here with "expected a rectangle [x, y, width, height]", while a wrong
    // element inside a list of the right length fails in doubleValue().
    if (!array || array->size() != count)
        fail(std::string("expected ") + std::string(what));
    std::vector<double> result;
    for (const auto& item : *array)
        result.push_back(doubleValue(item));
    return result;
}

Rect LayoutCoder::rectValue(const Value& value) const
{
    auto n = numbers(value, 4, "a rectangle [x, y, width, height]");
    return { n[0], n[1], n[2], n[3] };
}

Point LayoutCoder::pointValue(const Value& value) const
{
    auto n = numbers(value, 2, "a point [x, y]");
    return { n[0], n[1] };
}

Size LayoutCoder::sizeValue(const Value& value) const
{
    auto n = numbers(value, 2, "a size [width, height]");
    return { n[0], n[1] };
}

// Compares the whole name, case included. No match is not an error yet, since colorValue() still
// tries the text as hex digits.
static std::optional<Color> namedColor(const std::string& name)
{
    static const std::pair<const char*, Color> names[] = {
        { "clear", Color::clearColor() },
        { "white", Color::whiteColor() },
        { "black", Color::blackColor() },
        { "red", Color::redColor() },
        { "green", Color::greenColor() },
        { "blue", Color::blueColor() },
        { "gray", Color::grayColor() },
        { "darkGray", Color::darkGrayColor() },
        { "lightGray", Color::lightGrayColor() },
    };
    for (auto& [key, color] : names) {
        if (name == key)
            return color;
    }
    return std::nullopt;
}

static std::optional<Color> hexColor(const std::string& text)
{
    // Seven characters are '#' and six digits, nine add two digits of alpha.
    if (text.size() != 7 && text.size() != 9)
        return std::nullopt;
    // The digits are checked before std::stoi sees them, because it throws its own exceptions on
    // text without digits and stops quietly at the first bad character.
    if (text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return std::nullopt;
    // Reads two digits, giving 0 to 255. "#10203080" gives 16, 32 and 48, and an alpha of 128 /
    // 255, about 0.5.
    auto byte = [&](size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16); };
    double alpha = text.size() == 9 ? byte(7) / 255.0 : 1.0;
    return Color::fromBytes(byte(1), byte(3), byte(5), alpha);
}

Color LayoutCoder::colorValue(const Value& value) const
{
    // A text is settled inside this branch: neither a name nor hex digits means failure, not a try
    // at the other forms.
    if (auto text = value.stringValue()) {
        if (auto color = namedColor(*text))
            return *color;
        if (auto color = hexColor(*text))
            return *color;
        fail("unknown colour \"" + *text + "\"");
    }
    if (const auto* array = value.array()) {
        if (array->size() != 3 && array->size() != 4)
            fail("expected a colour [red, green, blue, alpha]");
        double alpha = array->size() == 4 ? doubleValue((*array)[3]) : 1.0;
        // Fractions in the byte components are cut off, so 127.9 becomes 127; alpha stays a
        // fraction and is 1 when left out.
        return Color::fromBytes(static_cast<int>(doubleValue((*array)[0])), static_cast<int>(doubleValue((*array)[1])),
            static_cast<int>(doubleValue((*array)[2])), alpha);
    }
    if (value.isDictionary() && value.contains("white")) {
        double alpha = value.contains("alpha") ? doubleValue(value["alpha"]) : 1.0;
        return Color::colorWithWhiteAlpha(doubleValue(value["white"]), alpha);
    }
    fail("expected a colour");
}

Font LayoutCoder::fontValue(const Value& value) const
{
    if (!value.isDictionary())
        fail("expected a font {\"name\": ..., \"size\": ...}");
    // The keys are tried in this order, so "system" wins over "boldSystem", and either makes
    // "name" and "size" ignored.
    if (value.contains("system"))
        return Font::systemFontOfSize(doubleValue(value["system"]));
    if (value.contains("boldSystem"))
        return Font::boldSystemFontOfSize(doubleValue(value["boldSystem"]));
    if (!value.contains("name") || !value.contains("size"))
        fail("expected a font {\"name\": ..., \"size\": ...}");
    return Font(stringValue(value["name"]), doubleValue(value["size"]));
}

// The result is a position in the caller's list, so that list must stay in the order of whatever
// the caller maps the index to.
size_t LayoutCoder::nameIndex(const Value& value, std::span<const char* const> names) const
{
    std::string name = stringValue(value);
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == names[i])
            return i;
    }
    fail("unknown value \"" + name + "\"");
}

std::shared_ptr<Image> LayoutCoder::imageValue(const Value& value) const
{
    std::string name = stringValue(value);
    // Without a loader, or with one that finds nothing, the result is null and the layout still
    // loads. A value that is not a text has already failed above.
    std::shared_ptr<Image> image = m_imageLoader ? m_imageLoader(name) : nullptr;
    if (!image)
        logFormat("Layout %@: no image named \"%@\" for \"%@\"", m_fileName, name, m_objectIdentifier);
    return image;
}

} // namespace platform
