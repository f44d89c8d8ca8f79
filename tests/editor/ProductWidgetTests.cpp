/*
 * Exercises the editor's product widgets without a display: a choice button that cycles a
 * parameter and carries a lock menu, a palette button that reports steps, a bipolar pan knob's
 * arc, a shape knob's waveform preview and a small pan meter. Each test either drives a widget
 * with synthetic presses, wheel moves or menu results, or paints it into an image and checks
 * chosen pixels, ink counts and ink bounds. The button fixture attaches a parameter owned by a
 * ParameterHost, so index changes and host gestures can be read back. Action messages the button
 * broadcasts are read only after pumping the message loop. The shape knob fixture builds a
 * BandFilterEngine and a display snapshot over it, whose phase order feeds both the preview points
 * and the drawing.
 */
#include "editor/CycleButtons.h"
#include "editor/ProductKnobs.h"
#include "editor/RetroLookAndFeel.h"
#include "editor/TripPanDisplay.h"
#include "processor/engine/BandFilterEngine.h"

#include "GuiTestSupport.h"
#include "../toolkit/ParameterWidgetSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kelvane;
using namespace kelvane::testing;

namespace
{
    using Mods = juce::ModifierKeys;

    // Used as hostile input throughout: wheel deltas, frames, knob proportions and pan positions
    // must all survive NaN.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    // Infinity checks clamping: an infinite wheel move steps once, and an infinite proportion or
    // position is held at its end.
    const float endless = std::numeric_limits<float>::infinity();

    // Records the lock menu the button asks to open instead of opening it:
    // these tests have no display.
    class RecordingCycleButton : public ChoiceCycleButton
    {
    public:
        // Each test resets this before a case, since the fixture's button lives across all cases
        // of a table.
        int menusOpened = 0;

    protected:
        // Only the opening is replaced; the menu the button builds can still be read through
        // getLockMenu.
        void openLockMenu() override { ++menusOpened; }
    };

    // The items of a menu, as (id, text) pairs; a separator is (0, "").
    std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, juce::String>> items;

        // The iterator is built without its recursive flag, so only the top level is listed;
        // submenus are reached through each item's subMenu pointer.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.emplace_back (it.getItem().itemID, it.getItem().text);

        return items;
    }

    // Shared setup for the choice button: a three-choice parameter, a recording button inside a
    // parent, an action-message log and counters for clicks and changes.
    class ShiftTest : public ::testing::Test
    {
    protected:
        ShiftTest()
        {
            // The button sits inside a sized parent so synthetic mouse events land inside it and
            // paints have a size.
            parent.setSize (200, 100);
            parent.addAndMakeVisible (shift);
            shift.setBounds (10, 10, 60, 24);
            // Collects the lock messages the button broadcasts; they are delivered later on the
            // message loop, not during the call.
            shift.addActionListener (&messages);
            // This text stays on the button until a parameter is attached.
            shift.setButtonText ("SHIFT");

            // What the window does: a click steps forward, then onChange.
            shift.onClick = [this]
            {
                // clicks counts only the onClick path, so the tables can tell a click from a step
                // the button takes by itself.
                ++clicks;
                shift.cycle (1);

                if (shift.onChange)
                    shift.onChange();
            };
            // Every step fires this: a click through onClick above, and a wheel step or a swapped
            // right press directly.
            shift.onChange = [this] { ++changes; };
        }

        // The value is set before attaching so setParameter shows that index at once: 0, 0.5 and 1
        // pick "-1 ST", "OFF" and "+1 ST".
        void attach (float value)
        {
            shiftParameter.setValue (value);
            shift.setParameter (&shiftParameter);
        }

        void press (Mods mods) { shift.mouseDown (mouseEventAt (shift, mods)); }
        // Calls through juce::Component, where mouseUp is public and virtual, so the button's
        // override still runs.
        void release (Mods mods) { static_cast<juce::Component&> (shift).mouseUp (mouseEventAt (shift, mods)); }

        void moveWheel (float deltaY, float deltaX = 0.0f)
        {
            shift.mouseWheelMove (mouseEventAt (shift, Mods()), wheel (deltaY, deltaX));
        }

        // Waits up to 2000 ms for the expected count, then 20 ms more, so a test that expects
        // exactly N also sees an extra message.
        juce::StringArray deliveredMessages (int expected)
        {
            runMessageLoopUntil ([&] { return messages.messages.size() >= expected; }, 2000);
            runMessageLoop (20);
            return messages.messages;
        }

        ParameterHost host;
        // Three choices with a default of 0.5, the middle "OFF"; a test that never attaches finds
        // it still at index 1.
        tavric::TavricParameterChoice& shiftParameter = host.add (makeChoice ("Shift", { "-1 ST", "OFF", "+1 ST" }, 0.5f));
        MessageLog messages;
        juce::Component parent;
        // Declared after parent and messages, so it is destroyed first and never outlives its
        // parent or its listener.
        RecordingCycleButton shift;
        int clicks = 0, changes = 0;
    };
}

//==============================================================================
TEST_F (ShiftTest, ShowsTheChoiceAtTheParameterIndex)
{
    attach (1.0f);
    EXPECT_EQ (shift.getButtonText(), "+1 ST");

    shiftParameter.setValue (0.5f);
    // setValue does not repaint the button; the text still shows the index read at attach time.
    EXPECT_EQ (shift.getButtonText(), "+1 ST"); // only a poll updates it
    // updateText re-reads the index: 0.5 gives index 1, "OFF".
    shift.updateText();
    EXPECT_EQ (shift.getButtonText(), "OFF");
}

TEST_F (ShiftTest, ALeftClickStepsForwardAndWraps)
{
    attach (1.0f);

    // From index 2 a forward step wraps to 0; the click also runs onChange once and opens no menu.
    click (shift);
    EXPECT_EQ (shift.getButtonText(), "-1 ST");
    EXPECT_EQ (shiftParameter.getIndex(), 0);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (shift.menusOpened, 0);

    // The next step goes from index 0 to index 1.
    click (shift);
    EXPECT_EQ (shift.getButtonText(), "OFF");
}

