/*
 * Checks layout loading end to end: the order of the hooks, the connections, the errors and the
 * reuse of parsed files. The helper classes are named by the layouts and record what the loader
 * does to them. An owner receives outlets and a button action, a panel logs what it can see in
 * each hook, and a sender keeps its connections so a test can fire them. The hook log is shared by
 * the whole process, so a test that compares it has to clear it first.
 */
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

std::vector<std::string>& hookLog()
{
    static std::vector<std::string> log;
    return log;
}

// Stands for the object that loads a layout. The constructor ties outlet and action names to its
// members, which is what lets the loader find them by text.
class LoaderTestOwner : public Object, public Connectable {
    PLATFORM_OBJECT(LoaderTestOwner, Object)
public:
    LoaderTestOwner()
    {
        registerOutlet("view", view);
        registerOutlet("titleLabel", titleLabel);
        // Keeps the sender, so the test can tell which object the action came from.
        registerAction("buttonPressed:", [this](const std::shared_ptr<Object>& sender) { pressedBy = sender; });
    }
    // The owner is not part of the layout, so it is not woken.
    void awakeFromNib() override { hookLog().push_back("owner awake"); }
    std::shared_ptr<View> view;
    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Object> pressedBy;
};

// Writes a line to the log in each hook, showing which parts of the layout are in place at that
// moment.
class LoaderTestPanel : public View {
    PLATFORM_OBJECT(LoaderTestPanel, View)
public:
    LoaderTestPanel()
    {
        registerOutlet("iconView", iconView);
        registerOutlet("delegate", delegate);
        registerAction("handleTap:", [this](const std::shared_ptr<Object>&) { ++taps; });
    }
    void initWithCoder(const LayoutCoder& coder) override
    {
        // Frame and subviews should already be set here, while the icon outlet should still be
        // empty.
        hookLog().push_back(coder.objectIdentifier() + " init frame " + formatDescription(frame()) + " subviews "
            + std::to_string(subviews().size()) + (iconView ? " icon" : " no icon"));
    }
    void awakeFromNib() override
    {
        // By now the outlets should be connected. The lock tells a delegate that is set and alive
        // from none.
        hookLog().push_back(
            std::string("panel awake") + (iconView ? " icon" : " no icon") + (delegate.lock() ? " delegate" : ""));
    }
    std::shared_ptr<ImageView> iconView;
    // Weak because the owner holds this panel strongly through its "view" outlet; a strong pointer
    // back would keep both alive for good.
    std::weak_ptr<Object> delegate;
    int taps { 0 };
};

// Stands in for a control: it keeps the actions connected to it.
class LoaderTestSender : public View {
    PLATFORM_OBJECT(LoaderTestSender, View)
public:
    bool connectAction(
        const std::string& event, const std::weak_ptr<Object>& target, const std::string& selector) override
    {
        // Accepts any event by answering true, so the loader does not reject the action. The
        // target is held weakly.
        connections.push_back({ event, target, selector });
        return true;
    }
    void fire()
    {
        // Sends each stored action with this view as the sender. A target that has since been
        // destroyed is passed as null.
        for (auto& c : connections)
            sendAction(c.selector, c.target.lock(), sharedAs<Object>());
    }
    struct Connection {
        std::string event;
        std::weak_ptr<Object> target;
        std::string selector;
    };
    std::vector<Connection> connections;
};

const std::string kFolder = NRV_TESTDATA_DIR;

} // namespace

