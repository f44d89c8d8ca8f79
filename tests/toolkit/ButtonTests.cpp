/*
 * Exercises TavricButton by calling its mouse, wheel and key handlers directly while it sits in a
 * 300 by 300 parent that carries the Tavric look-and-feel. Each test gets a fresh ButtonTest with
 * a parameter host, a listener that writes a bound parameter inside a gesture, a message log, and
 * two 100 pixel pictures: red for off and green for on. Because of those colours, one painted
 * pixel shows which picture is up. Tests bind the button with setup or setupWithListener, or just
 * give it pictures with setButtonImages. They then check toggle state, bounds, parameter values,
 * host gestures, the padlock and the context menu. Flashes that end later and deferred writes are
 * awaited by running the message loop.
 */
#include "toolkit/TavricButton.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using Mods = juce::ModifierKeys;

    // Builds a square ARGB picture of the given side filled with one colour. The Graphics is a
    // temporary, so its painting is finished before the image is returned.
    juce::Image solidImage (int size, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics (image).fillAll (colour);
        return image;
    }

    // Does what the window does when a bound button is clicked.
    struct ButtonStandIn : juce::Button::Listener
    {
        // Every call is counted. Only a TavricButton that reports a parameter also gets a write: 1
        // when its toggle state is on, 0 when off, wrapped in begin and end. HostEventLog can
        // therefore see each change inside a gesture. Other buttons are only counted.
        void buttonClicked (juce::Button* button) override
        {
            ++clicks;

            if (auto* tavric = dynamic_cast<TavricButton*> (button); tavric != nullptr && tavric->getParameter() != nullptr)
            {
                auto* parameter = tavric->getParameter();
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (button->getToggleState() ? 1.0f : 0.0f);
                parameter->endChangeGesture();
            }
        }

        // Tests compare this with the number of clicks they expect; bare presses that turn out to
        // be menu requests or wheel moves must leave it alone.
        int clicks = 0;
    };

    class ButtonTest : public ::testing::Test
    {
    protected:
        ButtonTest()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (300, 300);
            parent.addAndMakeVisible (button);
            button.addListeners (&listener, &messages);
        }

        // Detaches the look-and-feel from the parent before the members go.
        ~ButtonTest() override { parent.setLookAndFeel (nullptr); }

        // Sends the handler an event at the button, by default with the left button; tests pass
        // other modifiers to try right clicks and ctrl clicks.
        void press (Mods mods = Mods::leftButtonModifier) { button.mouseDown (mouseEventAt (button, mods)); }
        void release (Mods mods = Mods::leftButtonModifier) { button.mouseUp (mouseEventAt (button, mods)); }

        // At imageScale 2 these 100 pixel pictures make a 50 by 50 button, so the pixel at 25,25
        // is its centre.
        const juce::Image off = solidImage (100, juce::Colours::red);
        const juce::Image on = solidImage (100, juce::Colours::green);

        // Members are destroyed in reverse order, so the button goes first and the host, which
        // owns the parameters the button is bound to, goes last.
        ParameterHost host;
        TavricLookAndFeel lookAndFeel;
        ButtonStandIn listener;
        MessageLog messages;
        juce::Component parent;
        TavricButton button;
    };
}

// With imageScale 2, setup at 20,30 gives 100 / 2 = 50, so the bounds are 20,30,50,50. The title
// comes from the parameter's name, and a bound button is lockable.
TEST_F (ButtonTest, ClickTogglesABoundButtonAndTheHostHearsIt)
{
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    HostEventLog log (clip);
    button.imageScale = 2;
    button.setup (&clip, off, on, 20, 30);

    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (20, 30, 50, 50));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getTitle(), "SoftClip");
    EXPECT_TRUE (button.isLockable());

    press();
    EXPECT_TRUE (button.isDown());
    release();
    EXPECT_FALSE (button.isDown());

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clip.getValue(), 1.0f);
    EXPECT_EQ (listener.clicks, 1);
    EXPECT_TRUE (log.everyChangeInsideAGesture());

    // What it shows follows the state.
    EXPECT_TRUE (pixelIs (paintToImage (button), 25, 25, juce::Colours::green));
    // A second click turns it off again, and the red off picture is painted at the centre.
    press();
    release();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (pixelIs (paintToImage (button), 25, 25, juce::Colours::red));
}

