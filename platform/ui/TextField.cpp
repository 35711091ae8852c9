/*
 * Keeps a line of UTF-8 text and runs its editing from first touch to return key. Typing and
 * deleting go through replaceRange(), which works only during editing and lets the delegate
 * refuse. The steps that the delegate may veto ask it first, then change the state, and send
 * control events last. setText() bypasses all of this and only redraws.
 */
#include "platform/ui/TextField.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/intl/UnicodeText.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutCoder.h"

#include <array>
#include <utility>

namespace platform {

namespace {

    template <typename Enum, size_t N>
    Enum enumFromName(
        const std::array<std::pair<const char*, Enum>, N>& names, const std::string& name, const LayoutCoder& coder)
    {
        for (auto& [text, value] : names) {
            if (name == text)
                return value;
        }
        // Nothing is returned after this, so fail() must not come back.
        coder.fail("unknown value \"" + name + "\"");
    }

    // Where the last character of a UTF-8 text starts.
    size_t lastCharacterStart(const std::string& text)
    {
        size_t position = text.size();
        while (position > 0) {
            --position;
            // Bytes of the form 10xxxxxx continue a character, so the walk goes back past them to
            // its first byte. In "aé" (61 C3 A9) it passes A9 and stops at C3, giving 1; an empty
            // text gives 0.
            if ((static_cast<unsigned char>(text[position]) & 0xC0) != 0x80)
                break;
        }
        return position;
    }

} // namespace

TextField::TextField() { setUp(); }

TextField::TextField(const Rect& frame)
    : Control(frame)
{
    setUp();
}

void TextField::setUp()
{
    m_style.font = Font::systemFontOfSize(17);
    m_style.lineBreakMode = LineBreakMode::Clip;
    registerOutlet("delegate", m_delegate);
}

// Asks no delegate and sends no event.
void TextField::setText(std::string text)
{
    m_text = std::move(text);
    setNeedsDisplay();
}

// Every mode also needs some text, Always included: an empty field has nothing to clear.
bool TextField::isClearButtonVisible() const
{
    switch (m_clearButtonMode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return m_isEditing && !m_text.empty();
    case TextFieldViewMode::UnlessEditing:
        return !m_isEditing && !m_text.empty();
    case TextFieldViewMode::Always:
        return !m_text.empty();
    }
    return false;
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && isUserInteractionEnabled(); }

bool TextField::becomeFirstResponder()
{
    // Already editing counts as success, without telling the delegate a second time.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // Holds the field alive to the end of the method, as a delegate or action may drop the last
    // other reference to it.
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    m_isEditing = true;
    // Happens before the delegate hears that editing began, and sends no change event.
    if (m_clearsOnBeginEditing)
        m_text.clear();
    // Locked again because the delegate may have gone since it was asked. A missing delegate
    // counts as consent.
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    Keyboard::show();
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    // Cleared before the calls below, so a delegate or action that looks at the field finds
    // editing over.
    m_isEditing = false;
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    // Another text input taking over keeps the keyboard up.
    auto next = currentFirstResponder();
    if (!next || !next->canBecomeFirstResponder())
        Keyboard::hide();
    setNeedsDisplay();
    return true;
}

// The range counts bytes, not characters, and must start within the text: std::string::replace
// throws for a start past the end and cuts a length that is too long. False means not editing, or
// refused by the delegate.
bool TextField::replaceRange(TextRange range, const std::string& replacement)
{
    if (!m_isEditing)
        return false;
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock();
        delegate && !delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement))
        return false;
    m_text.replace(range.location, range.length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

void TextField::insertText(const std::string& text)
{
    // Broken bytes are dropped, since deleteBackward() relies on finding where a character starts.
    if (!isValidUTF8(text))
        return;
    replaceRange({ m_text.size(), 0 }, text);
}

void TextField::deleteBackward()
{
    if (m_text.empty())
        return;
    // For "aé" the range is { 1, 2 }: both bytes of the last character go together.
    auto start = lastCharacterStart(m_text);
    replaceRange({ start, m_text.size() - start }, {});
}

void TextField::clearText()
{
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldClear(*this))
        return;
    m_text.clear();
    setNeedsDisplay();
    // Clearing works outside editing too, but then no change event is sent.
    if (m_isEditing)
        sendActionsForControlEvents(ControlEventEditingChanged);
}