TEST_F (ShiftTest, WheelSteps)
{
    struct Case
    {
        const char* name;
        int startIndex;
        float deltaY, deltaX;
        const char* expected;
        bool steps;
    };

    // Up and left step forward, down and right step back, wrapping at either end. A move steps
    // only past a small threshold: -0.011 steps, while the 0.005 and 0.01 rows do not. NaN does
    // nothing, and an infinite move steps only once.
    const Case cases[] = {
        { "down from -1 ST wraps", 0, -1.0f, 0.0f, "+1 ST", true },
        { "up", 0, 1.0f, 0.0f, "OFF", true },
        { "up from +1 ST wraps", 2, 0.5f, 0.0f, "-1 ST", true },
        { "left is up", 1, 0.0f, -0.2f, "+1 ST", true },
        { "right is down", 1, 0.0f, 0.2f, "-1 ST", true },
        { "small smooth step down", 1, -0.011f, 0.0f, "-1 ST", true },
        { "tiny", 1, 0.005f, -0.005f, "OFF", false },
        { "exactly the threshold", 1, 0.01f, 0.01f, "OFF", false },
        { "not a number", 1, notANumber, notANumber, "OFF", false },
        { "infinite down", 1, -endless, 0.0f, "-1 ST", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // startIndex / 2 gives 0, 0.5 or 1, the normalised value of index 0, 1 or 2.
        attach ((float) c.startIndex / 2.0f);
        // Reset per case, because attach is repeated but the counter is not.
        changes = 0;

        moveWheel (c.deltaY, c.deltaX);

        EXPECT_EQ (shift.getButtonText(), c.expected);
        EXPECT_EQ (changes, c.steps ? 1 : 0);
    }

    // A wheel step never goes through onClick and never opens the lock menu.
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (shift.menusOpened, 0);
}

TEST_F (ShiftTest, AStepIsOneGestureTheHostHears)
{
    attach (0.0f);
    // HostEventLog records what the host hears from the parameter: gesture starts, values and
    // gesture ends.
    HostEventLog log (shiftParameter);

    shift.cycle (1);
    EXPECT_EQ (shiftParameter.getIndex(), 1);
    // One step is a begin, one value and an end, which is why events[1] holds the value.
    EXPECT_EQ (log.gesturesWithValues(), 1);
    EXPECT_EQ (log.values(), 1);
    EXPECT_TRUE (log.everyChangeInsideAGesture());
    ASSERT_EQ (log.events.size(), 3u);
    // Index 1 of three choices is normalised 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ (log.events[1].value, 0.5f);

    log.clear();
    // From index 1, one step back of two gives -1, which wraps to 2 and is sent as 1.0.
    shift.cycle (-2); // any step wraps, both ways
    EXPECT_EQ (shiftParameter.getIndex(), 2);
    ASSERT_EQ (log.events.size(), 3u);
    EXPECT_FLOAT_EQ (log.events[1].value, 1.0f);
    EXPECT_EQ (shift.getButtonText(), "+1 ST");
}

TEST_F (ShiftTest, WithoutAParameterNothingStepsAndTheTextStays)
{
    // The fixture's onClick still calls cycle here; with no parameter attached neither it nor the
    // wheel changes anything.
    click (shift);
    moveWheel (-1.0f);
    shift.cycle (1);

    EXPECT_EQ (shift.getButtonText(), "SHIFT");
    shift.updateText();
    EXPECT_EQ (shift.getButtonText(), "SHIFT");
    // The parameter keeps its default index 1.
    EXPECT_EQ (shiftParameter.getIndex(), 1);
}

TEST_F (ShiftTest, PressesByButtonAndSwap)
{
    struct Case
    {
        const char* name;
        bool swap;
        Mods mods;
        int menus, steps, clicks;
    };

    const auto left = Mods::leftButtonModifier, right = Mods::rightButtonModifier, ctrl = Mods::ctrlModifier;

    // Unswapped, a left press clicks and a right or ctrl press opens the menu. Swapped, left opens
    // the menu and right steps forward without onClick. Ctrl with any button opens the menu, and a
    // plain middle press clicks in both modes.
    const Case cases[] = {
        { "left", false, Mods (left), 0, 0, 1 },
        { "right", false, Mods (right), 1, 0, 0 },
        { "ctrl-left", false, Mods (left | ctrl), 1, 0, 0 },
        { "swapped left", true, Mods (left), 1, 0, 0 },
        { "swapped right", true, Mods (right), 0, 1, 0 },
        { "swapped ctrl-right", true, Mods (right | ctrl), 1, 0, 0 },
        { "swapped ctrl-left", true, Mods (left | ctrl), 1, 0, 0 },
        { "swapped middle", true, Mods (Mods::middleButtonModifier), 0, 0, 1 },
        { "swapped ctrl-middle", true, Mods (Mods::middleButtonModifier | ctrl), 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        attach (0.0f);
        shift.setSwapMouseButtons (c.swap);
        shift.menusOpened = 0;
        clicks = changes = 0;

        {
            // The held modifiers are set for the press only; the release below reports the same
            // keys with the mouse buttons removed.
            const ScopedModifiers held (c.mods);
            press (c.mods);
        }
        {
            const ScopedModifiers released (c.mods.withoutMouseButtons());
            release (c.mods);
        }

        EXPECT_EQ (shift.menusOpened, c.menus);
        EXPECT_EQ (clicks, c.clicks);
        // Both a click and a swapped right step fire onChange, and each moves the index from 0 to
        // 1.
        EXPECT_EQ (changes, c.steps + c.clicks);
        EXPECT_EQ (shiftParameter.getIndex(), c.steps + c.clicks); // a click or a step moves one on
        // The button must not stay pressed after a release, whatever the press did.
        EXPECT_FALSE (shift.isDown());
    }
}

TEST_F (ShiftTest, TheLockMenu)
{
    attach (0.0f);

    // The menu is built here; the recording button counts the open instead of showing it.
    shift.showLockMenu();
    EXPECT_EQ (shift.menusOpened, 1);

    auto top = itemsOf (shift.getLockMenu());
    ASSERT_EQ (top.size(), 1u);
    EXPECT_EQ (top[0].second, "Parameter Lock");

    juce::PopupMenu::MenuItemIterator it (shift.getLockMenu());
    ASSERT_TRUE (it.next());
    ASSERT_NE (it.getItem().subMenu, nullptr);
    using Items = std::vector<std::pair<int, juce::String>>;
    // Ids 1 to 4 are Lock, Unlock, Lock All and Unlock All; 0 with empty text is the separator.
    EXPECT_EQ (itemsOf (*it.getItem().subMenu), (Items { { 1, "Lock" }, { 0, "" }, { 3, "Lock All" }, { 4, "Unlock All" } }));

    // Refilled, not added to, each time; "Unlock" while locked.
    shift.lockMenuResult (ChoiceCycleButton::lockId);
    // After locking, showing again refills the menu: still one top item, and the first entry turns
    // to "Unlock" with id 2.
    shift.showLockMenu();
    juce::PopupMenu::MenuItemIterator again (shift.getLockMenu());
    ASSERT_TRUE (again.next());
    EXPECT_EQ (itemsOf (shift.getLockMenu()).size(), 1u);
    EXPECT_EQ (itemsOf (*again.getItem().subMenu), (Items { { 2, "Unlock" }, { 0, "" }, { 3, "Lock All" }, { 4, "Unlock All" } }));
}

// The lock item carries the open padlock while unlocked and the closed one
// while locked, as every lockable control's menu does, and it shows on the
// menu's background under the look the window gives the button.
TEST_F (ShiftTest, TheLockItemsCarryTheirPadlocks)
{
    RetroLookAndFeel retro;
    // A fixed palette, so the menu background and the padlock are drawn in known colours.
    retro.setPaletteColours (juce::Colour (0xff3dc437), juce::Colour (0xff102a14));
    shift.setLookAndFeel (&retro);
    attach (0.0f);

    constexpr int width = 200, height = 24;
    // The square the test expects the item's icon to cover.
    const juce::Rectangle<int> iconSquare (8, 4, 16, 16);
    juce::Image shown[2];

    for (const bool locked : { false, true })
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        // Sets the lock state the menu is then built from, so the first submenu item is "Lock" or
        // "Unlock".
        shift.lockMenuResult (locked ? ChoiceCycleButton::lockId : ChoiceCycleButton::unlockId);
        shift.showLockMenu();
        juce::PopupMenu::Item* lockItem = nullptr;
        {
            juce::PopupMenu::MenuItemIterator top (shift.getLockMenu());
            ASSERT_TRUE (top.next());
            ASSERT_NE (top.getItem().subMenu, nullptr);
            juce::PopupMenu::MenuItemIterator sub (*top.getItem().subMenu);
            ASSERT_TRUE (sub.next());
            lockItem = &sub.getItem();
        }

        EXPECT_EQ (lockItem->text, locked ? "Unlock" : "Lock");
        ASSERT_NE (lockItem->image, nullptr);

        const auto image = paintToImage (width, height, [&] (juce::Graphics& g)
        {
            retro.drawPopupMenuBackground (g, width, height);
            // Drawn active, not highlighted, not ticked, without a submenu or shortcut, so only
            // the text and the icon lie on the background.
            retro.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, false, false, false,
                                     lockItem->text, {}, lockItem->image.get(), nullptr);
        }, juce::Colours::white);

        // The background is sampled at row 2, above the icon square and inside the menu.
        const auto behind = image.getPixelAt (iconSquare.getRight() - 1, 2);
        shown[locked ? 1 : 0] = image.getClippedImage (iconSquare);
        // More than 20 pixels of the square differ from the background by more than the tolerance
        // of 64.
        EXPECT_GT (countInk (shown[locked ? 1 : 0], behind, 64), 20);
    }

    // Open and closed are two pictures.
    EXPECT_FALSE (imagesMatch (shown[0], shown[1], 24));

    // The button outlives the local look, so it is unlocked and detached from it before retro goes
    // out of scope.
    shift.lockMenuResult (ChoiceCycleButton::unlockId);
    shift.setLookAndFeel (nullptr);
}

