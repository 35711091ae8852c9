// The two theme documents' builders over the same bytes: neither may crash, and every archive
// address they hand on is a web address.

#include "app/screens/themes/NRVColorScheme.h"
#include "app/screens/themes/NRVGlass.h"
#include "app/screens/themes/ThemeConfigurationMetadataBuilder.h"
#include "app/screens/themes/WeatherGlassAndColorSchemeMetadataBuilder.h"
#include "platform/base/Log.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one capture serves every run in the process; the clear() at the end empties it,
    // or the parse errors of many inputs would pile up.
    static platform::LogCapture quiet;
    std::string document(reinterpret_cast<const char*>(data), size);

    auto glass = std::make_shared<WeatherGlassAndColorSchemeMetadataBuilder>();
    glass->buildWithXMLCompletion(document,
        [](const auto& day, const auto& night, const auto& translucent, const auto&, const auto&) {
            // A null entry is the failure looked for here. The two schemes are left unnamed in the
            // parameters because a null scheme is allowed, as when the document names one that
            // does not exist.
            for (auto* list : { &day, &night, &translucent }) {
                for (auto& entry : *list) {
                    if (!entry)
                        std::abort();
                }
            }
        });

    auto configuration = std::make_shared<ThemeConfigurationMetadataBuilder>();
    auto bundled = [](const std::optional<std::string>&, const std::optional<std::string>&, float) { };
    auto remote = [](const platform::URL& url, float) {
        // abort() turns a broken rule into a crash, which the fuzzer reports with the input that
        // caused it.
        if (!url.isHTTP())
            std::abort();
    };
    configuration
        ->buildWithXMLDefaultWeatherIconsCallbackDefaultGlassArchiveCallbackRemoteWeatherIconsArchiveCallbackRemoteGlassArchiveCallback(
            document, bundled, bundled, remote, remote);
    quiet.clear();
    return 0;
}