// The button is on only strictly above one half: 0.5 reads as off and 0.51 as on.
// syncFromParameter is what copies the parameter into the toggle state here.
TEST_F (ButtonTest, OnMeansAboveOneHalf)
{
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    button.setup (&clip, off, on, 0, 0);

    for (auto [value, expected] : { std::pair { 0.5f, false }, std::pair { 0.51f, true }, std::pair { 0.0f, false }, std::pair { 1.0f, true } })
    {
        clip.setValue (value);
        button.syncFromParameter();
        EXPECT_EQ (button.getToggleState(), expected) << value;
    }
}

// The side is the picture's 100 divided by the scale with integer division: 2 gives 50 and 3 gives
// 33. Scales of 4, 0 and -2 all give the full 100, so only 1 to 3 shrink the picture. Each case
// keeps the top-left at 10,10.
TEST_F (ButtonTest, ImageScale)
{
    button.setButtonImages (off, on, 1.0f, false);
    button.setTopLeftPosition (10, 10);

    struct Case { int scale; int size; };
    for (auto c : { Case { 2, 50 }, Case { 1, 100 }, Case { 3, 33 }, Case { 4, 100 }, Case { 0, 100 }, Case { -2, 100 } })
    {
        button.setImageScale (c.scale);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 10, c.size, c.size)) << c.scale;
    }

    // Resizing with the pictures keeps the position.
    button.imageScale = 2;
    // The final true resizes the button to the new pictures: 60 / 2 = 30, at the same top-left.
    button.setButtonImages (solidImage (60, juce::Colours::red), solidImage (60, juce::Colours::green), 1.0f, true);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 10, 30, 30));
}

// A button that does not toggle shows its on picture from the press. It turns itself off later,
// and the test waits for that on the message loop. Then the current picture is the red one again.
TEST_F (ButtonTest, AButtonThatDoesNotToggleFlashesItsOnPicture)
{
    button.setButtonImages (off, on, 1.0f, false);
    button.setSize (50, 50);
    button.setClickingTogglesState (false);

    press();
    EXPECT_TRUE (button.getToggleState());
    release();

    EXPECT_EQ (listener.clicks, 1);
    EXPECT_TRUE (button.getToggleState()); // still showing for about 80 ms
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_TRUE (button.getCurrentImage().getPixelAt (1, 1) == juce::Colours::red);
}

// With the buttons swapped, a right press must both press and release the button. Otherwise it
// would stay down and never click.
TEST_F (ButtonTest, SwappedButtonsNeverLeaveTheButtonDown)
{
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    button.setup (&clip, off, on, 0, 0);
    button.setSwapMouseButtons (true);

    // A right press is the button's press when the buttons are swapped...
    press (Mods::rightButtonModifier);
    EXPECT_TRUE (button.isDown());
    release (Mods::rightButtonModifier);
    EXPECT_FALSE (button.isDown());
    EXPECT_EQ (listener.clicks, 1);
    EXPECT_TRUE (button.getToggleState());

    // ...also for a button that does not toggle: its flash ends.
    TavricButton action;
    parent.addAndMakeVisible (action);
    action.setButtonImages (off, on, 1.0f, false);
    action.setSize (50, 50);
    action.setClickingTogglesState (false);
    action.setSwapMouseButtons (true);
    action.mouseDown (mouseEventAt (action, Mods::rightButtonModifier));
    action.mouseUp (mouseEventAt (action, Mods::rightButtonModifier));
    EXPECT_FALSE (action.isDown());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! action.getToggleState(); }));
}

// A button that is neither lockable nor MIDI-learnable still takes a right click and a ctrl with
// left click as menu requests rather than presses. Nothing is clicked or toggled, and the menu it
// builds stays empty.
TEST_F (ButtonTest, ARightClickOnAButtonOfferingNothingDoesNothing)
{
    button.setButtonImages (off, on, 1.0f, false);
    button.setSize (50, 50);
    button.setClickingTogglesState (true);
    ASSERT_FALSE (button.isLockable());

    for (auto mods : { Mods (Mods::rightButtonModifier), Mods (Mods::leftButtonModifier | Mods::ctrlModifier) })
    {
        press (mods);
        EXPECT_FALSE (button.isDown());
        release (mods);
    }

    EXPECT_EQ (listener.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getContextMenu().getNumItems(), 0);
}

