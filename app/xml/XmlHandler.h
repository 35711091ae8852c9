#pragma once

#include "platform/net/XMLParser.h"

#include <string>

// A reader of one kind of element for XmlParser. Once `handleTag` has claimed an element, the
// handler receives every event inside it, also for elements it would not claim at the top level,
// until `onEndElement` answers true.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;

    // True when the handler takes this element.
    virtual bool handleTag(const std::string& name) = 0; // handleTag:
    // The claimed element itself, and every element inside it, starts. The answer is not used.
    virtual bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&)
        = 0; // onStartElement:attributes:
    // True when the claimed element is complete and the handler gives up the events.
    virtual bool onEndElement(const std::string& name) = 0; // onEndElement:
    // One run of character data as the platform's reader delivers it. The answer is not used.
    virtual bool onContent(const std::string& text) = 0; // onContent:
};
