/*
 * Checks the controls through their public calls: simulated taps and drags go in, and the tests
 * look at the actions sent, the values held, the styles resolved and, for the slider's knob, the
 * pixels drawn. Each test builds its own TestEnvironment before touching a control, since style
 * proxies, notifications and the keyboard are shared state. Actions reach the tests either by name
 * through ActionTarget, which logs the sender's class, or through lambdas that write to local
 * counters and lists. Several tests set a value from code and then by touch, because only the
 * touch may send an action.
 */
#include "platform/base/Exception.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A target that answers actions by name, as a screen from a layout file does.
class ActionTarget : public Responder {
    PLATFORM_OBJECT(ActionTarget, Responder)
public:
    // The handler logs the sender's class rather than a plain mark, so a test can tell that the
    // control passed itself along, and the length of the list tells how many actions arrived.
    ActionTarget()
    {
        registerAction("buttonPressed:", [this](const std::shared_ptr<Object>& sender) {
            received.push_back(sender ? sender->className() : "nothing");
        });
    }
    std::vector<std::string> received;
};

// A view that is the root of its controller's screen, so the responder chain reaches the controller.
std::shared_ptr<View> viewOwnedBy(const std::shared_ptr<ActionTarget>& owner)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    root->setOwningViewController(owner);
    return root;
}

// The pixels are left as they come; the tests compare images by name alone, so each picture in a
// test needs a name of its own.
std::shared_ptr<Image> solidImage(const std::string& name)
{
    auto image = Image::imageWithPixels(PixelBuffer(4, 4));
    image->setName(name);
    return image;
}

} // namespace

TEST(Control, SendsActionsPerEventOnlyWhileTheTargetLives)
{
    TestEnvironment env;
    auto button = std::make_shared<Button>(Rect { 0, 0, 100, 40 });
    auto target = std::make_shared<ActionTarget>();
    // The target is named by a selector string here, so the call is resolved through the actions
    // that ActionTarget registered in its constructor.
    button->addTargetActionForControlEvents(target, "buttonPressed:", ControlEventTouchUpInside);

    button->tap();
    // A finger lifted outside the button sends touch-up-outside instead.
    button->touchDown({ 10, 10 });
    // The button is 100 wide, so x = 500 is well outside. Only touch-up-inside was registered, so
    // the list must still hold the single entry from the tap before.
    button->touchUp({ 500, 10 });
    EXPECT_EQ(target->received, std::vector<std::string> { "Button" });

    button->setEnabled(false);
    button->tap();
    EXPECT_EQ(target->received.size(), 1u);
    // Enabled again before the target goes away; otherwise the last tap would be ignored for being
    // on a disabled button and would show nothing about a dead target.
    button->setEnabled(true);

    // The action is dropped once the target is gone, never sent to something else.
    target.reset();
    // The log went away with its target, so the absence of an exception is all that is left to
    // check.
    EXPECT_NO_THROW(button->tap());
}

TEST(Control, AnActionWithoutTargetGoesUpTheResponderChain)
{
    TestEnvironment env;
    auto owner = std::make_shared<ActionTarget>();
    // The chain under test is button, then root, then owner: the button has to be a subview of
    // root before the tap, or the search would have no way to reach the owner.
    auto root = viewOwnedBy(owner);
    auto button = std::make_shared<Button>(Rect { 10, 10, 100, 40 });
    root->addSubview(button);
    // An empty weak pointer stands for no target. It differs from a target that has died, whose
    // action is dropped instead of being passed up the chain.
    button->addTargetActionForControlEvents(std::weak_ptr<Object>(), "buttonPressed:", ControlEventTouchUpInside);
    button->tap();
    EXPECT_EQ(owner->received, std::vector<std::string> { "Button" });
    EXPECT_EQ(button->actionCountForControlEvents(ControlEventTouchUpInside), 1u);
    // A null target here removes the entry that was added without one. The count afterwards is
    // taken over all events, to show that nothing was left under another event either.
    button->removeTargetActionForControlEvents(nullptr, "buttonPressed:", ControlEventTouchUpInside);
    EXPECT_EQ(button->actionCountForControlEvents(ControlEventAllEvents), 0u);
}

