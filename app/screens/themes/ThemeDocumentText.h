#pragma once

#include "platform/net/XMLParser.h"

class XmlHandler;

#include <optional>
#include <string>
#include <string_view>

// How the theme documents' readers take their attribute values and text.

// The attribute's text, kept at most 32 KiB long; nothing when the element lacks it.
std::optional<std::string> themeText(const platform::XMLAttributes&, const char* name);
// A number attribute read leniently: the leading number, 0 when there is none or it is not finite.
float themeFloat(std::string_view);
// Appends a run of text, trimmed of white space and line breaks, to an element's contents (which
// nothing reads); the contents stop growing at 4 KiB.
void appendThemeContents(std::string& contents, std::string_view text);

// Reads a theme document with one handler; results reach the handler's callers during the call. A
// document past the size limit is not read; it and a parse error are logged as the builders' error.
void parseThemeDocument(const std::string& data, XmlHandler&);
