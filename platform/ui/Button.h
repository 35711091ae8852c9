#pragma once

#include "platform/ui/Control.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;
class ImageView;
class Label;

enum class ButtonType {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5
};

// A push button: a title, an image and a background image per control state. A state with no
// value of its own shows the normal state's.
class Button : public Control {
    PLATFORM_OBJECT(Button, Control)
public:
    Button();
    explicit Button(const Rect& frame);
    static std::shared_ptr<Button> buttonWithType(ButtonType); // buttonWithType:

    ButtonType buttonType() const { return m_buttonType; }

    void setTitleForState(std::optional<std::string>, uint32_t state); // setTitle:forState:
    std::optional<std::string> titleForState(uint32_t state) const; // titleForState:
    void setTitleColorForState(std::optional<Color>, uint32_t state); // setTitleColor:forState:
    std::optional<Color> titleColorForState(uint32_t state) const; // titleColorForState:
    void setImageForState(std::shared_ptr<Image>, uint32_t state); // setImage:forState:
    std::shared_ptr<Image> imageForState(uint32_t state) const; // imageForState:
    void setBackgroundImageForState(std::shared_ptr<Image>, uint32_t state); // setBackgroundImage:forState:
    std::shared_ptr<Image> backgroundImageForState(uint32_t state) const; // backgroundImageForState:

    // What the button shows in its present state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    void layoutSubviews() override;
    Size sizeThatFits(Size) const override;
    void drawRect(BitmapContext&, const Rect&) override;
    // buttonType, title, titleColor, image, backgroundImage (each a value for the normal state or
    // a dictionary by state: "normal", "highlighted", "disabled", "selected"), font.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void stateDidChange() override;

private:
    void setUp();
    void applyButtonType(ButtonType);
    void refreshContent();
    template <typename T> static std::optional<T> lookUp(const std::map<uint32_t, T>&, uint32_t state);

    ButtonType m_buttonType { ButtonType::Custom };
    std::map<uint32_t, std::string> m_titles;
    std::map<uint32_t, Color> m_titleColors;
    std::map<uint32_t, std::shared_ptr<Image>> m_images;
    std::map<uint32_t, std::shared_ptr<Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
};

// The state named in a layout file ("normal", "highlighted", "disabled", "selected").
std::optional<uint32_t> controlStateFromName(const std::string&);

} // namespace platform