TEST(LayoutLoader, LoadsObjectsConnectionsAndHooksInOrder)
{
    TestEnvironment env;
    hookLog().clear();
    auto owner = std::make_shared<LoaderTestOwner>();
    auto objects = LayoutLoader::loadNamedInFolder("LoaderSample", kFolder, owner);
    // Only the two outermost objects are returned; the label, the icon and the sender are reached
    // through outlets and subviews.
    ASSERT_EQ(objects.size(), 2u);
    auto root = std::dynamic_pointer_cast<LoaderTestPanel>(objects[0]);
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<View>(objects[1])->isHidden());

    // Both construction hooks come before either waking. The root already has its three subviews
    // but no icon in the first, and icon and delegate in the second. The owner's own line must be
    // absent, as the loader does not wake it.
    EXPECT_EQ(hookLog(),
        (std::vector<std::string> {
            "root init frame {{0, 0}, {320, 480}} subviews 3 no icon",
            "helper init frame {{0, 0}, {0, 0}} subviews 0 no icon",
            "panel awake icon delegate",
            "panel awake icon",
        }));

    EXPECT_EQ(owner->view, root);
    ASSERT_TRUE(owner->titleLabel);
    EXPECT_EQ(owner->titleLabel->text(), "Today");
    EXPECT_EQ(owner->titleLabel->font().fontName(), "HelveticaNeue-Bold");
    EXPECT_EQ(owner->titleLabel->font().pointSize(), 18);
    EXPECT_EQ(owner->titleLabel->textColor(), Color::whiteColor());
    EXPECT_EQ(owner->titleLabel->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(owner->titleLabel->numberOfLines(), 2);
    EXPECT_EQ(root->viewWithTag(7), owner->titleLabel);
    // The label keeps the identifier "title", although the outlet that names it is "titleLabel":
    // an outlet's name is given only to views without an identifier.
    EXPECT_EQ(root->viewWithAccessibilityIdentifier("title"), owner->titleLabel);
    EXPECT_EQ(root->backgroundColor(), Color::fromBytes(0x10, 0x20, 0x30));
    EXPECT_EQ(root->autoresizingMask(), AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    ASSERT_TRUE(root->iconView && root->iconView->image());
    EXPECT_EQ(root->iconView->image()->name(), "dot");
    EXPECT_EQ(root->iconView->contentMode(), ContentMode::ScaleAspectFit);
    // The delegate is an ordinary outlet whose destination is the owner.
    EXPECT_EQ(root->delegate.lock(), owner);

    auto sender = std::dynamic_pointer_cast<LoaderTestSender>(root->subviews()[2]);
    ASSERT_TRUE(sender);
    ASSERT_EQ(sender->connections.size(), 1u);
    EXPECT_EQ(sender->connections[0].event, "touchUpInside");
    // Follows the action the whole way, from the stored connection through the selector to the
    // owner's handler, which notes the sender.
    sender->fire();
    EXPECT_EQ(owner->pressedBy, sender);

    ASSERT_EQ(sender->gestureRecognizers().size(), 1u);
    auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(sender->gestureRecognizers()[0]);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->view(), sender);
    // A recognizer's action takes the same route, here ending in the panel's "handleTap:" counter.
    EXPECT_TRUE(tap->handleTapAtPoint({ 5, 5 }));
    EXPECT_EQ(root->taps, 1);
}

TEST(LayoutLoader, AMissingLayoutAnswersNothing)
{
    TestEnvironment env;
    EXPECT_TRUE(LayoutLoader::loadNamedInFolder("NoSuchLayout", kFolder, nullptr).empty());
    // The slash alone gets this name turned away, before the folder is looked at.
    EXPECT_TRUE(LayoutLoader::loadNamedInFolder("../ui/testdata/LoaderSample", kFolder, nullptr).empty());
}