TEST(Button, ShowsTheValuesOfItsStateFallingBackToNormal)
{
    TestEnvironment env;
    auto button = std::make_shared<Button>(Rect { 0, 0, 60, 40 });
    button->setImageForState(solidImage("star"), ControlStateNormal);
    button->setImageForState(solidImage("star-selected"), ControlStateSelected);
    button->setImageForState(solidImage("star-disabled"), ControlStateDisabled);
    // The title is given for the normal state alone, so the title checks at the end, made while
    // the button is disabled, exercise the fallback.
    button->setTitleForState("Save", ControlStateNormal);
    EXPECT_EQ(button->currentImage()->name(), "star");
    button->setSelected(true);
    EXPECT_EQ(button->currentImage()->name(), "star-selected");
    // The image view has to follow the state as well; currentImage alone would not show that the
    // picture on screen was updated.
    EXPECT_EQ(button->imageView()->image()->name(), "star-selected");
    // A selected button while pressed still shows its selected look.
    button->setHighlighted(true);
    EXPECT_EQ(button->currentImage()->name(), "star-selected");
    button->setHighlighted(false);
    // Highlight and selection are both cleared first, so that disabled is the only state left and
    // its picture is not competing with the selected one.
    button->setSelected(false);
    button->setEnabled(false);
    EXPECT_EQ(button->currentImage()->name(), "star-disabled");
    EXPECT_EQ(button->currentTitle(), "Save");
    EXPECT_EQ(button->titleLabel()->text(), "Save");
}