// Up and left turn the button on, down and right leave it off, and a tiny step of 0.005 is too
// small to act. A wheel whose deltas are not numbers is ignored.
TEST_F (ButtonTest, WheelActsOnlyOnStateButtons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        juce::MouseWheelDetails details;
        bool expectedOn;
    };

    const Case cases[] = {
        { "up", wheel (0.2f), true },
        { "down", wheel (-0.2f), false },
        { "left", wheel (0.0f, -0.2f), true },
        { "right", wheel (0.0f, 0.2f), false },
        { "tiny up", wheel (0.005f), false },
        { "tiny left", wheel (0.0f, -0.005f), false },
        { "no number", wheel (nan, nan), false },
    };

    // Bound to a parameter: the wheel sets the state and the listener writes it.
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    button.setup (&clip, off, on, 0, 0);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both the state and the parameter are reset before each case without notification, so the
        // reset itself sends no click.
        button.setToggleState (false, juce::dontSendNotification);
        clip.setValue (0.0f);
        button.mouseWheelMove (mouseEventAt (button, Mods()), c.details);
        EXPECT_EQ (button.getToggleState(), c.expectedOn);
        EXPECT_EQ (clip.getValue() > 0.5f, c.expectedOn);
    }

    // A plain action button (randomise, save, ...) is never fired by the wheel.
    TavricButton action;
    ButtonStandIn actionListener;
    parent.addAndMakeVisible (action);
    action.setButtonImages (off, on, 1.0f, false);
    action.setClickingTogglesState (false);
    action.addListener (&actionListener);

    for (auto& c : cases)
        action.mouseWheelMove (mouseEventAt (action, Mods()), c.details);

    EXPECT_EQ (actionListener.clicks, 0);
    EXPECT_FALSE (action.getToggleState());

    // Nor is an unbound button the window lets toggle on click (Notifications):
    // its state follows what it opens, not the wheel.
    TavricButton toggle;
    ButtonStandIn toggleListener;
    parent.addAndMakeVisible (toggle);
    toggle.setupWithListener (off, on, 0, 0, &toggleListener);
    toggle.setClickingTogglesState (true);

    for (auto& c : cases)
        toggle.mouseWheelMove (mouseEventAt (toggle, Mods()), c.details);

    EXPECT_EQ (toggleListener.clicks, 0);
    EXPECT_FALSE (toggle.getToggleState());
}

// Header buttons (previous, next, save, delete, randomiser, options) are set up
// with a listener: they act once per click, flash their on picture and never
// stay lit; the wheel does not fire them.
TEST_F (ButtonTest, AHeaderButtonFlashesAndNeverLatches)
{
    // At 10,10 with scale 2 the header button is 50 by 50, so 25,25 is again its centre. It
    // reports itself toggleable while clicking does not toggle it.
    TavricButton header;
    ButtonStandIn headerListener;
    parent.addAndMakeVisible (header);
    header.setupWithListener (off, on, 10, 10, &headerListener);
    header.setImageScale (2);

    EXPECT_TRUE (header.isToggleable());          // what accessibility clients see
    EXPECT_FALSE (header.getClickingTogglesState());

    // Two rounds show that each click gets its own flash and its own single click, and that the
    // state always returns to off.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        header.mouseDown (mouseEventAt (header, Mods::leftButtonModifier));
        EXPECT_TRUE (header.getToggleState()); // on picture while pressed
        EXPECT_TRUE (pixelIs (paintToImage (header), 25, 25, juce::Colours::green));
        header.mouseUp (mouseEventAt (header, Mods()));
        EXPECT_EQ (headerListener.clicks, round + 1);

        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! header.getToggleState(); }));
        EXPECT_TRUE (pixelIs (paintToImage (header), 25, 25, juce::Colours::red));
    }

    // Wheel moves in both directions add no click to the two already counted.
    for (auto delta : { 0.3f, -0.3f, 1.0f })
        header.mouseWheelMove (mouseEventAt (header, Mods()), wheel (delta));

    EXPECT_EQ (headerListener.clicks, 2);
    EXPECT_FALSE (header.getToggleState());

    // A wheel over the button goes on to its parent, as over any plain component.
    struct WheelCatcher : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } catcher;
    catcher.setSize (100, 100);
    catcher.addAndMakeVisible (header);
    header.mouseWheelMove (mouseEventAt (header, Mods()), wheel (0.3f));
    EXPECT_EQ (catcher.wheels, 1);
    // The header is taken back out before the test body ends.
    catcher.removeChildComponent (&header);
}

