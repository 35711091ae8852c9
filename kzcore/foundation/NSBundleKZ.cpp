/*
 * Reads the application's name and version texts from the main bundle, finds the library's
 * resource bundle inside it, and packs a dotted version into one number. The main bundle is asked
 * for anew on each lookup, so a change of main bundle shows in the next call. Missing texts come
 * back as nothing, while a missing resource bundle or a version with too many parts raises.
 */
#include "kzcore/foundation/NSBundleKZ.h"

#include "platform/base/Exception.h"
#include "platform/values/NumberText.h"

#include <string_view>
#include <vector>

namespace NSBundleKZ {

namespace {

    std::optional<std::string> mainBundleText(std::string_view key)
    {
        auto* text = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(key).string();
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }

} // namespace

std::shared_ptr<platform::Bundle> kzCoreBundle()
{
    auto path = platform::Bundle::mainBundle()->pathForResourceOfType("KZCore", "bundle");
    // A missing path and a path that yields no bundle both end as null here and raise the same
    // exception.
    auto bundle = path ? platform::Bundle::bundleWithPath(*path) : nullptr;
    if (!bundle)
        platform::Exception::raise(kFetchBundleException, "KZCore Bundle cannot be found.");
    return bundle;
}

std::optional<std::string> applicationDisplayName() { return mainBundleText("CFBundleDisplayName"); }

std::optional<std::string> applicationBuildNumber() { return mainBundleText("CFBundleVersion"); }

std::optional<std::string> applicationVersionNumber() { return mainBundleText("CFBundleShortVersionString"); }

std::string applicationDisplayVersion()
{
    // A missing value reads "(null)", as the platform writes nothing.
    auto argument = [](const std::optional<std::string>& text) {
        return text ? platform::FormatArg(*text) : platform::FormatArg(nullptr);
    };
    return platform::format("v%@ (%@)", argument(applicationVersionNumber()), argument(applicationBuildNumber()));
}

uint32_t convertVersionStringToInteger(const std::optional<std::string>& versionString)
{
    if (!versionString)
        return 0;
    std::vector<std::string_view> parts;
    std::string_view rest = *versionString;
    // Empty parts are kept: "" gives one empty part, and "4..7" gives three, the middle one
    // counting as 0.
    while (true) {
        auto dot = rest.find('.');
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    if (parts.size() > 3)
        platform::Exception::raise(
            kInvalidParameterException, "Can't convert versionStrings with more than 3 components.");
    // Counted modulo 2^32, as the unsigned sum always was.
    uint64_t sum = 0;
    uint64_t multiplier = 10000;
    for (auto part : parts) {
        // Widened as signed first, so a negative part subtracts: "4.-1" gives 40000 - 100 = 39900.
        sum += static_cast<uint64_t>(static_cast<int64_t>(platform::intValueOfText(part))) * multiplier;
        // Goes 10000, 100, 1 over the three parts allowed above.
        multiplier /= 100;
    }
    return static_cast<uint32_t>(sum);
}

} // namespace NSBundleKZ
