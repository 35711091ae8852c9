#pragma once

#include "platform/base/Object.h"
#include "platform/ui/LayoutCoder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Static libraries leave out object files nothing refers to, and with them the registration of
// the classes they define; a program that makes classes only by name lists them once through this.
template <typename T, typename Super> void ensureClassRegistered()
{
    if (!ClassRegistry::shared().isRegistered(T::staticClassName()))
        detail::registerClass<T>(T::staticClassName(), Super::staticClassName());
}

// Raised for a layout file that cannot be read as one; the reason names the file.
inline constexpr const char* kLayoutLoadException = "LayoutLoadException";

// Loads layout files: `<Name>.layout.json`, a JSON document of this form:
//
//   { "objects": [ object, ... ],                          top-level objects, in order
//     "outlets": [ { "source": "File's Owner" or id, "name": "view", "destination": id }, ... ],
//     "actions": [ { "source": id, "event": "touchUpInside", "target": "File's Owner" or id,
//                    "selector": "buttonPressed:" }, ... ] }
//
//   object: { "id": "...", "class": "Label", "properties": { ... },
//             "subviews": [ object, ... ], "gestureRecognizers": [ object, ... ] }
//
// Classes are made through the class registry. Delegate and data-source links are outlets of the
// object that has them ("delegate", "dataSource"); a recognizer's action has no event.
//
// Loading order: every object is made, given its properties and subviews and its construction hook
// (initWithCoder) runs; then the outlets and actions are connected; then awakeFromNib runs on
// each object in file order; then the top-level objects are answered.
class LayoutLoader {
public:
    using Objects = std::vector<std::shared_ptr<Object>>;
    static constexpr const char* kOwnerIdentifier = "File's Owner";

    static std::string fileNameForLayout(std::string_view name) { return std::string(name) + ".layout.json"; }

    // The layout `name` in a folder, pictures by name from the same folder, then from
    // Image::imageNamed. Nothing when the file
    // does not exist; LayoutLoadException when it is malformed.
    static Objects loadNamedInFolder(
        const std::string& name, const std::filesystem::path& folder, const std::shared_ptr<Object>& owner);
    // A layout from its text; `fileName` names it in errors. Pictures come from Image::imageNamed
    // unless a loader is given.
    static Objects loadText(std::string_view text, const std::string& fileName, const std::shared_ptr<Object>& owner,
        LayoutCoder::ImageLoader = nullptr);
};

} // namespace platform