TEST_F (ShiftTest, LockAndUnlockShowThePadlockAndTellTheWindow)
{
    attach (0.0f);
    // The padlock is a child component of the button, kept in the 13 x 13 square at (2, 2).
    const auto& icon = shift.getLockIcon();

    EXPECT_FALSE (icon.isVisible());
    EXPECT_EQ (icon.getParentComponent(), &shift);
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    bool clicksOnIcon = true, clicksOnChildren = true;
    icon.getInterceptsMouseClicks (clicksOnIcon, clicksOnChildren);
    // The padlock does not take clicks, so presses on the top-left corner still reach the button.
    EXPECT_FALSE (clicksOnIcon);

    // Id 1 locks and shows the padlock; id 2 below unlocks and hides it.
    shift.lockMenuResult (1);
    EXPECT_TRUE (shift.isLocked());
    EXPECT_TRUE (icon.isVisible());

    // The padlock follows the button's visibility.
    shift.setVisible (false);
    EXPECT_FALSE (icon.isVisible());
    shift.setVisible (true);
    EXPECT_TRUE (icon.isVisible());

    shift.lockMenuResult (2);
    EXPECT_FALSE (shift.isLocked());
    EXPECT_FALSE (icon.isVisible());
    shift.setVisible (false);
    shift.setVisible (true);
    // Once unlocked, showing the button again does not bring the padlock back.
    EXPECT_FALSE (icon.isVisible());

    // Locking and unlocking each send one "LockParameterUpdate".
    EXPECT_EQ (deliveredMessages (2), juce::StringArray ({ "LockParameterUpdate", "LockParameterUpdate" }));
}

