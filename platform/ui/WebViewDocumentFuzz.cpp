/*
 * Reads arbitrary bytes as a page and aborts on an empty word that is no line break, on kept text
 * over the limit, or on plain text that is not valid UTF-8.
 */
#include "platform/ui/WebViewDocument.h"
#include "platform/values/UTF8.h"

#include <cstdlib>
#include <string_view>

// Any bytes: the page read from them is well-formed text within the kept-text limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto document = platform::WebViewDocument::fromHTML({ reinterpret_cast<const char*>(data), size });
    size_t kept = 0;
    for (const auto& block : document.blocks) {
        for (const auto& word : block.words) {
            if (!word.breaksLine && word.text.empty())
                std::abort();
            // A forced break counts as one byte of kept text.
            kept += word.breaksLine ? 1 : word.text.size();
        }
    }
    if (kept > platform::WebViewDocument::maximumTextLength || !platform::isValidUTF8(document.plainText()))
        std::abort();
    return 0;
}
