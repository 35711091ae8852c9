/*
 * Feeds arbitrary bytes from libFuzzer to the XML parser, once with namespace processing off and
 * once with it on, and aborts when the events or the result contradict each other. The checker
 * keeps a stack of open element names during the parse, and the entry point then compares what is
 * left on it with the parser's return value and error.
 */
#include "platform/net/XMLParser.h"

#include <cstdlib>
#include <vector>

namespace {

// Checks what every reader relies on: ends match their starts, and a good parse closes them all.
class BalanceChecker : public platform::XMLParserDelegate {
public:
    std::vector<std::string> open;

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(platform::XMLParser&, const std::string& name,
        const std::string&, const std::string&, const platform::XMLAttributes&) override
    {
        open.push_back(name);
    }
    void parserDidEndElementNamespaceURIQualifiedName(
        platform::XMLParser&, const std::string& name, const std::string&, const std::string&) override
    {
        // The empty test comes first because back() on an empty vector is undefined.
        if (open.empty() || open.back() != name)
            std::abort();
        open.pop_back();
    }
    void parserFoundCharacters(platform::XMLParser&, const std::string& text) override
    {
        if (text.empty())
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool namespaces : { false, true }) {
        auto checker = std::make_shared<BalanceChecker>();
        auto parser = platform::XMLParser::createWithData(bytes);
        parser.setShouldProcessNamespaces(namespaces);
        parser.setDelegate(checker);
        bool isGood = parser.parse();
        // A failed parse may leave names open, so the stack is judged only on success.
        if (isGood && (!checker->open.empty() || parser.parserError()))
            std::abort();
        if (!isGood && !parser.parserError())
            std::abort();
    }
    return 0;
}
