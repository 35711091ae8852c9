#pragma once

#include "platform/graphics/Text.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextFieldDelegate.h"

#include <memory>
#include <string>

namespace platform {

enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class TextFieldViewMode { Never = 0, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None = 0, Line, Bezel, RoundedRect };

// One line of editable text. Becoming first responder starts editing and brings up the keyboard;
// resigning ends it and takes the keyboard down. Typed text goes through the delegate's
// change check and sends editing-changed.
class TextField : public Control {
    PLATFORM_OBJECT(TextField, Control)
public:
    TextField();
    explicit TextField(const Rect& frame);

    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& text() const { return m_text; }
    // Setting the text in code sends no events.
    void setText(std::string);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }
    const Font& font() const { return m_style.font; }
    void setFont(const Font& font) { m_style.font = font; }
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color) { m_style.color = color; }
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment) { m_style.alignment = alignment; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode) { m_clearButtonMode = mode; }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style) { m_borderStyle = style; }
    bool isSecureTextEntry() const { return m_isSecureTextEntry; }
    void setSecureTextEntry(bool secure) { m_isSecureTextEntry = secure; }
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    bool isEditing() const { return m_isEditing; }
    // Whether the clear button shows now, by the mode and the editing state.
    bool isClearButtonVisible() const;

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Typing, as the keyboard delivers it: the text goes in at the end.
    void insertText(const std::string&);
    void deleteBackward();
    // The clear button.
    void clearText();
    // The return key: asks the delegate and sends editing-did-end-on-exit, which ends editing
    // when anyone listens for it.
    void pressReturnKey();

    void drawRect(BitmapContext&, const Rect&) override;
    // text, placeholder, font, textColor, textAlignment, returnKeyType ("default", "done", "search",
    // "go", "next", "send"), clearButtonMode ("never", "whileEditing", "unlessEditing", "always"),
    // borderStyle ("none", "line", "bezel", "roundedRect"), secureTextEntry, clearsOnBeginEditing.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

protected:
    void endTrackingAt(Point) override;

private:
    bool replaceRange(TextRange, const std::string&);
    void setUp();

    std::weak_ptr<TextFieldDelegate> m_delegate;
    std::string m_text;
    std::string m_placeholder;
    TextStyle m_style;
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    TextFieldViewMode m_clearButtonMode { TextFieldViewMode::Never };
    TextBorderStyle m_borderStyle { TextBorderStyle::None };
    bool m_isSecureTextEntry { false };
    bool m_clearsOnBeginEditing { false };
    bool m_isEditing { false };
};

} // namespace platform