TEST(SegmentedControl, UserTapsSendValueChangedAndCodeDoesNot)
{
    TestEnvironment env;
    auto segmented = SegmentedControl::createWithItems({ "Hourly", "Daily" });
    // No frame is passed to createWithItems, so the height has to come from the control's own
    // constant. A new control also starts with nothing selected.
    EXPECT_EQ(segmented->frame().height(), SegmentedControl::kHeight);
    EXPECT_EQ(segmented->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    int changes = 0;
    auto owner = std::make_shared<Object>();
    // The lambda writes to a local by reference, so the control must not send to it after the
    // test's locals are gone; owner is the target object it is registered with.
    segmented->addTargetActionForControlEvents(
        owner, [&](auto&) { ++changes; }, ControlEventValueChanged);

    segmented->setSelectedSegmentIndex(0);
    EXPECT_EQ(changes, 0);
    // Segment 0 was selected from code, so the first tap is a change from 0 to 1 and counts. The
    // second tap hits the segment already selected and must not count, which leaves changes at 1.
    segmented->tapSegmentAtIndex(1);
    segmented->tapSegmentAtIndex(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(segmented->selectedSegmentIndex(), 1);
    // With two segments the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(segmented->setSelectedSegmentIndex(2), Exception);
    // The segment removed is the selected one. The selection must become empty rather than slide
    // over to segment 0, which is still there.
    segmented->removeSegmentAtIndexAnimated(1, false);
    EXPECT_EQ(segmented->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

TEST(Appearance, InstancesReadTheirOwnStyleThenTheirClassesProxies)
{
    {
        // This environment lives only to the end of the inner block. The one made after it then
        // shows that the styles set here do not leak into the next test.
        TestEnvironment env;
        TextAttributes normal;
        normal.textColor = Color::whiteColor();
        normal.font = Font::boldSystemFontOfSize(12);
        SegmentedControl::appearance().setTitleTextAttributesForState(normal, ControlStateNormal);
        SegmentedControl::appearance().setBackgroundImageForStateBarMetrics(
            solidImage("segment-selected"), ControlStateSelected, BarMetrics::Default);
        // Start from the proxy's current normal attributes, as the styling code does.
        auto selected = *SegmentedControl::appearance().titleTextAttributesForState(ControlStateNormal);
        // The variable is a copy, so the new colour does not touch the proxy's normal attributes.
        // The font comes along unchanged, which is why the selected state is later expected to
        // have the normal font.
        selected.textColor = Color::blackColor();
        SegmentedControl::appearance().setTitleTextAttributesForState(selected, ControlStateSelected);

        // The control is created after the proxies are filled and is given no style of its own
        // yet, so everything it resolves at this point comes from the class.
        auto segmented = SegmentedControl::createWithItems({ "C", "F" });
        auto style = segmented->resolvedStyle();
        EXPECT_EQ(style.titleTextAttributesForState(ControlStateSelected)->font, normal.font);
        EXPECT_EQ(style.titleTextAttributesForState(ControlStateSelected)->textColor, Color::blackColor());
        EXPECT_EQ(style.backgroundImageForStateBarMetrics(ControlStateSelected, BarMetrics::Default)->name(),
            "segment-selected");
        // The same state and bar metrics are set on the instance as on the proxy, so the two
        // values compete and the instance's must win.
        segmented->style().setBackgroundImageForStateBarMetrics(
            solidImage("own"), ControlStateSelected, BarMetrics::Default);
        // The style is resolved a second time because the earlier variable is a copy taken before
        // the instance had its own picture.
        EXPECT_EQ(segmented->resolvedStyle()
                      .backgroundImageForStateBarMetrics(ControlStateSelected, BarMetrics::Default)
                      ->name(),
            "own");
    }
    // Proxies start empty in every test.
    TestEnvironment env;
    EXPECT_FALSE(SegmentedControl::appearance().titleTextAttributesForState(ControlStateNormal));
}

TEST(SwitchAndSlider, UserChangesSendValueChanged)
{
    TestEnvironment env;
    auto owner = std::make_shared<Object>();
    auto toggle = std::make_shared<Switch>(Rect { 0, 0, 10, 10 });
    // The 10 by 10 size asked for is not kept: a switch has one fixed size whatever frame it is
    // given.
    EXPECT_EQ(toggle->frame().size, Switch::kSize);
    int toggles = 0;
    toggle->addTargetActionForControlEvents(
        owner, [&](auto&) { ++toggles; }, ControlEventValueChanged);
    // Turning the switch on from code must not count. The tap then turns it off, so one change in
    // total proves both halves of the rule.
    toggle->setOn(true);
    toggle->tap();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggles, 1);

    // The same drag is run twice: a continuous slider reports while the finger moves, the other
    // only once for the whole drag.
    for (bool continuous : { true, false }) {
        auto slider = std::make_shared<Slider>(Rect { 0, 0, 200, 20 });
        slider->setMaximumValue(10);
        slider->setContinuous(continuous);
        int changes = 0;
        slider->addTargetActionForControlEvents(
            owner, [&](auto&) { ++changes; }, ControlEventValueChanged);
        slider->touchDown({ 20, 10 });
        slider->touchMoved({ 100, 10 });
        slider->touchUp({ 100, 10 });
        // The finger ends at x = 100, the middle of a control 200 wide, so the value is half of
        // the maximum of 10. The lift repeats the x of the last move and so brings no new value.
        EXPECT_FLOAT_EQ(slider->value(), 5);
        EXPECT_EQ(changes, continuous ? 2 : 1);
    }

    // The movie player's slider pauses on touch-down and plays again on a release inside only.
    auto slider = std::make_shared<Slider>(Rect { 0, 0, 200, 20 });
    // One shared list keeps the order across the three events, which separate counters would lose.
    std::vector<std::string> events;
    slider->addTargetActionForControlEvents(owner, [&](auto&) { events.push_back("down"); }, ControlEventTouchDown);
    slider->addTargetActionForControlEvents(
        owner, [&](auto&) { events.push_back("upInside"); }, ControlEventTouchUpInside);
    slider->addTargetActionForControlEvents(
        owner, [&](auto&) { events.push_back("upOutside"); }, ControlEventTouchUpOutside);
    slider->touchDown({ 20, 10 });
    slider->touchUp({ 60, 10 });
    slider->touchDown({ 20, 10 });
    // The control is 20 high, so y = 300 is far below it while x stays within its width. The
    // release there must count as outside although the drag began on the slider.
    slider->touchMoved({ 60, 300 });
    slider->touchUp({ 60, 300 });
    EXPECT_EQ(events, (std::vector<std::string> { "down", "upInside", "down", "upOutside" }));
}

// Disabled, a button shows its disabled picture, or else its normal one dimmed like its plate.
TEST(Button, ADisabledButtonDimsAPictureThatHasNoDisabledForm)
{
    TestEnvironment env;
    // Without a picture for the disabled state the normal one is shown at half alpha. Giving the
    // button a disabled picture while it is disabled must lift the dimming at once, and enabling
    // it again must leave alpha at 1.
    auto arrow = Image::imageWithPixels(PixelBuffer(4, 4));
    auto button = std::make_shared<Button>(Rect { 0, 0, 30, 30 });
    button->setImageForState(arrow, ControlStateNormal);
    EXPECT_DOUBLE_EQ(button->imageView()->alpha(), 1);
    button->setEnabled(false);
    EXPECT_DOUBLE_EQ(button->imageView()->alpha(), 0.5);
    button->setImageForState(Image::imageWithPixels(PixelBuffer(4, 4)), ControlStateDisabled);
    EXPECT_DOUBLE_EQ(button->imageView()->alpha(), 1);
    button->setEnabled(true);
    EXPECT_DOUBLE_EQ(button->imageView()->alpha(), 1);
}

// At either end of its track the slider's knob is drawn whole, its centre inside the control by
// its radius, and a touch on the knob's centre there gives the end value.
TEST(SwitchAndSlider, TheKnobStaysWholeAtBothEndsOfTheTrack)
{
    TestEnvironment env;
    auto screen = std::make_shared<View>(Rect { 0, 0, 100, 23 });
    // A black background makes the knob measurable: the green channel reads 255 only where
    // something bright was drawn over it.
    screen->setBackgroundColor(Color::blackColor());
    auto slider = std::make_shared<Slider>(Rect { 0, 0, 100, 23 });
    screen->addSubview(slider);
    // The knob's radius is 11.5, so on a control 100 wide its centre lies at 11.5 for value 0 and
    // at 100 - 11.5 = 88.5 for value 1.
    struct Case {
        float value;
        double knobCentre;
    };
    for (auto c : { Case { 0, 11.5 }, Case { 1, 88.5 } }) {
        slider->setValue(c.value);
        auto picture = LayerRenderer::renderView(*screen);
        // Samples lie 9 to either side of the centre, within the radius of 11.5. For value 0 that
        // reads columns 2, 11 and 20, for value 1 columns 79, 88 and 97, so a knob cut off at the
        // edge would fail.
        for (double x : { c.knobCentre - 9, c.knobCentre, c.knobCentre + 9 })
            EXPECT_EQ(picture->pixelBuffer().rgbaAt(int(x), 11).green, 255) << c.value << " at " << x;
        // The value is moved to the middle first, so the end value checked below has to come from
        // the touch and not from the setValue before the drawing.
        slider->setValue(0.5f);
        slider->touchDown({ c.knobCentre, 11 });
        slider->touchUp({ c.knobCentre, 11 });
        EXPECT_FLOAT_EQ(slider->value(), c.value);
    }
}

namespace {

// Logs begin, return and end in the order they arrive, so a test can check the sequence. Requests
// to change text are answered but not logged.
class FieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowsDigits { false };
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        TextField&, TextRange, const std::string& text) override
    {
        // While digits are not allowed, one digit anywhere refuses the whole text. Text without
        // digits passes, and so does empty text.
        return allowsDigits || text.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField&) override
    {
        // The answer is yes each time, so whether Return ends editing depends on the field's
        // listeners and not on this delegate.
        calls.push_back("return");
        return true;
    }
};

} // namespace

TEST(TextField, EditingBringsTheKeyboardUpAndDownWithItsFrames)
{
    TestEnvironment env;
    std::vector<std::string> keyboard;
    std::optional<Rect> shownFrame;
    auto center = NotificationCenter::defaultCenter();
    for (auto* name : { UIKeyboardWillShowNotification, UIKeyboardWillHideNotification }) {
        // The address of the local list serves as the observer's identity, and the lambda writes
        // to locals by reference. That is why the observer is removed at the end of the test,
        // before those locals go away.
        center->addObserver(&keyboard, name, [&](const Notification& notification) {
            keyboard.push_back(notification.name);
            if (notification.name == UIKeyboardWillShowNotification)
                shownFrame = Keyboard::rectFromValue(notification.userInfo[UIKeyboardFrameEndUserInfoKey]);
        });
    }
    auto field = std::make_shared<TextField>(Rect { 0, 0, 200, 30 });
    auto delegate = std::make_shared<FieldDelegate>();
    field->setDelegate(delegate);
    std::vector<std::string> events;
    auto owner = std::make_shared<Object>();
    field->addTargetActionForControlEvents(
        owner, [&](auto&) { events.push_back("changed " + field->text()); }, ControlEventEditingChanged);

    // The field is not being edited yet, so typed text is dropped without an editing-changed
    // event.
    field->insertText("lost");
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboard, std::vector<std::string> { UIKeyboardWillShowNotification });
    // The keyboard's frame is in screen coordinates: as wide as the 320 by 568 screen and resting
    // on its bottom edge.
    EXPECT_EQ(shownFrame, (Rect { 0, 568 - Keyboard::kHeight, 320, Keyboard::kHeight }));
    field->insertText("Atlanta");
    // The delegate refuses the digits, so the text stays "Atlanta" and no event is sent. The
    // deletion then takes the last letter, giving "Atlant" and the second of the two events.
    field->insertText("30303");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "Atlant");
    EXPECT_EQ(events, (std::vector<std::string> { "changed Atlanta", "changed Atlant" }));

    // Return ends editing only when someone listens for it.
    field->pressReturnKey();
    EXPECT_TRUE(field->isEditing());
    // The lambda does nothing; having a listener for this event is what makes the next Return end
    // editing.
    field->addTargetActionForControlEvents(
        owner, [](auto&) {}, ControlEventEditingDidEndOnExit);
    field->pressReturnKey();
    EXPECT_FALSE(field->isEditing());
    // Both presses of Return reach the delegate, including the first one that left the field in
    // editing, and "end" comes after the second.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "begin", "return", "return", "end" }));
    EXPECT_EQ(keyboard, (std::vector<std::string> { UIKeyboardWillShowNotification, UIKeyboardWillHideNotification }));
    center->removeObserver(&keyboard);
}
