#pragma once

#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Collects the text of every element under one named element into a dictionary keyed by the path
// of open elements below it ("author/name"). A subclass names the element in `getXmlContentTag`.
// Several such elements in one document add to the same dictionary; a later element with the same
// path replaces the earlier text. Only the paths within the bounds below are filed from a document;
// the first text of an item that a bound turns away is logged.
class XmlTagHandler : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(XmlTagHandler, platform::Object)
public:
    // Real feeds nest a few elements of short names below an item: the longest path in our sample
    // feeds is under fifty bytes. Each filed text costs a copy and comparisons of its path, so a
    // deep chain or an element of a long name around many children would cost the square of the
    // document; a longer path (a depth of over a hundred) is not filed.
    static constexpr size_t kMaximumTagPathLength = 256;
    // The bytes of all the paths in the dictionary together. A real item files a few dozen
    // paths, and the items of a feed share theirs; a document of many distinct deep paths would
    // otherwise be kept as keys many times its own size. It holds every path of a chain as deep as
    // the longest path allows, so such a chain keeps its shallow paths whichever end comes first.
    // A path already filed still takes new text.
    static constexpr size_t kMaximumTagPathBytes = 64 * 1024;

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
    const std::string& getTagPath() const;
    // One line per entry: path, " -- ", text.
    std::string getDump() const;
    // The element this handler collects; "None" names no element a document would use.
    virtual std::string getXmlContentTag() const;

private:
    void fileTextAtTagPath(std::string&&);

    std::optional<std::string> m_currentTagContents;
    std::optional<std::vector<std::string>> m_aryTagStack;
    // The stack's names joined, kept as they come and go: rebuilt at every end tag it would cost
    // the square of a deeply nested document.
    std::string m_tagPath;
    std::map<std::string, std::string> m_dctContent;
    size_t m_dctContentKeyBytes { 0 };
    // Set once the current item has logged a text turned away, so a hostile item logs one line.
    bool m_hasLoggedUnfiledText { false };
};