TEST_F (ShiftTest, LockingAHiddenButtonKeepsThePadlockHiddenUntilItShows)
{
    shift.setVisible (false);
    // The lock is kept while hidden; the padlock shows only when the button does.
    shift.lockMenuResult (1);
    EXPECT_TRUE (shift.isLocked());
    EXPECT_FALSE (shift.getLockIcon().isVisible());

    shift.setVisible (true);
    EXPECT_TRUE (shift.getLockIcon().isVisible());
}

TEST_F (ShiftTest, ThePadlockIsDrawnAtTheTopLeft)
{
    // A transparent face and no text leave the padlock as the only thing locking can change.
    shift.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    shift.setButtonText ({});
    shift.setBounds (0, 0, 60, 24);

    const auto unlocked = paintToImage (shift);
    shift.lockMenuResult (1);
    const auto locked = paintToImage (shift);

    // Every pixel the padlock changes lies in its 13 x 13 square.
    int changed = 0;
    juce::Rectangle<int> changedArea;

    for (int y = 0; y < locked.getHeight(); ++y)
    {
        for (int x = 0; x < locked.getWidth(); ++x)
        {
            // A tolerance of 8 per channel ignores rounding between the two paints.
            if (! coloursMatch (locked.getPixelAt (x, y), unlocked.getPixelAt (x, y), 8))
            {
                ++changed;
                // The changed area starts as the first differing pixel and grows by union with
                // each later one.
                changedArea = changedArea.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changedArea.getUnion ({ x, y, 1, 1 });
            }
        }
    }

    EXPECT_GT (changed, 40);
    EXPECT_TRUE (juce::Rectangle<int> (2, 2, 13, 13).contains (changedArea)) << changedArea.toString();

    shift.lockMenuResult (2);
    // Unlocking restores the unlocked picture exactly, with zero tolerance.
    EXPECT_TRUE (imagesMatch (paintToImage (shift), unlocked, 0));
}

TEST_F (ShiftTest, LockAllAndUnlockAllOnlySendTheirMessages)
{
    attach (0.0f);

    // Lock All and Unlock All only broadcast; they leave the button's own lock state alone.
    shift.lockMenuResult (3);
    EXPECT_FALSE (shift.isLocked());
    // setLocked changes the state without a message: exactly two messages arrive, both from the
    // menu ids.
    shift.setLocked (true);
    shift.lockMenuResult (4);
    EXPECT_TRUE (shift.isLocked());
    EXPECT_TRUE (shift.getLockIcon().isVisible());

    EXPECT_EQ (deliveredMessages (2), juce::StringArray ({ "LockParameterAll", "unLockParameterAll" }));
}

TEST_F (ShiftTest, OtherIdsDoNothing)
{
    attach (0.0f);

    // Ids outside 1 to 4, including the smallest int, lock nothing and send nothing.
    for (int id : { 0, -1, 5, 6, 7, 8, 99, std::numeric_limits<int>::min() })
        shift.lockMenuResult (id);

    EXPECT_FALSE (shift.isLocked());
    EXPECT_FALSE (shift.getLockIcon().isVisible());
    runMessageLoop (30);
    EXPECT_TRUE (messages.messages.isEmpty());
}

TEST_F (ShiftTest, AButtonDeletedWhileItsMenuIsOpenReceivesNothing)
{
    // A plain ChoiceCycleButton, not the recording one, since only the callback is exercised.
    auto doomed = std::make_unique<ChoiceCycleButton>();
    doomed->addActionListener (&messages);
    auto callback = doomed->makeLockMenuCallback();

    // While it exists the callback reaches it.
    callback (3);
    EXPECT_EQ (deliveredMessages (1), juce::StringArray ({ "LockParameterAll" }));

    doomed.reset();
    // After reset the callback must not reach the freed button, so these calls send no further
    // message.
    callback (1);
    callback (4);
    runMessageLoop (30);
    EXPECT_EQ (messages.messages.size(), 1);
}

//==============================================================================
TEST (PaletteCycleButton, LeftClickForwardRightClickBack)
{
    PaletteCycleButton button;
    button.setBounds (0, 0, 60, 20);
    button.setVisible (true);
    std::vector<int> steps;
    // onCycle receives +1 or -1 per press.
    button.onCycle = [&] (int step) { steps.push_back (step); };

    click (button);
    click (button, Mods::rightButtonModifier);

    // A release that still carries the right button, as JUCE's do.
    button.mouseDown (mouseEventAt (button, Mods::rightButtonModifier));
    button.mouseUp (mouseEventAt (button, Mods::rightButtonModifier));

    click (button);

    EXPECT_EQ (steps, (std::vector<int> { 1, -1, -1, 1 }));
}

TEST (PaletteCycleButton, WithoutACallbackNothingHappens)
{
    PaletteCycleButton button;
    button.setBounds (0, 0, 60, 20);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    click (button);
    click (button, Mods::rightButtonModifier);
    // With no onCycle set, both left and right presses run onClick.
    EXPECT_EQ (clicks, 2); // still a button
}

//==============================================================================
namespace
{
    const juce::Colour arcRed { 0xffff0000 };
    // The knob tests draw into a 100 x 100 frame; the arc's radius of 33.5 applies to this size.
    const juce::Rectangle<float> frame { 0.0f, 0.0f, 100.0f, 100.0f };

    juce::Image drawPanKnob (BipolarPanKnob& knob, float proportion)
    {
        return paintToImage (100, 100, [&] (juce::Graphics& g) { knob.drawKnob (g, frame, proportion); });
    }

    // A point on the arc's circle (radius 33.5 at 100 x 100) at an angle
    // clockwise from 3 o'clock.
    juce::Point<int> onArc (float angle)
    {
        // Screen y grows downward, so angles run clockwise: angle 0 gives (84, 50) and 4.712389
        // gives the top at (50, 17).
        return { juce::roundToInt (50.0f + 33.5f * std::cos (angle)), juce::roundToInt (50.0f + 33.5f * std::sin (angle)) };
    }
}

