#pragma once

#include <string>

namespace platform {

// A font by name and point size. The name is kept as asked ("HelveticaNeue-Bold"); drawing and
// measuring use an installed face chosen by a fixed table, so any name gives a usable font and the
// metrics are the same on every machine that has the project's fonts:
//   system, "Helvetica*", "Arial*", unknown names  -> Liberation Sans
//   "Courier*", "Menlo*", "*Mono*"                 -> DejaVu Sans Mono
//   "Georgia*", "Times*", "*Serif*"                -> DejaVu Serif
// A name containing "Bold" (or "Heavy", "Black", "Semibold") selects the bold face, "Italic" or
// "Oblique" the oblique one, "Light", "Thin" or "UltraLight" the light weight.
// The layouts' frames were drawn for the phone's Helvetica faces; Liberation Sans has the same
// advance widths (DejaVu Sans is about 15% wider and cut titles), and a line height close to the
// phone's. Characters a face lacks are drawn from DejaVu of the same kind (fallbackFamilyName).
class Font {
public:
    enum class Weight { Light, Regular, Bold };

    Font();
    Font(std::string name, double pointSize);

    static Font fontWithNameSize(const std::string& name, double pointSize)
    {
        return Font(name, pointSize);
    } // fontWithName:size:
    static Font systemFontOfSize(double pointSize);
    static Font boldSystemFontOfSize(double pointSize);
    static constexpr double systemFontSize() { return 17; }

    const std::string& fontName() const { return m_name; }
    double pointSize() const { return m_pointSize; }
    Font fontWithSize(double pointSize) const { return Font(m_name, pointSize); }

    // The installed face that draws this font.
    const std::string& familyName() const { return m_family; }
    // The face that draws what familyName() lacks.
    const char* fallbackFamilyName() const;
    Weight weight() const { return m_weight; }
    bool isItalic() const { return m_isItalic; }
    // The face as a font description text ("Liberation Sans,DejaVu Sans Bold 15px").
    std::string faceDescription() const;

    // Metrics of the face at this size, in points.
    double ascender() const;
    double descender() const; // negative, below the baseline
    double lineHeight() const;

    bool operator==(const Font& other) const { return m_name == other.m_name && m_pointSize == other.m_pointSize; }

private:
    std::string m_name;
    double m_pointSize { 17 };
    std::string m_family;
    Weight m_weight { Weight::Regular };
    bool m_isItalic { false };
};

// "<Font: HelveticaNeue-Bold 15>".
std::string formatDescription(const Font&);

} // namespace platform