TEST(LayoutLoader, MalformedLayoutsAreErrorsNamingTheFile)
{
    TestEnvironment env;
    // The entries go roughly in the order of loading: the text itself, the shape of the document,
    // classes and ids, property values, nesting, then outlets and actions. In the outlet from "a"
    // to "b" both objects and the outlet exist, but a plain View does not fit a pointer to an
    // ImageView. In the last one the source is a View, which sends no actions.
    const char* bad[] = {
        "{ not json",
        "[]",
        R"({ "objects": {} })",
        R"({ "objects": [ { "id": "a", "class": "NoSuchClass" } ] })",
        R"({ "objects": [ { "class": "View" } ] })",
        R"({ "objects": [ { "id": "a", "class": "View" }, { "id": "a", "class": "View" } ] })",
        R"({ "objects": [ { "id": "a", "class": "View", "properties": { "frame": [1, 2] } } ] })",
        R"({ "objects": [ { "id": "a", "class": "View", "properties": { "backgroundColor": "#12" } } ] })",
        R"({ "objects": [ { "id": "a", "class": "View", "properties": { "noSuchProperty": 1 } } ] })",
        R"({ "objects": [ { "id": "a", "class": "Label", "properties": { "textAlignment": "middle" } } ] })",
        R"({ "objects": [ { "id": "a", "class": "Label", "subviews": [ { "id": "b", "class": "TapGestureRecognizer" } ] } ] })",
        R"({ "objects": [ { "id": "a", "class": "View" } ], "outlets": [ { "source": "a", "name": "nothing", "destination": "a" } ] })",
        R"({ "objects": [ { "id": "a", "class": "View" } ], "outlets": [ { "source": "File's Owner", "name": "view", "destination": "zzz" } ] })",
        R"({ "objects": [ { "id": "a", "class": "LoaderTestPanel" }, { "id": "b", "class": "View" } ],
            "outlets": [ { "source": "a", "name": "iconView", "destination": "b" } ] })",
        R"({ "objects": [ { "id": "a", "class": "View" } ], "actions": [ { "source": "a", "target": "a", "selector": "x:" } ] })",
    };
    for (const char* text : bad) {
        try {
            LayoutLoader::loadText(text, "Broken.layout.json", std::make_shared<LoaderTestOwner>());
            // Reached only when the load raised nothing, and prints the text that got through.
            ADD_FAILURE() << "loaded: " << text;
        } catch (const Exception& error) {
            EXPECT_EQ(error.name(), kLayoutLoadException);
            // The file name has to appear in the reason whichever step failed, whether the message
            // came from the parser, the loader or a coder.
            EXPECT_NE(error.reason().find("Broken.layout.json"), std::string::npos) << error.reason();
        }
    }
}

TEST(LayoutLoader, AFileLoadedAgainGivesFreshObjectsAndFollowsChangesToTheFile)
{
    TestEnvironment env;
    auto folder = env.sandbox();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next load reads it.
    auto write = [&](const std::string& text) { std::ofstream(folder / "Row.layout.json", std::ios::trunc) << text; };
    write(R"({ "objects": [ { "id": "a", "class": "Label", "properties": { "text": "One" } } ] })");

    auto first = LayoutLoader::loadNamedInFolder("Row", folder, nullptr);
    auto second = LayoutLoader::loadNamedInFolder("Row", folder, nullptr);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The second load may reuse the parsed document but has to make its own objects.
    EXPECT_NE(first[0], second[0]);
    // Changing a loaded label must not reach the other label or the stored document, so a third
    // load still reads "One".
    std::dynamic_pointer_cast<Label>(first[0])->setText("Changed after loading");
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(second[0])->text(), "One");
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(LayoutLoader::loadNamedInFolder("Row", folder, nullptr)[0])->text(), "One");

    // The new text is 11 characters longer than the old one, so the file size differs even if both
    // writes fall within one tick of the file clock.
    write(R"({ "objects": [ { "id": "a", "class": "Label", "properties": { "text": "Two, rewritten" } } ] })");
    auto rewritten = LayoutLoader::loadNamedInFolder("Row", folder, nullptr);
    ASSERT_EQ(rewritten.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(rewritten[0])->text(), "Two, rewritten");

    // A file broken since its last load is an error every time it is asked for, not the old layout.
    write(R"({ "objects": [ { "id": "a", "class": "Label" )");
    // The second attempt shows that the first failure left nothing behind that a later load would
    // accept.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(LayoutLoader::loadNamedInFolder("Row", folder, nullptr), Exception);
}
