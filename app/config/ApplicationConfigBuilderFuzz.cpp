/*
 * Feeds arbitrary bytes to the configuration builder and then to a generic tag handler, and aborts
 * when a rule on the results is broken. The fuzzer reports such an abort, or a crash in the
 * parser, with the input that caused it.
 */
#include "app/config/ApplicationConfigBuilderIOS.h"
#include "app/config/NRVConfigurableApplicationSection.h"
#include "app/config/NRVConfigurableApplicationTab.h"
#include "app/config/NRVConfiguration.h"
#include "app/xml/XmlParser.h"
#include "app/xml/XmlTagHandler.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Collects "item" elements, so that the second pass runs the generic handler on the same bytes.
class ItemHandler : public XmlTagHandler {
public:
    std::string getXmlContentTag() const override { return "item"; }
};

// Every address that a downloaded document leaves in a section is a web address.
void checkConfiguration(const NRVConfiguration& configuration)
{
    for (auto& tab : configuration.tabs()) {
        if (!tab)
            std::abort();
        for (auto& section : tab->sections()) {
            if (!section)
                std::abort();
            auto& url = section->sectionURL();
            // A section without an address passes by standing in as "http", while an address
            // without a scheme becomes empty text and aborts.
            auto scheme = url ? platform::lowercaseString(url->scheme().value_or("")) : std::string("http");
            if (scheme != "http" && scheme != "https")
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one capture serves all inputs; it is cleared at the end of each run.
    static platform::LogCapture quiet;
    std::string document(reinterpret_cast<const char*>(data), size);

    auto builder = std::make_shared<ApplicationConfigBuilderIOS>();
    int completions = 0;
    builder->buildWithXMLCompletion(document, [&completions](const auto& configurations, const auto&, const auto&) {
        ++completions;
        for (auto& [region, configuration] : configurations) {
            if (!configuration)
                std::abort();
            checkConfiguration(*configuration);
        }
    });
    // Zero is a valid count, since broken input may never reach the root's end, but a second
    // delivery is an error.
    if (completions > 1)
        std::abort();

    auto items = std::make_shared<ItemHandler>();
    XmlParser parser;
    parser.addXmlHandler(items);
    parser.parseXmlDataRequireTagParseError(document, std::string("rss"), nullptr);
    items->getDump();
    quiet.clear();
    return 0;
}
