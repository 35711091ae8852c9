#pragma once

#include "platform/intl/UnicodeText.h"

#include <string>

namespace platform {

class TextField;

// What a text field asks and tells its delegate. Every operation is optional; the defaults let
// the field go on.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // The range is in bytes of the present text.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange, const std::string&)
    {
        return true;
    } // textField:shouldChangeCharactersInRange:replacementString:
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

} // namespace platform
