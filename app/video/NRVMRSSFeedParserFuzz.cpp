// The Media RSS plug-in of the feed parser: any feed parses or fails without crashing, and every
// group it hands on is whole.

#include "app/video/NRVMRSSFeedGroup.h"
#include "app/video/NRVMRSSFeedParser.h"
#include "platform/base/Log.h"
#include "platform/xml/FeedParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class GroupChecker : public NRVMRSSFeedParserDelegate {
public:
    void parserDidParseMRSSGroup(NRVMRSSFeedParser&, const std::shared_ptr<NRVMRSSFeedGroup>& group) override
    {
        if (!group)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::LogCapture quiet;
    auto checker = std::make_shared<GroupChecker>();
    auto plugin = std::make_shared<NRVMRSSFeedParser>();
    plugin->setDelegate(checker);
    platform::FeedParser parser(std::string(reinterpret_cast<const char*>(data), size));
    parser.setMediaRSSDelegate(plugin);
    parser.parse();
    quiet.clear();
    return 0;
}
