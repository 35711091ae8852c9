/*
 * Runs arbitrary bytes through the feed parser and aborts when its callbacks break a rule. One
 * delegate rebuilds the stack of open elements from the start and end events and holds each end
 * and path item against it; the other counts how often the parse reports its outcome.
 */
#include "platform/xml/FeedParser.h"

#include <cstdlib>

namespace {

// The Media RSS slot must always see ends in the order of their starts, and the path it is given
// must be the innermost open element.
class SlotChecker : public platform::FeedParserMediaRSSDelegate {
public:
    std::vector<std::string> open;

    void respondToParserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string&,
        const std::string&, const std::string& qualifiedName, const platform::XMLAttributes&) override
    {
        open.push_back(qualifiedName);
    }
    void respondToParserDidEndElementNamespaceURIQualifiedName(
        platform::XMLParser&, const std::string&, const std::string&, const std::string& qualifiedName) override
    {
        // The emptiness test comes first, since `back` on an empty vector is undefined.
        if (open.empty() || open.back() != qualifiedName)
            std::abort();
        open.pop_back();
    }
    void parserFoundCharactersWithPathItem(platform::XMLParser&, const std::string& text, const std::string& item) override
    {
        check(item);
        if (text.size() > platform::FeedParser::kMaximumTextLength)
            std::abort();
    }
    void parserFoundCDATAWithPathItemAndString(
        platform::XMLParser&, const std::string&, const std::string& item, const std::string&) override
    {
        check(item);
    }

private:
    void check(const std::string& item) const
    {
        // With nothing open, the path item must be the empty string.
        if (item != (open.empty() ? std::string() : open.back()))
            std::abort();
    }
};

class Records : public platform::FeedParserDelegate {
public:
    // Finish and failure share one count, so a parse that reports both, or neither, is caught.
    int outcomes { 0 };
    void feedParserDidFinish(platform::FeedParser&) override { ++outcomes; }
    void feedParserDidFailWithError(platform::FeedParser&, const platform::Error&) override { ++outcomes; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser holds its delegates weakly; these pointers keep them alive through the parse.
    auto slot = std::make_shared<SlotChecker>();
    auto records = std::make_shared<Records>();
    platform::FeedParser parser(std::string(reinterpret_cast<const char*>(data), size));
    parser.setDelegate(records);
    parser.setMediaRSSDelegate(slot);
    // A refusal is a normal result and may leave elements open, so the stack is only checked after
    // a good parse.
    bool isGood = parser.parse();
    // Exactly one outcome, and a good parse closes every element.
    if (records->outcomes != 1 || (isGood && !slot->open.empty()))
        std::abort();
    return 0;
}