TEST (BipolarPanKnob, ArcAngles)
{
    // Straight up, 3 pi / 2, measured clockwise from 3 o'clock.
    const float up = 4.712389f;
    const float gap = (float) std::asin (0.0835820883512497) - 0.02f;
    // The arc stops this far short of the pointer.
    EXPECT_NEAR (gap, 0.0637f, 0.0001f);

    struct Case { float p; bool arc; float start, end; };
    // The pointer sits at 2.3876104 + 4.649557 p, so p = 0.5 points straight up and the arc runs
    // from up to the pointer less the gap. At p = 0.5011 the pointer is only about 0.0051 past up,
    // less than the gap, so no arc is drawn; NaN gives none either.
    const Case cases[] = {
        { 0.5f, false, 0, 0 },
        { 0.5009f, false, 0, 0 },
        { 0.4991f, false, 0, 0 },
        { 0.5011f, false, 0, 0 },                         // closer to the pointer than the gap
        { 1.0f, true, up, 7.0371675f - gap },
        { 0.0f, true, 2.3876104f + gap, up },
        { 0.75f, true, up, 0.75f * 4.649557f + 2.3876104f - gap },
        { notANumber, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        const auto angles = BipolarPanKnob::arcAngles (c.p);
        EXPECT_EQ (! angles.isEmpty(), c.arc);

        if (c.arc)
        {
            EXPECT_NEAR (angles.getStart(), c.start, 1.0e-5f);
            EXPECT_NEAR (angles.getEnd(), c.end, 1.0e-5f);
        }
    }
}

TEST (BipolarPanKnob, NoArcAtTheCentre)
{
    BipolarPanKnob knob;
    knob.arcColour = arcRed;

    // Within 0.0005 of the centre nothing is drawn, since the knob has no style yet.
    for (float p : { 0.5f, 0.5005f, 0.4995f })
        EXPECT_EQ (countInk (drawPanKnob (knob, p), transparent), 0) << p;
}

TEST (BipolarPanKnob, TheArcRunsFromTheTopTowardThePointer)
{
    BipolarPanKnob knob;
    knob.arcColour = arcRed;

    const auto full = drawPanKnob (knob, 1.0f);
    const auto none = drawPanKnob (knob, 0.0f);

    // p = 1: from straight up clockwise to lower right; p = 0: from lower left up to the top.
    for (float angle : { 4.85f, 5.5f, 6.2832f, 0.5f })
    {
        const auto point = onArc (angle);
        EXPECT_TRUE (pixelIs (full, point.x, point.y, arcRed, 8)) << angle;
        EXPECT_EQ (none.getPixelAt (point.x, point.y).getAlpha(), 0) << angle;
    }

    for (float angle : { 4.55f, 3.9f, 3.1416f, 2.6f })
    {
        const auto point = onArc (angle);
        EXPECT_TRUE (pixelIs (none, point.x, point.y, arcRed, 8)) << angle;
        EXPECT_EQ (full.getPixelAt (point.x, point.y).getAlpha(), 0) << angle;
    }

    // It stops short of the pointer, and never reaches the bottom.
    const auto beyond = onArc (7.0371675f - 0.02f);
    EXPECT_EQ (full.getPixelAt (beyond.x, beyond.y).getAlpha(), 0);
    // The bottom 20 rows stay empty: the arc spans at most from 2.3876 to 7.0372, never round
    // through the bottom.
    EXPECT_EQ (countInk (full, transparent, 24, { 0, 80, 100, 20 }), 0);

    // About 7 px thick: nothing at the centre or out at the rim.
    EXPECT_EQ (full.getPixelAt (50, 50).getAlpha(), 0);
    EXPECT_EQ (full.getPixelAt (50, 8).getAlpha(), 0);
    // (53, 17) is about 33.1 from the centre, on the arc, while (50, 8) lies 42 out.
    EXPECT_GT (full.getPixelAt (53, 17).getAlpha(), 200);
}

TEST (BipolarPanKnob, DisabledHalvesTheArcsAlpha)
{
    juce::Component parent;
    BipolarPanKnob knob;
    parent.addAndMakeVisible (knob);
    knob.arcColour = arcRed;
    const auto point = onArc (0.0f);

    EXPECT_EQ (drawPanKnob (knob, 1.0f).getPixelAt (point.x, point.y).getAlpha(), 255);

    knob.setEnabled (false);
    // Disabled roughly halves the alpha, 255 to about 128.
    EXPECT_NEAR (drawPanKnob (knob, 1.0f).getPixelAt (point.x, point.y).getAlpha(), 128, 2);

    knob.setEnabled (true);
    parent.setEnabled (false);
    // A disabled parent dims it too, since a child of a disabled component counts as disabled.
    EXPECT_NEAR (drawPanKnob (knob, 1.0f).getPixelAt (point.x, point.y).getAlpha(), 128, 2);

    // A translucent colour is halved too.
    parent.setEnabled (true);
    knob.setEnabled (false);
    knob.arcColour = arcRed.withAlpha ((juce::uint8) 100);
    // Alpha 100 becomes about 50.
    EXPECT_NEAR (drawPanKnob (knob, 1.0f).getPixelAt (point.x, point.y).getAlpha(), 50, 2);
}

TEST (BipolarPanKnob, TheKnobIsDrawnFirstAndItsResultKept)
{
    BipolarPanKnob knob;
    knob.arcColour = arcRed;

    bool result = true;
    paintToImage (100, 100, [&] (juce::Graphics& g) { result = knob.drawKnob (g, frame, 1.0f); });
    EXPECT_FALSE (result); // no style, no filmstrip: the toolkit draws nothing

    tavric::KnobStyle style;
    style.showArc = false;
    // A style with its own arc turned off, so only the knob's arc can be red.
    knob.setStyle (style, false);

    juce::Image drawn;
    drawn = paintToImage (100, 100, [&] (juce::Graphics& g) { result = knob.drawKnob (g, frame, 1.0f); });
    EXPECT_TRUE (result);

    // The knob's body is there, and the arc lies over it.
    EXPECT_GT (countInk (drawn, transparent), countInk (drawPanKnob (knob, 0.5f), transparent) / 2);
    const auto point = onArc (0.0f);
    EXPECT_TRUE (pixelIs (drawn, point.x, point.y, arcRed, 8));
}

TEST (BipolarPanKnob, HugeOrEmptyFramesDrawNothingBad)
{
    BipolarPanKnob knob;

    for (auto area : { juce::Rectangle<float>(), juce::Rectangle<float> (0, 0, 1.0e30f, 1.0e30f),
                       juce::Rectangle<float> (0, 0, endless, 50.0f), juce::Rectangle<float> (notANumber, notANumber, 40, 40) })
    {
        // None of these frames may crash the paint; the image keeps its size.
        const auto drawn = paintToImage (20, 20, [&] (juce::Graphics& g) { knob.drawKnob (g, area, 1.0f); });
        EXPECT_EQ (drawn.getWidth(), 20);
    }
}

//==============================================================================
namespace
{
    struct ShapeKnobTest : ::testing::Test
    {
        ShapeKnobTest()
        {
            knob.waveformColour = arcRed;
        }

        // Maps a preview point's y back to a level: y 61 is 0 and y 39 is 1 in the 100-high frame.
        float levelOf (const juce::Point<float>& point) const { return (0.61f * 100.0f - point.y) / 22.0f; }

        std::vector<float> levels (float proportion, bool inverted = false) const
        {
            std::vector<float> result;
            for (auto& point : TripShapeKnob::previewPoints (frame, proportion, display.phaseOrder(), inverted))
                result.push_back (levelOf (point));
            return result;
        }

        juce::Image drawShape (float proportion)
        {
            return paintToImage (100, 100, [&] (juce::Graphics& g) { knob.drawKnob (g, frame, proportion); });
        }

        // Created before display, which is built from it and must not outlive it.
        std::unique_ptr<BandFilterEngine> engine = std::make_unique<BandFilterEngine>();
        std::atomic<uint64_t> ringModBands { 0 };
        // The snapshot reads the engine and the ring-mod band mask; its phaseOrder feeds both
        // previewPoints and setPhaseOrder.
        KelvaneDisplaySnapshot display { *engine, ringModBands };
        ParameterHost host;
        // Switch parameter the knob reads to decide whether to turn the picture upside down.
        tavric::TavricParameterBool& phase = host.add (makeSwitch ("Trip Phase", false));
        TripShapeKnob knob;
    };
}

TEST_F (ShapeKnobTest, ThePhaseOrderIsTheEnginesPermutation)
{
    const auto order = display.phaseOrder();
    std::array<int, 48> seen {};

    for (int band = 0; band < 48; ++band)
    {
        ASSERT_GE (order[(size_t) band], 0);
        ASSERT_LT (order[(size_t) band], 48);
        EXPECT_EQ (order[(size_t) band], engine->phaseOrder (band));
        ++seen[(size_t) order[(size_t) band]];
    }

    for (int count : seen)
        EXPECT_EQ (count, 1);

    // The first entry is not 0, so the order is not the identity; out-of-range bands give 0.
    EXPECT_NE (order[0], 0);
    EXPECT_EQ (engine->phaseOrder (-1), 0);
    EXPECT_EQ (engine->phaseOrder (48), 0);
}

TEST_F (ShapeKnobTest, AtZeroOneSmoothCycle)
{
    const auto points = TripShapeKnob::previewPoints (frame, 0.0f, display.phaseOrder(), false);
    // The points span x 28.5 to 71.5, 43 px, one point per pixel plus the last.
    ASSERT_EQ (points.size(), 44u); // round (43) + 1

    EXPECT_FLOAT_EQ (points.front().x, 28.5f);
    EXPECT_FLOAT_EQ (points.back().x, 71.5f);

    const auto v = levels (0.0f);

    for (size_t i = 0; i < v.size(); ++i)
    {
        // One sine cycle across the points, starting at its top: i = 0 gives sin (pi / 2) = 1.
        const double expected = std::sin (((double) i / 43.0 + 0.25) * juce::MathConstants<double>::twoPi) * 0.5 + 0.5;
        EXPECT_NEAR (v[i], expected, 1.0e-4) << i;

        if (i > 0)
        {
            // The largest step between neighbours of this cycle is about pi / 43, 0.073.
            EXPECT_LT (std::abs (v[i] - v[i - 1]), 0.08f) << i; // no jumps
        }
    }

    EXPECT_NEAR (v.front(), 1.0f, 1.0e-4f);
    EXPECT_NEAR (v.back(), 1.0f, 1.0e-4f);

    // Below zero is the same cycle.
    EXPECT_EQ (levels (-3.0f), v);
}

TEST_F (ShapeKnobTest, AtOneHalfItZigzagsBetweenTwoLevels)
{
    const auto v = levels (0.5f);
    int between = 0;

    for (size_t i = 1; i + 1 < v.size(); ++i)
    {
        // Neighbours alternate, except near the cycle's crossings.
        const bool peak = v[i] > v[i - 1] && v[i] > v[i + 1];
        const bool dip = v[i] < v[i - 1] && v[i] < v[i + 1];
        const double smooth = std::sin (((double) i / 43.0 + 0.25) * juce::MathConstants<double>::twoPi) * 0.5 + 0.5;

        // Within 0.2 of the middle the two pictures cross, so alternation is not required there.
        if (std::abs (smooth - 0.5) > 0.2)
        {
            EXPECT_TRUE (peak || dip) << i;
        }
    }

    // Mostly at the two levels; between them only near the crossings.
    for (float level : v)
        between += (level > 0.1f && level < 0.9f) ? 1 : 0;

    EXPECT_LE (between, 12);

    // Odd points take the squared cycle, even ones its mirror.
    for (size_t i = 0; i < v.size(); ++i)
    {
        const double smooth = std::sin (((double) i / 43.0 + 0.25) * juce::MathConstants<double>::twoPi) * 0.5 + 0.5;
        // The cycle pushed toward its ends by tanh and scaled back so that 0 and 1 stay at 0 and
        // 1.
        const double squared = std::tanh (3.25 * (2.0 * smooth - 1.0)) / std::tanh (3.25) * 0.5 + 0.5;
        EXPECT_NEAR (v[i], i % 2 != 0 ? squared : 1.0 - squared, 1.0e-4) << i;
    }
}

TEST_F (ShapeKnobTest, AtOneItFollowsThePhaseOrder)
{
    const auto v = levels (1.0f);
    const auto points = TripShapeKnob::previewPoints (frame, 1.0f, display.phaseOrder(), false);

    for (size_t i = 0; i < v.size(); ++i)
    {
        // Spreads the 44 points over bands 0 to 47: i = 43 gives k = 47.
        const int k = juce::roundToInt ((double) i * 47.0 / 43.0);
        const double expected = std::sin ((engine->phaseOrder (k) / 48.0 + 0.25) * juce::MathConstants<double>::twoPi) * 0.5 + 0.5;
        EXPECT_NEAR (v[i], expected, 1.0e-4) << i;
    }

    // Above one it stays there.
    EXPECT_EQ (levels (7.0f), v);
    // Proportions above one, even infinity, give the p = 1 picture.
    EXPECT_EQ (levels (endless), v);

    // Half way between 0.5 and 1 is half way between the two pictures.
    const auto half = levels (0.5f), mid = levels (0.75f);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR (mid[i], (half[i] + v[i]) / 2.0f, 1.0e-4f) << i;
}

TEST_F (ShapeKnobTest, TripPhaseTurnsThePictureUpsideDown)
{
    for (float p : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        const auto upright = levels (p), inverted = levels (p, true);
        for (size_t i = 0; i < upright.size(); ++i)
            EXPECT_NEAR (inverted[i], 1.0f - upright[i], 1.0e-4f) << p << " " << i;
    }

    knob.setPhaseOrder (display.phaseOrder());
    // The drawing inverts from the parameter, while previewPoints takes the flag directly.
    knob.setTripPhaseParameter (&phase);

    // At p = 0 the picture starts at its top (y 39) upright, at its bottom (y 61) inverted.
    const auto upright = drawShape (0.0f);
    // At p = 0 the cycle starts at level 1, y 39, at x 29.
    EXPECT_GT (upright.getPixelAt (29, 39).getAlpha(), 100);
    EXPECT_EQ (upright.getPixelAt (29, 61).getAlpha(), 0);

    // A switch value of 1 turns the phase on.
    phase.setValue (1.0f);
    const auto inverted = drawShape (0.0f);
    EXPECT_EQ (inverted.getPixelAt (29, 39).getAlpha(), 0);
    EXPECT_GT (inverted.getPixelAt (29, 61).getAlpha(), 100);
}

TEST_F (ShapeKnobTest, NoPictureWithoutAnEngine)
{
    // No phase order has been set yet, so the knob draws nothing.
    EXPECT_EQ (countInk (drawShape (0.0f), transparent), 0);

    knob.setPhaseOrder (display.phaseOrder());
    const auto drawn = drawShape (0.0f);
    EXPECT_GT (countInk (drawn, transparent), 60);

    // All of it inside the band the picture takes.
    const auto ink = inkBounds (drawn, transparent, 8);
    EXPECT_GE (ink.getX(), 27);
    EXPECT_LE (ink.getRight(), 73);
    EXPECT_GE (ink.getY(), 37);
    EXPECT_LE (ink.getBottom(), 63);
    // The cycle's bottom, half way: the 1.35 px line straddles rows 60 and 61.
    EXPECT_GT (drawn.getPixelAt (50, 60).getAlpha() + drawn.getPixelAt (50, 61).getAlpha(), 300);
    // The line is drawn in waveformColour, pure red.
    EXPECT_EQ (drawn.getPixelAt (50, 61).getRed(), 255);
    EXPECT_EQ (drawn.getPixelAt (50, 61).getGreen(), 0);

    // Clearing the phase order removes the picture again, at any proportion.
    knob.setPhaseOrder (std::nullopt);
    EXPECT_EQ (countInk (drawShape (1.0f), transparent), 0);
}

TEST_F (ShapeKnobTest, DisabledDimsThePicture)
{
    knob.setPhaseOrder (display.phaseOrder());
    const auto bright = drawShape (0.0f).getPixelAt (50, 61).getAlpha();
    knob.setEnabled (false);
    const auto dim = drawShape (0.0f).getPixelAt (50, 61).getAlpha();

    EXPECT_GT (bright, 140);
    // Disabled draws at about 0.55 of the enabled alpha.
    EXPECT_NEAR ((float) dim, (float) bright * 0.55f, 3.0f);
}

TEST_F (ShapeKnobTest, OddFramesAndValues)
{
    const auto order = display.phaseOrder();

    // No width: two points.
    EXPECT_EQ (TripShapeKnob::previewPoints ({ 0, 0, 0, 50 }, 0.5f, order, false).size(), 2u);
    EXPECT_EQ (TripShapeKnob::previewPoints ({ 0, 0, 2, 50 }, 1.0f, order, false).size(), 2u);

    for (auto area : { juce::Rectangle<float> (0, 0, 1.0e30f, 40), juce::Rectangle<float> (0, 0, endless, 40),
                       juce::Rectangle<float> (notANumber, 0, 40, 40), juce::Rectangle<float> (0, 0, 40, notANumber) })
        EXPECT_TRUE (TripShapeKnob::previewPoints (area, 0.5f, order, false).empty());

    const auto noNumber = TripShapeKnob::previewPoints (frame, notANumber, order, false);
    // A NaN proportion still gives the full 44 points, each with a finite y.
    ASSERT_EQ (noNumber.size(), 44u);
    for (auto& point : noNumber)
        EXPECT_TRUE (std::isfinite (point.y));

    knob.setPhaseOrder (display.phaseOrder());
    // These paints must only not crash: one frame is huge, the other lies off the image.
    for (auto area : { juce::Rectangle<float> (0, 0, 1.0e30f, 40), juce::Rectangle<float> (-5, -5, 3, 3) })
        paintToImage (20, 20, [&] (juce::Graphics& g) { knob.drawKnob (g, area, 0.5f); });
}

//==============================================================================
namespace
{
    const juce::Colour meterFill { 0xff3dc437 };
    const juce::Colour meterLine { 0xff102010 };

    struct PanDisplayTest : ::testing::Test
    {
        PanDisplayTest()
        {
            display.fillColour = meterFill;
            display.lineColour = meterLine;
            // 34 x 14, so the inner strip is 32 x 12.
            display.setSize (34, 14); // the window's
        }

        // The columns of row y that hold the marker's colour.
        std::vector<int> markerColumns (const juce::Image& image, int y) const
        {
            std::vector<int> columns;
            // Two columns at each side are skipped, leaving out the frame line, which shares the
            // marker's colour.
            for (int x = 2; x < image.getWidth() - 2; ++x)
                if (coloursMatch (image.getPixelAt (x, y), meterLine, 2))
                    columns.push_back (x);
            return columns;
        }

        TripPanDisplay display;
    };
}

TEST_F (PanDisplayTest, MarkerPositions)
{
    // iw 32, ih 12: c 26, d 6.
    struct Case { float position; std::vector<int> columns; };
    // The marker is 2 px wide, covering the column before its centre and the centre column; the
    // centre runs from 5 at -1 through 17 at 0 to 29 at +1. Out-of-range positions are clamped,
    // and NaN sits at 0.
    const Case cases[] = {
        { -1.0f, { 4, 5 } },
        { 1.0f, { 28, 29 } },   // c + 2 .. c + 4
        { 0.0f, { 16, 17 } },
        { -5.0f, { 4, 5 } },
        { 1.0e30f, { 28, 29 } },
        { -endless, { 4, 5 } },
        { notANumber, { 16, 17 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        display.setPanPosition (c.position);
        const auto image = paintToImage (display);

        // The marker fills rows 4 to 9 only.
        for (int y = 4; y < 10; ++y)
            EXPECT_EQ (markerColumns (image, y), c.columns) << y;

        // Nothing of it above or below the strip's middle.
        EXPECT_TRUE (markerColumns (image, 3).empty());
        EXPECT_TRUE (markerColumns (image, 10).empty());
    }

    EXPECT_FLOAT_EQ (TripPanDisplay::markerCentre (32.0f, -1.0f), 5.0f);
    EXPECT_FLOAT_EQ (TripPanDisplay::markerCentre (32.0f, 1.0f), 29.0f);
}

TEST_F (PanDisplayTest, FrameFillAndCentreLine)
{
    display.setPanPosition (-1.0f);
    const auto image = paintToImage (display);

    // The outermost ring of pixels stays transparent; the frame line starts one pixel in.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (33, 13).getAlpha(), 0);
    EXPECT_TRUE (pixelIs (image, 1, 1, meterLine, 1));
    EXPECT_TRUE (pixelIs (image, 32, 12, meterLine, 1));
    EXPECT_TRUE (pixelIs (image, 10, 1, meterLine, 1));
    EXPECT_TRUE (pixelIs (image, 2, 2, meterFill, 1));
    EXPECT_TRUE (pixelIs (image, 10, 11, meterFill, 1));

    // The centre line: round (c / 2 + 4) = 17, rows 4 .. 9, the line colour at alpha 0x73.
    const auto centre = meterFill.overlaidWith (meterLine.withAlpha ((juce::uint8) 0x73));
    for (int y = 4; y < 10; ++y)
        EXPECT_TRUE (pixelIs (image, 17, y, centre, 2)) << y;

    EXPECT_TRUE (pixelIs (image, 17, 3, meterFill, 1));
    EXPECT_TRUE (pixelIs (image, 17, 10, meterFill, 1));
    // The centre line is one column wide: its neighbours show plain fill.
    EXPECT_TRUE (pixelIs (image, 16, 6, meterFill, 1));
    EXPECT_TRUE (pixelIs (image, 18, 6, meterFill, 1));
}

TEST_F (PanDisplayTest, NothingOutsideItsFrameWhateverThePosition)
{
    for (float position : { notANumber, endless, -endless, 1.0e38f, -1.0e38f, 0.3f })
    {
        SCOPED_TRACE (position);
        display.setPanPosition (position);
        // setPanPosition stores a finite value within -1 to 1, whatever it was given.
        EXPECT_TRUE (std::isfinite (display.getPanPosition()));
        EXPECT_LE (std::abs (display.getPanPosition()), 1.0f);

        const auto image = paintToImage (60, 40, [&] (juce::Graphics& g)
                                         {
                                             g.setOrigin (10, 10);
                                             display.paint (g);
                                         });
        // Drawn at an offset of 10, the ink covers exactly component pixels 1 to 32 across and 1
        // to 12 down.
        EXPECT_EQ (inkBounds (image, transparent, 0), juce::Rectangle<int> (11, 11, 32, 12));
    }
}

TEST_F (PanDisplayTest, TinySizes)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (3, 3), juce::Point<int> (7, 7), juce::Point<int> (8, 9) })
    {
        display.setSize (size.x, size.y);
        display.setPanPosition (1.0f);
        const auto image = paintToImage (40, 40, [&] (juce::Graphics& g)
                                         {
                                             g.setOrigin (10, 10);
                                             display.paint (g);
                                         });
        const auto ink = inkBounds (image, transparent, 0);
        // Any ink must stay inside the component, counting a zero size as one pixel.
        EXPECT_TRUE (ink.isEmpty() || juce::Rectangle<int> (10, 10, juce::jmax (size.x, 1), juce::jmax (size.y, 1)).contains (ink))
            << size.toString() << " " << ink.toString();
    }
}
