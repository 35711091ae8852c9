/*
 * Builds live objects from JSON layout documents. Both public entry points meet in loadDocument(),
 * which makes sure the library's classes are registered and hands the document to a Loading made
 * for that one load. Loading creates the objects recursively, noting each by id and in file order,
 * and uses those notes to connect outlets and actions and to wake the objects. Documents read from
 * files are shared through a cache guarded by a mutex; the objects made from them are not. A
 * layout that is not there gives an empty list, a malformed one raises an exception.
 */
#include "platform/ui/LayoutLoader.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Screen.h"
#include "platform/ui/Connectable.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScreenClasses.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/values/JSON.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

    // The classes of this library that layouts name.
    void registerLibraryClasses()
    {
        // Runs once per process even when several threads load at the same time; the others wait
        // until the registration is complete.
        static std::once_flag once;
        std::call_once(once, [] {
            ensureClassRegistered<View, Responder>();
            ensureClassRegistered<Label, View>();
            ensureClassRegistered<ImageView, View>();
            ensureClassRegistered<Layer, Object>();
            ensureClassRegistered<GradientLayer, Layer>();
            ensureClassRegistered<TapGestureRecognizer, GestureRecognizer>();
            ensureClassRegistered<PinchGestureRecognizer, GestureRecognizer>();
            registerScreenClasses();
        });
    }

    // The document is shared and constant, so the cache and any number of running loads can hold
    // the same one without copying it.
    std::shared_ptr<const Value> parseLayout(std::string_view text, const std::string& fileName)
    {
        std::string error;
        auto document = JSON::parse(text, &error);
        if (!document)
            Exception::raise(kLayoutLoadException, "Could not load the layout %@: %@", fileName, "not valid JSON: " + error);
        return std::make_shared<const Value>(std::move(*document));
    }

    // Parsed layout files by path. A screen loads the same file for every row or section it makes;
    // the description is read and parsed once and stays valid while the file keeps its size and
    // time of last change. The views are made fresh at every load.
    class ParsedLayouts {
    public:
        static constexpr std::size_t kLimit = 64;

        // Answers null when the file cannot be examined or opened, and raises when its text is not
        // valid JSON.
        std::shared_ptr<const Value> documentAt(const std::filesystem::path& path, const std::string& fileName)
        {
            std::error_code error;
            // Size and time are taken before the text is read. If the file is replaced in between,
            // the new text is stored under the old stamp, and the next call sees the difference
            // and reads again.
            auto size = std::filesystem::file_size(path, error);
            if (error)
                return nullptr;
            auto changed = std::filesystem::last_write_time(path, error);
            if (error)
                return nullptr;
            {
                // The lock covers only the lookup, not the reading and parsing. Two threads may
                // therefore parse the same file at once; each gets a complete document and the
                // later one stays in the cache.
                std::lock_guard lock(m_lock);
                auto found = m_documents.find(path.native());
                if (found != m_documents.end() && found->second.size == size && found->second.changed == changed)
                    return found->second.document;
            }
            std::ifstream file(path, std::ios::binary);
            if (!file)
                return nullptr;
            std::stringstream text;
            text << file.rdbuf();
            // A parse error leaves from here before anything is stored. An older entry may remain,
            // but its stamp no longer fits the file, so a broken file raises again at each
            // request.
            auto document = parseLayout(text.str(), fileName);
            std::lock_guard lock(m_lock);
            // A new path arriving at a full cache empties it: the 65th path leaves one entry.
            // Loads still using a dropped document keep it through their shared pointer.
            // Refreshing a path that is already present drops nothing.
            if (m_documents.size() >= kLimit && !m_documents.contains(path.native()))
                m_documents.clear();
            m_documents[path.native()] = { size, changed, document };
            return document;
        }

    private:
        // A parsed document with the file size and change time it was read under; both must match
        // for it to be used again.
        struct Entry {
            std::uintmax_t size { 0 };
            std::filesystem::file_time_type changed;
            std::shared_ptr<const Value> document;
        };
        std::mutex m_lock;
        // Keyed by the path as it was given, so two spellings of one file make two entries.
        std::map<std::string, Entry> m_documents;
    };

    ParsedLayouts& parsedLayouts()
    {
        // The cache is never deleted, so it remains usable while other static objects are
        // destroyed at exit.
        static auto* layouts = new ParsedLayouts;
        return *layouts;
    }

    // Names the properties create() applies in its first pass. A property whose setter overwrites
    // others belongs in this list.
    bool isResettingProperty(const std::string& key) { return key == "buttonType" || key == "style"; }

    // The state of a single load. create() fills m_objects and m_inFileOrder, and the connecting
    // steps and the waking read them. It serves one run: the ids stay noted, so running the same
    // document again would report them as used twice.
    class Loading {
    public:
        Loading(std::string fileName, std::shared_ptr<Object> owner, LayoutCoder::ImageLoader images)
            : m_fileName(std::move(fileName))
            , m_owner(std::move(owner))
            , m_images(std::move(images))
        {
        }

        LayoutLoader::Objects run(const Value& document)
        {
            if (!document.isDictionary())
                fail("the document is not a dictionary");
            const Value* objects = document.find("objects");
            if (!objects || !objects->isArray())
                fail("\"objects\" must be a list");

            // Holds only the outermost objects; nested ones are held by the view they were added
            // to.
            LayoutLoader::Objects topLevel;
            for (const auto& entry : *objects->array())
                topLevel.push_back(create(entry, nullptr));
            // Connections wait until every object exists, so an outlet or action may name an
            // object that stands later in the file.
            if (const Value* outlets = document.find("outlets"))
                connectOutlets(*outlets);
            if (const Value* actions = document.find("actions"))
                connectActions(*actions);
            // Waking comes last, so each object finds all outlets and actions in place. The cast
            // cannot fail, because create() refuses objects that are not Connectable. The owner is
            // not in this list and is not woken here.
            for (auto& object : m_inFileOrder)
                dynamic_cast<Connectable&>(*object).awakeFromNib();
            return topLevel;
        }

    private:
        // Names the file only. Errors about the contents of one object go through its coder, which
        // adds the object's id.
        [[noreturn]] void fail(const std::string& reason) const
        {
            Exception::raise(kLayoutLoadException, "Could not load the layout %@: %@", m_fileName, reason);
        }

        // Treats a missing key, a value that is not a text and an empty text alike. `where` opens
        // the message, as in: object "a" needs a text "class".
        std::string requireText(const Value& entry, const char* key, const std::string& where) const
        {
            const Value* value = entry.find(key);
            if (!value || !value->isString() || value->string()->empty())
                fail(where + " needs a text \"" + key + "\"");
            return *value->string();
        }

        // Makes one object and, through recursion, everything below it. An exception at any depth
        // abandons the whole load.
        std::shared_ptr<Object> create(const Value& entry, View* parent)
        {
            if (!entry.isDictionary())
                fail("an object must be a dictionary");
            std::string identifier = requireText(entry, "id", "an object");
            std::string className = requireText(entry, "class", "object \"" + identifier + "\"");
            // The owner's identifier is reserved because resolve() answers it with the owner.
            // m_objects spans the whole document, so an id must be unique across all nesting
            // levels, not just among siblings.
            if (identifier == LayoutLoader::kOwnerIdentifier || m_objects.contains(identifier))
                fail("the id \"" + identifier + "\" is used twice");
            auto object = ClassRegistry::shared().create(className);
            if (!object)
                fail("object \"" + identifier + "\": unknown class \"" + className + "\"");
            // Properties, outlets, actions and both hooks go through Connectable, so a registered
            // class without it is refused.
            auto* connectable = dynamic_cast<Connectable*>(object.get());
            if (!connectable)
                fail("object \"" + identifier + "\": the class \"" + className + "\" cannot be loaded from a layout");
            // Noted before the children are made. That puts parents ahead of their children in the
            // waking order, and makes a child that repeats its parent's id an error.
            m_objects[identifier] = object;
            m_inFileOrder.push_back(object);

            LayoutCoder coder(m_fileName, identifier, entry, m_images);
            // Refers into the coder, which lives to the end of this call.
            const Value& properties = coder.properties();
            if (!properties.isNull()) {
                if (!properties.isDictionary())
                    coder.fail("\"properties\" must be a dictionary");
                // Properties that reset others (a button's type, a table's style) go first, so a
                // layout means the same whatever order its author wrote it in.
                auto apply = [&](bool resetting) {
                    for (const auto& [key, value] : *properties.dictionary()) {
                        std::string name = key.stringValue().value_or("");
                        // Each property is applied in exactly one of the two passes. With "title"
                        // written before "buttonType", the first pass takes "buttonType" and the
                        // second "title".
                        if (isResettingProperty(name) != resetting)
                            continue;
                        // A false answer means the class does not know the name. A known property
                        // with a value of the wrong form raises from the coder's readers instead.
                        if (!connectable->setLayoutProperty(name, value, coder))
                            coder.fail("the class \"" + className + "\" has no property \"" + name + "\"");
                    }
                };
                apply(true);
                apply(false);
            }

            auto* view = dynamic_cast<View*>(object.get());
            if (const Value* subviews = entry.find("subviews")) {
                if (!view || !subviews->isArray())
                    coder.fail("\"subviews\" must be a list on a view");
                for (const auto& child : *subviews->array()) {
                    // The child comes back finished, with its own subviews added and its
                    // initWithCoder run, before it joins this view. Construction hooks therefore
                    // run from the inside out, while awakeFromNib runs parents first.
                    auto made = create(child, view);
                    auto childView = std::dynamic_pointer_cast<View>(made);
                    if (!childView)
                        fail("subview \"" + requireText(child, "id", "") + "\" is not a view");
                    view->addSubviewFromLayout(childView);
                }
            }
            if (const Value* recognizers = entry.find("gestureRecognizers")) {
                if (!view || !recognizers->isArray())
                    coder.fail("\"gestureRecognizers\" must be a list on a view");
                for (const auto& child : *recognizers->array()) {
                    // Recognizers are made like any other object, so they have ids and can be the
                    // source of an action.
                    auto recognizer = std::dynamic_pointer_cast<GestureRecognizer>(create(child, view));
                    if (!recognizer)
                        fail("recognizer \"" + requireText(child, "id", "") + "\" is not a gesture recognizer");
                    view->addGestureRecognizer(recognizer);
                }
            }
            (void)parent;
            // Runs after this object's properties, subviews and recognizers are set but before any
            // outlet is connected, so the hook must not count on outlets.
            connectable->initWithCoder(coder);
            return object;
        }

        // The result is null only for the owner's identifier in a load without an owner; an
        // unknown id fails. Callers have to handle that null.
        std::shared_ptr<Object> resolve(const std::string& identifier, const std::string& where) const
        {
            if (identifier == LayoutLoader::kOwnerIdentifier)
                return m_owner;
            auto found = m_objects.find(identifier);
            if (found == m_objects.end())
                fail(where + ": no object \"" + identifier + "\"");
            return found->second;
        }

        void connectOutlets(const Value& outlets)
        {
            if (!outlets.isArray())
                fail("\"outlets\" must be a list");
            for (const auto& outlet : *outlets.array()) {
                if (!outlet.isDictionary())
                    fail("an outlet must be a dictionary");
                std::string name = requireText(outlet, "name", "an outlet");
                std::string where = "outlet \"" + name + "\"";
                auto source = resolve(requireText(outlet, "source", where), where);
                auto destination = resolve(requireText(outlet, "destination", where), where);
                // Only a missing owner gets here. Both ends were resolved first, so a wrong id is
                // still an error in a load without an owner.
                if (!source) {
                    logFormat("Layout %@: no owner to connect the outlet %@ to", m_fileName, name);
                    continue;
                }
                auto* connectable = dynamic_cast<Connectable*>(source.get());
                // The name is checked apart from the assignment, so an unknown outlet and a
                // destination of the wrong class give different messages.
                if (!connectable || !connectable->hasOutlet(name))
                    fail(where + ": " + source->className() + " has no such outlet");
                if (!connectable->setOutlet(name, destination))
                    fail(where + ": " + source->className() + " cannot hold a "
                        + (destination ? destination->className() : "nothing"));
                // Test automation finds a view of the layout by the outlet that names it, unless it
                // has a name of its own.
                auto* view = dynamic_cast<View*>(destination.get());
                // The first outlet to reach an unnamed view names it; later ones find the
                // identifier taken. The owner is left alone, since it does not belong to the
                // layout.
                if (view && destination != m_owner && view->accessibilityIdentifier().empty())
                    view->setAccessibilityIdentifier(name);
            }
        }

        void connectActions(const Value& actions)
        {
            if (!actions.isArray())
                fail("\"actions\" must be a list");
            for (const auto& action : *actions.array()) {
                if (!action.isDictionary())
                    fail("an action must be a dictionary");
                std::string selector = requireText(action, "selector", "an action");
                std::string where = "action \"" + selector + "\"";
                auto source = resolve(requireText(action, "source", where), where);
                auto target = resolve(requireText(action, "target", where), where);
                // The event may be left out, as for recognizers, and is then passed on as an empty
                // text. A key that is present must hold a text that is not empty.
                std::string event = action.find("event") ? requireText(action, "event", where) : std::string();
                auto* connectable = dynamic_cast<Connectable*>(source.get());
                // A source that cannot send the action is an error, whereas a target that does not
                // answer it is only logged below. A null target, from a load without an owner,
                // skips that second check.
                if (!connectable || !connectable->connectAction(event, target, selector))
                    fail(where + ": " + (source ? source->className() : std::string("nothing")) + " sends no actions"
                        + (event.empty() ? "" : " for " + event));
                auto* receiver = dynamic_cast<Connectable*>(target.get());
                if (target && (!receiver || !receiver->respondsToAction(selector)))
                    logFormat("Layout %@: %@ does not answer %@", m_fileName, target->className(), selector);
            }
        }

        std::string m_fileName;
        std::shared_ptr<Object> m_owner;
        LayoutCoder::ImageLoader m_images;
        std::map<std::string, std::shared_ptr<Object>> m_objects;
        // Kept beside m_objects because the map is sorted by id and loses the order of the file.
        std::vector<std::shared_ptr<Object>> m_inFileOrder;
    };

    LayoutLoader::Objects loadDocument(const Value& document, const std::string& fileName,
        const std::shared_ptr<Object>& owner, LayoutCoder::ImageLoader images)
    {
        // Must come before the run, which makes classes by name through the registry.
        registerLibraryClasses();
        if (!images)
            images = [](const std::string& imageName) { return Image::imageNamed(imageName); };
        Loading loading(fileName, owner, std::move(images));
        return loading.run(document);
    }

} // namespace