void TextField::pressReturnKey()
{
    if (!m_isEditing)
        return;
    auto self = sharedAs<TextField>();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    // Return ends editing by itself only if an action is registered for this event. The action
    // runs first, and the delegate can still refuse the end of editing.
    if (actionCountForControlEvents(ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void TextField::endTrackingAt(Point point)
{
    // A touch that is lifted outside the field doesn't start editing.
    if (pointInside(point))
        becomeFirstResponder();
}

void TextField::drawRect(BitmapContext& context, const Rect&)
{
    auto area = bounds();
    if (m_borderStyle == TextBorderStyle::RoundedRect || m_borderStyle == TextBorderStyle::Bezel) {
        context.setFillColor(Color::whiteColor());
        context.beginPath();
        // The half-point inset keeps the one-point border drawn on the same path inside the
        // bounds. Bezel uses radius 0, square corners; Line gets the border without the white
        // fill.
        context.addRoundedRect(area.insetBy(0.5, 0.5), m_borderStyle == TextBorderStyle::RoundedRect ? 6 : 0);
        context.fillPath();
    }
    if (m_borderStyle != TextBorderStyle::None) {
        context.setStrokeColor(Color::grayColor());
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(area.insetBy(0.5, 0.5), m_borderStyle == TextBorderStyle::RoundedRect ? 6 : 0);
        context.strokePath();
    }
    auto textArea = area.insetBy(7, 0);
    TextStyle style = m_style;
    std::string shown = m_text;
    if (m_isSecureTextEntry)
        shown = std::string(composedCharacterCount(m_text), '*');
    // One asterisk stands for each composed character, so an accented letter shows as one. The
    // placeholder comes after the masking and stays readable.
    if (shown.empty()) {
        shown = m_placeholder;
        style.color = Color::colorWithWhiteAlpha(0.7, 1);
    }
    // With neither text nor placeholder, "M" supplies a line height. A height of 20 in a 44-point
    // field starts the text at 22 - 10 = 12.
    double height = sizeWithFont(shown.empty() ? std::string("M") : shown, style.font).height;
    context.drawText(shown, { textArea.minX(), textArea.midY() - height / 2, textArea.width(), height }, style);
}

bool TextField::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    static constexpr std::array<std::pair<const char*, ReturnKeyType>, 6> returnKeys { {
        { "default", ReturnKeyType::Default },
        { "done", ReturnKeyType::Done },
        { "search", ReturnKeyType::Search },
        { "go", ReturnKeyType::Go },
        { "next", ReturnKeyType::Next },
        { "send", ReturnKeyType::Send },
    } };
    static constexpr std::array<std::pair<const char*, TextFieldViewMode>, 4> viewModes { {
        { "never", TextFieldViewMode::Never },
        { "whileEditing", TextFieldViewMode::WhileEditing },
        { "unlessEditing", TextFieldViewMode::UnlessEditing },
        { "always", TextFieldViewMode::Always },
    } };
    static constexpr std::array<std::pair<const char*, TextBorderStyle>, 4> borders { {
        { "none", TextBorderStyle::None },
        { "line", TextBorderStyle::Line },
        { "bezel", TextBorderStyle::Bezel },
        { "roundedRect", TextBorderStyle::RoundedRect },
    } };
    static constexpr std::array<std::pair<const char*, TextAlignment>, 3> alignments { {
        { "left", TextAlignment::Left },
        { "center", TextAlignment::Center },
        { "right", TextAlignment::Right },
    } };
    // A key not listed here goes on to Control, whose answer is returned.
    if (key == "text")
        setText(coder.stringValue(value));
    else if (key == "placeholder")
        setPlaceholder(coder.stringValue(value));
    else if (key == "font")
        setFont(coder.fontValue(value));
    else if (key == "textColor")
        setTextColor(coder.colorValue(value));
    else if (key == "textAlignment")
        setTextAlignment(enumFromName(alignments, coder.stringValue(value), coder));
    else if (key == "returnKeyType")
        setReturnKeyType(enumFromName(returnKeys, coder.stringValue(value), coder));
    else if (key == "clearButtonMode")
        setClearButtonMode(enumFromName(viewModes, coder.stringValue(value), coder));
    else if (key == "borderStyle")
        setBorderStyle(enumFromName(borders, coder.stringValue(value), coder));
    else if (key == "secureTextEntry")
        setSecureTextEntry(coder.boolValue(value));
    else if (key == "clearsOnBeginEditing")
        setClearsOnBeginEditing(coder.boolValue(value));
    else
        return Control::setLayoutProperty(key, value, coder);
    return true;
}

} // namespace platform
