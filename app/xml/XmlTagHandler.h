#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Collects the text of every element under one named element into a dictionary keyed by the path
// of open elements below it ("author/name"). A subclass names the element in `getXmlContentTag`.
// Several such elements in one document add to the same dictionary; a later element with the same
// path replaces the earlier text.
class XmlTagHandler : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(XmlTagHandler, platform::Object)
public:
    XmlTagHandler();

    std::optional<std::string> getValue(const std::string& tagPath) const; // getValue:
    // Null removes the entry.
    void setValueForKey(const std::optional<std::string>& text, const std::string& tagPath); // setValue:forKey:

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

    void popLastTagEntry();
    // The open elements below the handler's own, outermost first, joined by "/".
    std::string getTagPath() const;
    // One line per entry: path, " -- ", text.
    std::string getDump() const;
    // The element this handler collects; "None" names no element a document would use.
    virtual std::string getXmlContentTag() const;

private:
    std::optional<std::string> m_currentTagContents;
    std::optional<std::vector<std::string>> m_aryTagStack;
    // The stack's names joined, kept as they come and go: rebuilt at every end tag it would cost
    // the square of a deeply nested document.
    std::string m_tagPath;
    std::map<std::string, std::string> m_dctContent;
};