LayoutLoader::Objects LayoutLoader::loadNamedInFolder(
    const std::string& name, const std::filesystem::path& folder, const std::shared_ptr<Object>& owner)
{
    std::string fileName = fileNameForLayout(name);
    std::filesystem::path path = folder / fileName;
    std::error_code error;
    // An empty name or one with a slash is answered like a missing file, before the disk is asked.
    // The overload taking an error code keeps a failing check from throwing.
    if (name.empty() || name.find('/') != std::string::npos || !std::filesystem::is_regular_file(path, error))
        return {};
    auto document = parsedLayouts().documentAt(path, fileName);
    // The file can still disappear between the check above and the reading; that too counts as a
    // missing layout.
    if (!document)
        return {};
    // The program's pictures first (the same cached picture the code gets by name, at the screen's
    // scale), then those beside a layout that lives elsewhere.
    auto images = [folder](const std::string& imageName) {
        if (auto image = Image::imageNamed(imageName))
            return image;
        // Scale 1 is used when the screen has none to give. The folder is captured by value, so
        // the loader does not depend on the caller's argument.
        return Image::imageNamedInFolder(imageName, folder, Screen::scale().value_or(1));
    };
    // The local pointer keeps the document alive for the whole load, even if the cache is emptied
    // meanwhile. No lock is held here, so a hook may load further layouts.
    return loadDocument(*document, fileName, owner, images);
}

LayoutLoader::Objects LayoutLoader::loadText(std::string_view text, const std::string& fileName,
    const std::shared_ptr<Object>& owner, LayoutCoder::ImageLoader images)
{
    // Text is parsed at each call and never enters the cache. The temporary document lives until
    // loadDocument() has returned.
    return loadDocument(*parseLayout(text, fileName), fileName, owner, std::move(images));
}

} // namespace platform