// A momentary button writes 1 on the press and turns on. After the release the 0 arrives later, so
// the test runs the message loop until the parameter reads 0. Both writes sit inside gestures, at
// least two of them carrying values.
TEST_F (ButtonTest, MomentaryPressAndReleaseWriteOneAndZero)
{
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    HostEventLog log (clip);
    button.setup (&clip, off, on, 0, 0);
    button.setClickingTogglesState (false);
    button.momentary = true;

    press();
    EXPECT_EQ (clip.getValue(), 1.0f);
    EXPECT_TRUE (button.getToggleState());

    release();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return clip.getValue() == 0.0f; }));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (log.everyChangeInsideAGesture());
    EXPECT_GE (log.gesturesWithValues(), 2);
}

// By default the button is neither lockable nor locked. Once made unlockable, setLocked(false)
// cannot clear the lock.
TEST_F (ButtonTest, LockingAndThePadlock)
{
    // Made not lockable: counts as locked, shows no padlock.
    EXPECT_FALSE (button.isLockable());
    EXPECT_FALSE (button.isLocked());
    button.setLockable (false);
    EXPECT_TRUE (button.isLocked());
    button.setLocked (false);
    EXPECT_TRUE (button.isLocked());
    EXPECT_FALSE (button.getLockIcon().isVisible());

    // The padlock is placed in the parent, not in the button. With the button at 40,60 it sits at
    // 42,62 with a 13 pixel side, so its default offset works out to 2,2.
    button.setBounds (40, 60, 50, 50);
    button.setLockable (true);
    button.setLocked (false);
    EXPECT_FALSE (button.isLocked());

    button.setLocked (true);
    EXPECT_TRUE (button.getLockIcon().isVisible());
    EXPECT_EQ (button.getLockIcon().getParentComponent(), &parent);
    EXPECT_EQ (button.getLockIcon().getBounds(), juce::Rectangle<int> (42, 62, 13, 13));

    // Moved off the corner, for a label that fills it; it follows the button.
    button.setLockIconOffset ({ 2, -12 });
    // The offset {2,-12} gives 40 + 2 = 42 and 60 - 12 = 48. After moving the button to 100,200
    // and calling positionLockIcon, it is at 102,188.
    EXPECT_EQ (button.getLockIcon().getBounds(), juce::Rectangle<int> (42, 48, 13, 13));
    button.setTopLeftPosition (100, 200);
    button.positionLockIcon();
    EXPECT_EQ (button.getLockIcon().getBounds(), juce::Rectangle<int> (102, 188, 13, 13));

    // Hiding the button hides its padlock too.
    button.setVisible (false);
    EXPECT_FALSE (button.getLockIcon().isVisible());
}

// The item IDs are what handleMenuResult acts on: 1 locks, 3 and 4 lock or unlock all, and 0 is a
// separator.
TEST_F (ButtonTest, ContextMenuItemsAndChoices)
{
    auto& clip = host.add (makeSwitch ("SoftClip", false));
    button.setup (&clip, off, on, 0, 0);

    // Lockable only: the lock items directly in the menu.
    button.buildContextMenu();
    juce::StringArray texts;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (button.getContextMenu()); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }

    EXPECT_EQ (texts, juce::StringArray ({ "Lock", "", "Lock All", "Unlock All" }));
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 0, 3, 4 }));

    // MIDI-learnable: both as submenus.
    button.midiLearnable = true;
    // With MIDI learn on, the menu becomes two submenus, each followed by a separator entry, as
    // the texts show.
    button.buildContextMenu();
    texts.clear();
    for (juce::PopupMenu::MenuItemIterator it (button.getContextMenu()); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "Parameter Lock", "", "MIDI Learn", "" }));

    // Result 1 locks the button and 5 sets midiLearnState to 1. Result 0 and result 8 change
    // nothing and post nothing.
    button.handleMenuResult (1);
    EXPECT_TRUE (button.isLocked());
    button.handleMenuResult (5);
    EXPECT_EQ (button.midiLearnState, 1);
    button.handleMenuResult (0);
    button.handleMenuResult (8); // the knob's Edit Value: not the button's

    // The messages come asynchronously. Once two have arrived, a further short loop checks that no
    // third one follows.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return messages.messages.size() == 2; }));
    runMessageLoop (30);
    EXPECT_EQ (messages.messages, juce::StringArray ({ "LockParameterUpdate", "midiLearning" }));
}

// Space and return are left unhandled, so they pass on to other handlers and never click the
// button.
TEST_F (ButtonTest, KeysPassThrough)
{
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (listener.clicks, 0);
}
