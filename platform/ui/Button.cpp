/*
 * Shows a title and an image through two child views and paints the background itself, each picked
 * by the control's state. The setters store values in maps keyed by state bits and then call
 * refreshContent, as stateDidChange does when Control flips a flag. refreshContent looks up the
 * values for the present state, loads the label and image view, lays them out and asks for a
 * redraw, in which drawRect paints the background. Both children are used without null checks, so
 * the constructors run setUp first.
 */
#include "platform/ui/Button.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCoder.h"

namespace platform {

// Matches exact lower-case names, one single state each. No name stands for a combination, so a
// layout dictionary cannot give a value for selected and highlighted together, though the setters
// can.
std::optional<uint32_t> controlStateFromName(const std::string& name)
{
    if (name == "normal")
        return ControlStateNormal;
    if (name == "highlighted")
        return ControlStateHighlighted;
    if (name == "disabled")
        return ControlStateDisabled;
    if (name == "selected")
        return ControlStateSelected;
    return std::nullopt;
}

Button::Button() { setUp(); }

Button::Button(const Rect& frame)
    : Control(frame)
{
    setUp();
}

void Button::setUp()
{
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setFont(Font::boldSystemFontOfSize(15));
    m_titleLabel->setTextColor(Color::whiteColor());
    m_titleLabel->setUserInteractionEnabled(false);
    m_imageView = std::make_shared<ImageView>();
    m_imageView->setUserInteractionEnabled(false);
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type)
{
    auto button = std::make_shared<Button>();
    button->applyButtonType(type);
    // The other four types get a fixed 22 by 22 frame; custom and rounded buttons keep their
    // default frame.
    if (type != ButtonType::Custom && type != ButtonType::RoundedRect)
        button->setFrame({ 0, 0, 22, 22 });
    return button;
}

void Button::applyButtonType(ButtonType type)
{
    m_buttonType = type;
    if (type != ButtonType::RoundedRect)
        return;
    setBackgroundColor(Color::whiteColor());
    layer()->setCornerRadius(8);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(Color::lightGrayColor());
    setTitleColorForState(Color::fromBytes(50, 79, 133), ControlStateNormal);
    setTitleColorForState(Color::whiteColor(), ControlStateHighlighted);
    setTitleColorForState(Color::fromBytes(50, 79, 133, 0.4), ControlStateDisabled);
}

// Tries the exact state bits, then the selected entry if that bit is set, then the normal entry.
// For selected and highlighted, 4 | 1 = 5, the keys tried are 5, 4 and 0; for highlighted alone
// they are 1 and 0. The result is empty when the normal state has no value either.
template <typename T> std::optional<T> Button::lookUp(const std::map<uint32_t, T>& values, uint32_t state)
{
    auto found = values.find(state);
    if (found == values.end()) {
        // A selected button pressed again shows its selected look before the normal one.
        if (state & ControlStateSelected) {
            found = values.find(ControlStateSelected);
            if (found != values.end())
                return found->second;
        }
        found = values.find(ControlStateNormal);
    }
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

void Button::setTitleForState(std::optional<std::string> title, uint32_t state)
{
    // An empty title is stored as an entry and hides the normal title, while nullopt erases the
    // entry so the fallback shows again.
    if (title)
        m_titles[state] = std::move(*title);
    else
        m_titles.erase(state);
    refreshContent();
}

std::optional<std::string> Button::titleForState(uint32_t state) const { return lookUp(m_titles, state); }

void Button::setTitleColorForState(std::optional<Color> color, uint32_t state)
{
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    refreshContent();
}

std::optional<Color> Button::titleColorForState(uint32_t state) const { return lookUp(m_titleColors, state); }

void Button::setImageForState(std::shared_ptr<Image> image, uint32_t state)
{
    // Null erases the entry, so the map holds no null pointers and the lookup falls back instead
    // of finding one.
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    refreshContent();
}

std::shared_ptr<Image> Button::imageForState(uint32_t state) const { return lookUp(m_images, state).value_or(nullptr); }

void Button::setBackgroundImageForState(std::shared_ptr<Image> image, uint32_t state)
{
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
    refreshContent();
}

std::shared_ptr<Image> Button::backgroundImageForState(uint32_t state) const
{
    return lookUp(m_backgroundImages, state).value_or(nullptr);
}

void Button::stateDidChange()
{
    Control::stateDidChange();
    refreshContent();
}

void Button::refreshContent()
{
    // The text and image must be set before layoutSubviews runs below, since it measures what the
    // two children hold.
    auto title = currentTitle();
    m_titleLabel->setText(title.value_or(""));
    // With no colour for this state or the normal one, the label keeps the colour it has.
    if (auto color = titleColorForState(state()))
        m_titleLabel->setTextColor(*color);
    if (title && !m_titleLabel->superview())
        addSubview(m_titleLabel);
    if (!title && m_titleLabel->superview())
        m_titleLabel->removeFromSuperview();
    auto image = currentImage();
    m_imageView->setImage(image);
    // A disabled button without a picture of its own for that state shows its normal one dimmed, as
    // it dims its background, so a disabled arrow does not stay bright on its dimmed plate.
    bool hasOwnImage = m_images.count(state()) || m_images.count(ControlStateDisabled);
    // The maps are asked directly because currentImage also answers with fallback pictures. The 1
    // restores full strength once the button is enabled again.
    m_imageView->setAlpha(!isEnabled() && !hasOwnImage ? 0.5 : 1);
    if (image && !m_imageView->superview())
        addSubview(m_imageView);
    if (!image && m_imageView->superview())
        m_imageView->removeFromSuperview();
    layoutSubviews();
    setNeedsDisplay();
}

// Centres the image and title as one block, image first. In bounds 100 wide from 0, a 20 wide
// image and a 50 wide title give left = 50 - 35 = 15, so the image starts at 15 and the title at
// 35.
void Button::layoutSubviews()
{
    auto area = bounds();
    Size imageSize = m_imageView->image() ? m_imageView->image()->size() : Size {};
    Size titleSize = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits(area.size);
    // The title gets at most the width the image leaves: 90 beside a 20 wide image in 100 becomes
    // 80. The max with 0 keeps the width from going negative when the image is wider than the
    // button.
    titleSize.width = std::min(titleSize.width, std::max(0.0, area.width() - imageSize.width));
    double left = area.midX() - (imageSize.width + titleSize.width) / 2;
    m_imageView->setFrame({ left, area.midY() - imageSize.height / 2, imageSize.width, imageSize.height });
    m_titleLabel->setFrame(
        { left + imageSize.width, area.midY() - titleSize.height / 2, titleSize.width, titleSize.height });
}

Size Button::sizeThatFits(Size size) const
{
    Size imageSize = m_imageView->image() ? m_imageView->image()->size() : Size {};
    Size titleSize = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits(size);
    Size fitted { imageSize.width + titleSize.width, std::max(imageSize.height, titleSize.height) };
    // The background sets a minimum size: content of 70 by 20 over a 60 by 30 background fits in
    // 70 by 30.
    if (auto background = currentBackgroundImage()) {
        fitted.width = std::max(fitted.width, background->size().width);
        fitted.height = std::max(fitted.height, background->size().height);
    }
    return fitted;
}

void Button::drawRect(BitmapContext& context, const Rect&)
{
    if (auto background = currentBackgroundImage())
        context.drawImage(*background, bounds(), isEnabled() ? 1 : 0.5);
    else if (isHighlighted() && m_buttonType == ButtonType::RoundedRect) {
        // The press fills the rounded shape with blue, never the corners outside it.
        context.saveGState();
        context.beginPath();
        context.addRoundedRect(bounds(), layer()->cornerRadius());
        // The clip holds for all later drawing in this context, so it is set after the save and
        // undone by the restore.
        context.clip();
        context.drawLinearGradient({ Color::fromBytes(5, 140, 245), Color::fromBytes(1, 93, 230) }, { 0, 1 },
            { 0, 0 }, { 0, bounds().height() });
        context.restoreGState();
    }
}

bool Button::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // Applies a plain value to the normal state, or each entry of a dictionary to the state it
    // names. The state is dereferenced right after the check, which relies on coder.fail not
    // returning.
    auto perState = [&](auto apply) {
        if (!value.isDictionary()) {
            apply(value, ControlStateNormal);
            return;
        }
        for (auto& [name, stateValue] : *value.dictionary()) {
            auto state = controlStateFromName(name.stringValue().value_or(""));
            if (!state)
                coder.fail("unknown control state \"" + name.stringValue().value_or("") + "\"");
            apply(stateValue, *state);
        }
    };
    if (key == "buttonType") {
        auto type = coder.integerValue(value);
        // The bounds match the first and last values of ButtonType, so the cast below yields a
        // declared type.
        if (type < 0 || type > 5)
            coder.fail("unknown button type");
        applyButtonType(static_cast<ButtonType>(type));
    } else if (key == "title")
        perState([&](const Value& v, uint32_t state) { setTitleForState(coder.stringValue(v), state); });
    else if (key == "titleColor")
        perState([&](const Value& v, uint32_t state) { setTitleColorForState(coder.colorValue(v), state); });
    else if (key == "image")
        perState([&](const Value& v, uint32_t state) { setImageForState(coder.imageValue(v), state); });
    else if (key == "backgroundImage")
        perState([&](const Value& v, uint32_t state) { setBackgroundImageForState(coder.imageValue(v), state); });
    else if (key == "font")
        m_titleLabel->setFont(coder.fontValue(value));
    else
        return Control::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
