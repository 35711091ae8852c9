#pragma once

#include "kzcore/video/vmap/KZVMAPObjectMemory.h"
#include "kzcore/video/vmap/KZVMAPSeldomAddress.h"
#include "kzcore/video/vmap/KZVMAPSeldomState.h"
#include "platform/base/Object.h"
#include "platform/net/URL.h"
#include "platform/net/XMLParser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The base of every object of a VMAP document's tree. An element object is made by its parent when
// the reader meets its start tag; it reads the tag's attributes, then becomes the reader's delegate
// for its own subtree and gives the reader back to its parent, normally at its own end tag.
//
// A fatal error is recorded on the element and on the top object of the tree (the parser), and stops
// the reader. An issue is a problem that loses one value only: it is listed on the top object and
// the reading goes on.
class KZVMAPElementBase : public platform::Object, public platform::XMLParserDelegate {
    PLATFORM_OBJECT(KZVMAPElementBase, platform::Object)
public:
    using Attributes = platform::XMLAttributes;

    // Longest text an element keeps from the document (ad parameters, custom data, resources);
    // longer texts are cut here.
    static constexpr size_t kMaximumTextLength = 64 * 1024;

    KZVMAPElementBase() = default;

    // Makes an element of class T for a start tag: attributes first, then the element's own lists,
    // then it takes the reader. A fatal error among the attributes stops the reader before that.
    // The element lives in its parent's element memory when the parent has one.
    template <typename T>
    static std::shared_ptr<T> createWithXmlParserAndParentAndAttributes(std::shared_ptr<platform::XMLParser> parser,
        const std::shared_ptr<KZVMAPElementBase>& parent, const Attributes& attributes)
    {
        auto* memory = parent ? parent->m_memory : nullptr;
        auto element = memory ? std::allocate_shared<T>(KZVMAPObjectAllocator<T>(memory->shared_from_this()))
                              : std::make_shared<T>();
        static_cast<KZVMAPElementBase&>(*element).m_memory = memory;
        element->initWithXmlParserAndParentAndAttributes(std::move(parser), parent, attributes);
        return element;
    } // initWithXmlParser:andParent:andAttributes:

    void initWithXmlParserAndParentAndAttributes(std::shared_ptr<platform::XMLParser>,
        const std::shared_ptr<KZVMAPElementBase>& parent,
        const Attributes&); // initWithXmlParser:andParent:andAttributes:
    void initWithXmlParserAndParent(std::shared_ptr<platform::XMLParser>,
        const std::shared_ptr<KZVMAPElementBase>& parent); // initWithXmlParser:andParent:
    void initWithXmlParser(std::shared_ptr<platform::XMLParser>);

    // The element's own lists and buffers; runs after `loadAttributes`.
    virtual void baseInitialization() { }
    // Reads the start tag's attributes; the element's lists do not exist yet.
    virtual void loadAttributes(const Attributes&) { }

    // A reader error while this element reads its subtree ends the document.
    void parserParseErrorOccurred(platform::XMLParser&, const platform::XMLParseError&) override;

    // Makes the parent the reader's delegate and lets go of the reader.
    void resetParserDelegateToParent();

    void reportError(const std::string& message);
    void reportErrorErrorCode(const std::string& message, int32_t errorCode); // reportError:errorCode:
    void reportIssue(const std::string& message);

    // Yes when one of `required` is absent; `missing` then holds the first absent name alone.
    bool areRequiredAttributesMissingRequiredAttributesMissingAttributes(const Attributes&,
        const std::vector<std::string>& required,
        std::vector<std::string>& missing) const; // areRequiredAttributesMissing:requiredAttributes:missingAttributes:
    // "hh:mm:ss[.fff]" in seconds; anything after a "+" or "-" is cut off; -1.0 for any other shape,
    // and for a time past the limit of times read from outside (logged).
    static double computeTimeFromString(std::optional<std::string_view>);
    // Whether a time or length read from the document is believable: finite, not negative and
    // within the video code's limit. One that is not is logged, naming what it was, and refused.
    static bool isTimeWithinLimit(double seconds, std::string_view what);

    const std::shared_ptr<platform::XMLParser>& parser() const { return m_parser; }
    int32_t errorCode() const { return m_errorCode; }
    // Nothing until the first issue; only the top object ever holds a list.
    const std::optional<std::vector<std::string>>& issues() const { return m_report.peek().issues; }
    bool invalid() const { return m_invalid; }
    std::shared_ptr<KZVMAPElementBase> parent() const { return m_parent.lock(); }
    const std::string& parseError() const { return m_report.peek().parseError; }

    // Helpers of the element classes.
    //
    // An address from the document: only http and https addresses are taken.
    static std::optional<platform::URL> addressFromText(std::string_view);
    // The same after trimming white space and line ends.
    static std::optional<platform::URL> trimmedAddressFromText(std::string_view);
    // Adds text to a buffer, keeping at most `kMaximumTextLength` bytes.
    static void appendText(std::string& buffer, std::string_view text);
    // A text as kept from the document: at most `kMaximumTextLength` bytes.
    static std::string keptText(std::string_view text);
    // The leading integer of an attribute, 0 when it has none or is absent.
    static int64_t integerAttribute(const Attributes&, std::string_view name);
    // Yes only when the attribute is exactly "true".
    static bool isTrueAttribute(const Attributes&, std::string_view name);
    static std::string formatNameList(const std::vector<std::string>&);

protected:
    // The top object of the tree: the element without a parent.
    std::shared_ptr<KZVMAPElementBase> topObject();
    void setInvalid(bool invalid) { m_invalid = invalid; }
    void setParseError(std::string text);
    void setErrorCode(int32_t code) { m_errorCode = code; }
    void setParser(std::shared_ptr<platform::XMLParser> parser) { m_parser = std::move(parser); }
    // Where the elements made under this one live; the caller keeps it alive as long as this object.
    void setElementMemory(KZVMAPObjectMemory* memory) { m_memory = memory; }
    void stopReader();

    // Passing over a subtree up to the element's own end tag: every start tag goes one level
    // deeper, and the end tag met at level 0 is the element's own.
    void enterSubtreeElement() { ++m_subtreeDepth; }
    bool isOwnEndTag() { return m_subtreeDepth-- == 0; }

private:
    // What went wrong in the document: most elements never hold any, and only the top object lists
    // issues.
    struct Report {
        std::string parseError;
        std::optional<std::vector<std::string>> issues;
    };

    std::shared_ptr<platform::XMLParser> m_parser;
    std::weak_ptr<KZVMAPElementBase> m_parent;
    KZVMAPSeldomState<Report> m_report;
    // Kept alive by the element's own allocator, or by the top object that made it.
    KZVMAPObjectMemory* m_memory { nullptr };
    int32_t m_errorCode { 0 };
    int m_subtreeDepth { 0 };
    bool m_invalid { false };
};
