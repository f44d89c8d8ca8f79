/*
 * Tests a TavricKnob bound to a host's parameters: its defaults without a parameter, and how
 * drags, wheel turns and clicks change the value and reach the host. attach wires a WindowStandIn
 * and a MessageLog in as the knob's listeners and starts a HostEventLog. That log later checks
 * that each value change fell inside a begin/end gesture and counts the gestures that carried
 * values. Further tests check the padlock and random lock, the context menu's rows and the message
 * each item id sends, MIDI learn rows by state, and values typed into the inline editor, the
 * caption editor and the edit bubble, including parameters that read text as NaN.
 */
#include "toolkit/TavricKnob.h"
#include "toolkit/TavricKnobPopups.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using Mods = juce::ModifierKeys;

    // Members are destroyed in reverse order, so the knob goes first: before the window, the logs
    // and the message log it was given as listeners, and before the parent it sits in.
    class KnobTest : public ::testing::Test
    {
    protected:
        KnobTest()
        {
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (300, 300);
            parent.addAndMakeVisible (knob);
            knob.setBounds (100, 100, 70, 70);
        }

        ~KnobTest() override { parent.setLookAndFeel (nullptr); }

        // Attaches the parameter with the window stand-in listening, as the plug-in's window does.
        void attach (juce::RangedAudioParameter& parameter)
        {
            // Each call replaces any earlier window and log. The log is created after the knob is
            // wired, so what it records starts once the knob is attached.
            window = std::make_unique<WindowStandIn> (parameter);
            knob.setParameter (&parameter);
            knob.addListeners (window.get(), &messages);
            log = std::make_unique<HostEventLog> (parameter);
        }

        void press (juce::Point<float> at, Mods mods = Mods::leftButtonModifier, int clicks = 1)
        {
            // Defaults to a single left-button press; release sends no buttons held.
            knob.mouseDown (mouseEventAt (knob, at, mods, clicks));
        }

        void dragTo (juce::Point<float> to, Mods mods = Mods::leftButtonModifier)
        {
            knob.mouseDrag (mouseEventAt (knob, to, mods, 1, true));
        }

        void release (juce::Point<float> at, int clicks = 1)
        {
            knob.mouseUp (mouseEventAt (knob, at, Mods(), clicks));
        }

        void turnWheel (const juce::MouseWheelDetails& details)
        {
            knob.mouseWheelMove (mouseEventAt (knob, Mods()), details);
        }

        ParameterHost host;
        TavricLookAndFeel lookAndFeel;
        MessageLog messages;
        std::unique_ptr<WindowStandIn> window;
        std::unique_ptr<HostEventLog> log;
        juce::Component parent;
        TavricKnob knob;
    };
}

TEST_F (KnobTest, WithoutParameterTheKnobStillWorks)
{
    EXPECT_EQ (knob.getParameter(), nullptr);
    // Without a parameter the knob falls back to a 0 to 1 range in 0.001 steps, starting at 0.5;
    // its text is "na" and any text reads as 0.
    EXPECT_EQ (knob.getTextFromValue (0.3), "na");
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getInterval(), 0.001);
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_FALSE (knob.isLockable());
    EXPECT_FALSE (knob.isEditable());
    EXPECT_EQ (knob.getValueForText ("40%"), 0.0);

    // 0.123456 snaps to the 0.001 interval, giving 0.123.
    knob.setValue (0.123456);
    EXPECT_NEAR (knob.getValue(), 0.123, 1e-9);

    // A double-click changes nothing here; the value stays 0.5.
    knob.mouseDoubleClick (mouseEventAt (knob, knobCentre, Mods::leftButtonModifier, 2));
    EXPECT_EQ (knob.getValue(), 0.5);

    knob.editValue(); // needs a parameter: nothing
    EXPECT_EQ (knob.findEditValueBubble(), nullptr);
}

TEST_F (KnobTest, StepIntervalFollowsTheParameter)
{
    // A choice with a single entry has no second step to move to.
    auto& single = host.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID ("one", 1), "One",
                                                                           juce::StringArray ("only"), 0));

    struct Case
    {
        const char* what;
        juce::RangedAudioParameter* parameter;
        double interval;
    };

    // Five choices give four steps of 1/4 = 0.25, and a switch's two states give 1/1 = 1.0; the
    // continuous percent and the single choice give 0.
    const Case cases[] = {
        { "five choices", &host.add (makeChoice ("Oversampling", { "OFF", "2X", "4X", "8X", "16X" })), 0.25 },
        { "switch", &host.add (makeSwitch ("SoftClip")), 1.0 },
        { "continuous", &host.add (makePercent ("Mix")), 0.0 },
        { "a single step", &single, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        knob.setParameter (c.parameter);
        // The knob's step interval and the slider's own interval must agree in every case.
        EXPECT_EQ (knob.getStepInterval(), c.interval);
        EXPECT_EQ (knob.getInterval(), c.interval);
    }
}

TEST_F (KnobTest, AttachingTakesValueTextsDefaultAndLock)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    // The value is set to 0.3, away from the 0.5 default, so the test can tell that attach reads
    // the current value and that alt-click resets it.
    mix.setValueNotifyingHost (0.3f);
    attach (mix);

    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.3f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "30%");
    EXPECT_EQ (knob.getTitle(), "Mix");
    EXPECT_TRUE (knob.isLockable());
    EXPECT_TRUE (knob.isEditable());
    EXPECT_TRUE (knob.isRandomLockable());
    EXPECT_FALSE (knob.isLocked());

    knob.nameInValueText = true;
    // nameInValueText puts the title and a colon before the value text: 0.75 reads "Mix: 75%".
    EXPECT_EQ (knob.getTextFromValue (0.75), "Mix: 75%");
    knob.nameInValueText = false;

    EXPECT_FLOAT_EQ ((float) knob.getValueForText ("40%"), 0.4f);

    // Alt-click goes back to the parameter's default.
    press (knobCentre, Mods (Mods::leftButtonModifier | Mods::altModifier));
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (mix.getValue(), 0.5f);
    EXPECT_TRUE (log->everyChangeInsideAGesture());
    // The reset is written to the parameter within one gesture.
    EXPECT_EQ (log->gesturesWithValues(), 1);
}

TEST_F (KnobTest, DraggingTwentyFivePixelsMovesATenth)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    attach (mix);

    press (knobCentre);
    dragTo (knobCentre.translated (25.0f, 0.0f));
    // 25 pixels move a tenth, so the whole range takes 250 pixels.
    EXPECT_NEAR (knob.getValue(), 0.6, 1e-6);

    dragTo (knobCentre.translated (25.0f, -25.0f)); // up counts as much as right
    // Right and upward offsets add: at (25, -25) the mouse is 50 pixels from the press, so 0.5 +
    // 0.2 = 0.7.
    EXPECT_NEAR (knob.getValue(), 0.7, 1e-6);
    EXPECT_TRUE (knob.dragging);
    release (knobCentre.translated (25.0f, -25.0f));
    // dragging is set between press and release and cleared by the release; the whole drag reaches
    // the host as one gesture ending at 0.7.
    EXPECT_FALSE (knob.dragging);

    EXPECT_NEAR (mix.getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (log->everyChangeInsideAGesture());
    EXPECT_EQ (log->gesturesWithValues(), 1);
}

TEST_F (KnobTest, CtrlDragIsFiner)
{
    attach (host.add (makePercent ("Mix", 0.5f)));

    // Ctrl is held on both the press and the drag; 25 pixels then move the value by more than 0
    // but less than 0.099.
    press (knobCentre, Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
    dragTo (knobCentre.translated (25.0f, 0.0f), Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
    release (knobCentre.translated (25.0f, 0.0f));

    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_LT (knob.getValue(), 0.6 - 1e-3);
    EXPECT_TRUE (log->everyChangeInsideAGesture());
}

TEST_F (KnobTest, DoubleClickRecordsExactlyOneGesture)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    mix.setValueNotifyingHost (0.2f);
    attach (mix);

    // What the mouse sends for a double-click.
    press (knobCentre);
    release (knobCentre);
    press (knobCentre, Mods::leftButtonModifier, 2);
    release (knobCentre, 2);
    knob.mouseDoubleClick (mouseEventAt (knob, knobCentre, Mods::leftButtonModifier, 2));

    // Only the double-click writes: the value goes from 0.2 to the 0.5 default in exactly one
    // change inside one gesture, so neither press wrote a value.
    EXPECT_FLOAT_EQ (mix.getValue(), 0.5f);
    EXPECT_EQ (log->values(), 1);
    EXPECT_EQ (log->gesturesWithValues(), 1);
    EXPECT_TRUE (log->everyChangeInsideAGesture());

    // A double-click that came from a child (the caption) is not the knob's.
    mix.setValueNotifyingHost (0.2f);
    // Pulls the 0.2 just set on the parameter back into the knob before the next check.
    knob.syncFromParameter();
    // This double-click's event belongs to captionLabel, so the knob ignores it and keeps 0.2.
    knob.mouseDoubleClick (mouseEventAt (knob.captionLabel, { 1.0f, 1.0f }, Mods::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.2f);
}

TEST_F (KnobTest, SteppedWheelOnADiscreteKnobWraps)
{
    auto& choice = host.add (makeChoice ("Oversampling", { "OFF", "2X", "4X", "8X", "16X" }));
    attach (choice);

    struct Case
    {
        const char* what;
        double from;
        juce::MouseWheelDetails wheelMove;
        double to;
    };

    // Five choices step by 0.25, and moving past either end wraps to the other. With reverse set,
    // up turns into down: 0.5 to 0.25. In the sideways case the larger delta is -0.2 and it moves
    // 0.5 up to 0.75, so that delta counts with its sign reversed.
    const Case cases[] = {
        { "up one step", 0.0, wheel (0.1f), 0.25 },
        { "down one step", 0.5, wheel (-0.1f), 0.25 },
        { "up at the maximum wraps to the minimum", 1.0, wheel (0.1f), 0.0 },
        { "down at the minimum wraps to the maximum", 0.0, wheel (-0.1f), 1.0 },
        { "reversed", 0.5, wheel (0.1f, 0.0f, true), 0.25 },
        { "sideways, the larger delta", 0.5, wheel (0.01f, -0.2f), 0.75 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // dontSendNotification sets the start value with no host traffic, and the log is cleared,
        // so each case's events come from the wheel alone.
        knob.setValue (c.from, juce::dontSendNotification);
        log->clear();

        turnWheel (c.wheelMove);

        EXPECT_DOUBLE_EQ (knob.getValue(), c.to);
        EXPECT_FLOAT_EQ (choice.getValue(), (float) c.to);
        EXPECT_EQ (log->gesturesWithValues(), 1);
        EXPECT_TRUE (log->everyChangeInsideAGesture());
    }

    // Inertial events and events without movement do nothing.
    knob.setValue (0.5, juce::dontSendNotification);
    log->clear();
    // The fifth argument marks this event as inertial.
    turnWheel (wheel (0.3f, 0.0f, false, false, true));
    turnWheel (wheel (0.0f));
    EXPECT_EQ (knob.getValue(), 0.5);
    EXPECT_TRUE (log->events.empty());
}

TEST_F (KnobTest, SmoothWheelAccumulatesWholeSteps)
{
    attach (host.add (makeChoice ("Oversampling", { "OFF", "2X", "4X", "8X", "16X" })));
    knob.setValue (0.0, juce::dontSendNotification);

    // Each 0.1 adds 0.1 x 0.6 / 0.25 = 0.24 of a step.
    for (int i = 0; i < 4; ++i)
        turnWheel (wheel (0.1f, 0.0f, false, true));

    // Four such events add up to 0.96 of a step, short of one, so nothing moves and nothing
    // reaches the host.
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_EQ (log->values(), 0);

    turnWheel (wheel (0.1f, 0.0f, false, true)); // 1.2: one step, 0.2 kept
    EXPECT_EQ (knob.getValue(), 0.25);
    // wheelAccumulator keeps the leftover fraction for the next event.
    EXPECT_NEAR (knob.wheelAccumulator, 0.2, 1e-6);

    // Past the end it comes round again.
    knob.setValue (1.0, juce::dontSendNotification);
    // Cleared so only this event counts; one step up from 1.0 passes the maximum and wraps round
    // to 0.0.
    knob.wheelAccumulator = 0.0;
    turnWheel (wheel (0.5f, 0.0f, false, true)); // 1.2 steps
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_TRUE (log->everyChangeInsideAGesture());
}

TEST_F (KnobTest, WheelValuesThatAreNoNumberOrHuge)
{
    attach (host.add (makeChoice ("Oversampling", { "OFF", "2X", "4X", "8X", "16X" })));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    // Both the stepped path and the smooth, accumulating path are checked.
    for (bool smooth : { false, true })
    {
        knob.setValue (0.5, juce::dontSendNotification);
        knob.wheelAccumulator = 0.0;
        log->clear();

        // NaN, positive infinity, and negative infinity on the sideways delta are each dropped:
        // the value stays at 0.5 and no host event is logged.
        turnWheel (wheel (nan, 0.0f, false, smooth));
        turnWheel (wheel (infinity, 0.0f, false, smooth));
        turnWheel (wheel (0.0f, -infinity, false, smooth));
        EXPECT_EQ (knob.getValue(), 0.5);
        EXPECT_TRUE (log->events.empty());

        // 1e30 steps come round to a step of the range.
        turnWheel (wheel (1.0e30f, 0.0f, false, smooth));
        const double value = knob.getValue();
        EXPECT_GE (value, 0.0);
        EXPECT_LE (value, 1.0);
        // The value must land on the quarter grid: multiplying by 4, rounding and dividing by 4
        // gives it back, e.g. 0.75 x 4 = 3.
        EXPECT_DOUBLE_EQ (std::round (value * 4.0) / 4.0, value);
        EXPECT_TRUE (std::isfinite (knob.wheelAccumulator));
    }
}

TEST_F (KnobTest, ContinuousKnobsUseTheSlidersWheel)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    attach (mix);

    // A percent parameter has no step interval, so the wheel goes through the slider's own
    // handling and raises the value.
    turnWheel (wheel (0.5f));
    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_GT (mix.getValue(), 0.5f);
    EXPECT_TRUE (log->everyChangeInsideAGesture());

    // A disabled knob passes the wheel on and changes nothing.
    knob.setEnabled (false);
    const double before = knob.getValue();
    turnWheel (wheel (0.5f));
    EXPECT_EQ (knob.getValue(), before);
}

TEST_F (KnobTest, SyncLeavesADragAlone)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    attach (mix);

    // setValue changes the parameter without notifying its listeners, so the knob sees the change
    // only when syncFromParameter runs.
    mix.setValue (0.9f);
    knob.syncFromParameter();
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.9f);
    EXPECT_EQ (knob.captionLabel.getText(), "90%");

    press (knobCentre);
    mix.setValue (0.1f);
    knob.syncFromParameter();
    // While the button is down, sync leaves the knob at 0.9; after the release it takes 0.1.
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.9f);
    release (knobCentre);

    knob.syncFromParameter();
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.1f);
}

//==============================================================================
TEST_F (KnobTest, PadlockAtTheTopLeftWhileLocked)
{
    attach (host.add (makePercent ("Mix")));
    const auto& icon = knob.getLockIcon();

    // With a parent, the padlock is placed in the parent rather than in the knob, and it stays
    // hidden until the knob is locked.
    EXPECT_EQ (icon.getParentComponent(), &parent);
    EXPECT_FALSE (icon.isVisible());

    knob.setLocked (true);
    EXPECT_TRUE (icon.isVisible());
    // The knob at (100, 100) puts the 13-pixel padlock 2 pixels in from its top-left corner, at
    // (102, 102).
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (102, 102, 13, 13));
    // attach made the knob random-lockable, so locking it also random-locks it.
    EXPECT_TRUE (knob.isRandomLocked());
    bool takesClicks = true, childrenTakeClicks = true;
    icon.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    // The padlock takes no clicks, so they fall through to what lies beneath it.
    EXPECT_FALSE (takesClicks);

    // The padlock's visibility follows the knob's.
    knob.setVisible (false);
    EXPECT_FALSE (icon.isVisible());
    knob.setVisible (true);
    EXPECT_TRUE (icon.isVisible());

    // Not lockable: locking leaves the padlock hidden.
    knob.setLockable (false);
    knob.setLocked (true);
    EXPECT_FALSE (icon.isVisible());

    // A knob without a parent carries its padlock itself.
    TavricKnob loose;
    loose.setParameter (&host.add (makePercent ("Loose")));
    loose.setLocked (true);
    EXPECT_EQ (loose.getLockIcon().getParentComponent(), &loose);
    // Without a parent, the same 2-pixel inset is measured in the knob's own coordinates.
    EXPECT_EQ (loose.getLockIcon().getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
}

TEST_F (KnobTest, RandomLockFollowsTheLockWhileOffered)
{
    attach (host.add (makePercent ("Mix")));

    // With random lock not offered, neither setLocked nor setRandomLocked turns it on, and
    // withdrawing the offer later clears it.
    knob.setRandomLockable (false);
    knob.setLocked (true);
    EXPECT_FALSE (knob.isRandomLocked());

    knob.setRandomLocked (true); // not offered: ignored
    EXPECT_FALSE (knob.isRandomLocked());

    knob.setRandomLockable (true);
    knob.setRandomLocked (true);
    EXPECT_TRUE (knob.isRandomLocked());
    knob.setRandomLockable (false);
    EXPECT_FALSE (knob.isRandomLocked());
}

TEST_F (KnobTest, PlainStyleOffersNeitherLockNorEditValue)
{
    // The style is set before attach; plain makes the knob neither lockable nor editable, even
    // with a parameter.
    knob.setValuePopupStyle (ValuePopupStyle::plain);
    attach (host.add (makePercent ("Mix")));

    EXPECT_FALSE (knob.isLockable());
    EXPECT_FALSE (knob.isEditable());

    // So a right-click reaches the slider: it starts a drag, and no menu is built.
    press (knobCentre, Mods::rightButtonModifier);
    EXPECT_EQ (knob.getContextMenu().getNumItems(), 0);
    ASSERT_FALSE (log->events.empty());
    // The first host event after the right-button press is a gesture begin.
    EXPECT_EQ (log->events.front().kind, HostEventLog::begin);
    release (knobCentre);
}

//==============================================================================
namespace
{
    // One PopupMenu item flattened to the fields these tests compare.
    struct MenuRow
    {
        juce::String text;
        int id;
        bool enabled, ticked, hasImage, hasSubMenu, separator;
    };

    // MenuItemIterator without its recursive flag walks only the top level, so each row is one
    // top-level item in order, separators included, and submenu items are left out.
    std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuRow> rows;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.image != nullptr,
                              item.subMenu != nullptr, item.isSeparator });
        }

        return rows;
    }

    // Returns the submenu of the first top-level item whose text matches, or nullptr if none does;
    // the pointer belongs to the menu and lasts only until the menu is rebuilt.
    const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem().subMenu.get();

        return nullptr;
    }
}

TEST_F (KnobTest, ContextMenuItems)
{
    attach (host.add (makePercent ("Mix")));
    knob.buildContextMenu();

    // midiLearnable is not set here, so only Edit Value and Parameter Lock appear, with a
    // separator between them.
    const auto top = rowsOf (knob.getContextMenu());
    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "Edit Value");
    EXPECT_EQ (top[0].id, 8);
    EXPECT_TRUE (top[1].separator);
    EXPECT_EQ (top[2].text, "Parameter Lock");
    EXPECT_TRUE (top[2].hasSubMenu);

    auto lockRows = rowsOf (*subMenu (knob.getContextMenu(), "Parameter Lock"));
    ASSERT_EQ (lockRows.size(), 4u);
    EXPECT_EQ (lockRows[0].text, "Lock");
    EXPECT_EQ (lockRows[0].id, 1);
    EXPECT_TRUE (lockRows[0].hasImage);
    EXPECT_TRUE (lockRows[1].separator);
    EXPECT_EQ (lockRows[2].text, "Lock All");
    EXPECT_EQ (lockRows[2].id, 3);
    EXPECT_EQ (lockRows[3].text, "Unlock All");
    EXPECT_EQ (lockRows[3].id, 4);

    for (auto& row : lockRows)
    {
        EXPECT_TRUE (row.enabled);
        EXPECT_FALSE (row.ticked);
    }

    // Choosing Lock locks the knob and says so once.
    knob.handleMenuResult (1);
    EXPECT_TRUE (knob.isLocked());
    EXPECT_TRUE (knob.getLockIcon().isVisible());
    // The message is delivered later, so the loop runs until it arrives.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return messages.messages.size() == 1; }));
    EXPECT_EQ (messages.messages[0], "LockParameterUpdate");

    // Rebuilt after locking, the first lock row becomes Unlock with id 2 and keeps its image.
    knob.buildContextMenu();
    lockRows = rowsOf (*subMenu (knob.getContextMenu(), "Parameter Lock"));
    EXPECT_EQ (lockRows[0].text, "Unlock");
    EXPECT_EQ (lockRows[0].id, 2);
    EXPECT_TRUE (lockRows[0].hasImage);
}

TEST_F (KnobTest, MenuChoicesChangeFlagsAndSendMessages)
{
    attach (host.add (makePercent ("Mix")));
    // midiLearnable is set so that ids 5 to 7 take effect.
    knob.midiLearnable = true;

    struct Case
    {
        int id;
        const char* message;
        bool locked;
        int midiLearnState;
        bool removed;
    };

    // In order: each row starts where the one before left the knob.
    const Case cases[] = {
        { 1, "LockParameterUpdate", true, 0, false },
        { 3, "LockParameterAll", true, 0, false },
        { 4, "unLockParameterAll", true, 0, false },     // the window does the unlocking
        { 2, "LockParameterUpdate", false, 0, false },
        { 5, "midiLearning", false, 1, false },
        { 6, "midiLearnCancel", false, 0, false },
        { 7, "removeMidiLearned", false, 0, true },
        { 0, nullptr, false, 0, true },                   // dismissed
        { 9, nullptr, false, 0, true },                   // no such item
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        messages.messages.clear();

        knob.handleMenuResult (c.id);
        // Running the loop gives the window messages time to arrive before they are compared.
        runMessageLoop (30);

        EXPECT_EQ (knob.isLocked(), c.locked);
        EXPECT_EQ (knob.midiLearnState, c.midiLearnState);
        EXPECT_EQ (knob.midiLearnRemoved, c.removed);

        if (c.message != nullptr)
            EXPECT_EQ (messages.messages, juce::StringArray (c.message));
        else
            EXPECT_TRUE (messages.messages.isEmpty());
    }
}

TEST_F (KnobTest, MidiLearnMenuByState)
{
    attach (host.add (makePercent ("Mix")));
    knob.midiLearnable = true;

    struct Case
    {
        int state;
        std::vector<std::tuple<juce::String, int, bool>> rows;
    };

    const Case cases[] = {
        { 0, { { "Learn...", 5, true } } },
        { 1, { { "Learning...", 5, false }, { "Stop Learning", 6, true } } },
        { 2, { { "Remove CC(74)", 7, true } } },
        { 3, {} },
    };

    // The learned controller shows only in state 2's row, as "Remove CC(74)".
    knob.learnedController = 74;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        knob.midiLearnState = c.state;
        knob.buildContextMenu();

        // Edit Value, separator, MIDI Learn, separator, Parameter Lock
        const auto top = rowsOf (knob.getContextMenu());
        // The MIDI Learn entry is present in every state, even state 3, whose submenu is empty;
        // while learning, "Learning..." is shown disabled with id 5.
        ASSERT_EQ (top.size(), 5u);
        EXPECT_EQ (top[2].text, "MIDI Learn");
        EXPECT_TRUE (top[3].separator);

        const auto rows = rowsOf (*subMenu (knob.getContextMenu(), "MIDI Learn"));
        ASSERT_EQ (rows.size(), c.rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i].text, std::get<0> (c.rows[i]));
            EXPECT_EQ (rows[i].id, std::get<1> (c.rows[i]));
            EXPECT_EQ (rows[i].enabled, std::get<2> (c.rows[i]));
        }
    }
}

TEST_F (KnobTest, AKnobOfferingNothingOpensNoMenu)
{
    attach (host.add (makePercent ("Mix")));
    knob.setLockable (false);
    knob.setEditable (false);
    knob.setRandomLockable (false);

    press (knobCentre, Mods::rightButtonModifier);
    release (knobCentre);
    // A right-click on a knob that offers nothing builds an empty menu.
    EXPECT_EQ (knob.getContextMenu().getNumItems(), 0);
}

//==============================================================================
TEST_F (KnobTest, TypedInlineValuesReachTheHostInAGesture)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    // Inline editing is chosen before setup with value text shown, and the knob is placed at (100,
    // 100) before attach.
    knob.useInlineValueEditing();
    KnobStyle style;
    style.showValueText = true;
    knob.setup (&mix, style);
    knob.setTopLeftPosition (100, 100);
    attach (mix);

    knob.editValue();
    ASSERT_TRUE (knob.isInlineEditing());
    auto* editor = knob.captionLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "50%");
    // While editing, the caption label is moved onto the inline editor bounds.
    EXPECT_EQ (knob.captionLabel.getBounds(), knob.getInlineEditorBounds());

    editor->setText ("25%");
    // hideEditor (false) commits the text: 25% is written to mix in one gesture, editing ends and
    // the caption label is hidden again.
    knob.captionLabel.hideEditor (false);

    EXPECT_FLOAT_EQ (mix.getValue(), 0.25f);
    EXPECT_FALSE (knob.isInlineEditing());
    EXPECT_FALSE (knob.captionLabel.isVisible());
    EXPECT_EQ (log->gesturesWithValues(), 1);
    EXPECT_TRUE (log->everyChangeInsideAGesture());

    // Text that is no number leaves everything alone.
    log->clear();
    knob.editValue();
    // "nan" is rejected: mix keeps 0.25 and no value reaches the host.
    knob.captionLabel.getCurrentTextEditor()->setText ("nan");
    knob.captionLabel.hideEditor (false);
    EXPECT_FLOAT_EQ (mix.getValue(), 0.25f);
    EXPECT_EQ (log->values(), 0);
}

TEST_F (KnobTest, EditValueBubbleReturnWritesInsideAGesture)
{
    auto& mix = host.add (makePercent ("Mix", 0.3f));
    attach (mix);

    knob.editValue();
    auto* bubble = knob.findEditValueBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &parent);

    // 70 wide (the knob's width), 28 high, 5 below the knob.
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (100, 175, 70, 28));
    EXPECT_EQ (bubble->getEditor().getText(), "30%");

    // With no argument, setEditBubbleWidth leaves the bubble at the knob's 70 pixels.
    knob.setEditBubbleWidth();
    knob.editValue();
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (100, 175, 70, 28));

    bubble->getEditor().setText ("75%");
    bubble->textEditorReturnKeyPressed (bubble->getEditor());

    EXPECT_FLOAT_EQ (mix.getValue(), 0.75f);
    EXPECT_EQ (bubble->getEditor().getText(), "75%");
    // Return writes 0.75 as exactly one begin, one change and one end.
    ASSERT_EQ (log->events.size(), 3u);
    EXPECT_EQ (log->events[0].kind, HostEventLog::begin);
    EXPECT_EQ (log->events[1].kind, HostEventLog::change);
    EXPECT_EQ (log->events[2].kind, HostEventLog::end);

    // Text the parameter reads its own way gives what the parameter says.
    for (auto text : { "nan", "abc", "1e400" })
    {
        SCOPED_TRACE (text);
        bubble->getEditor().setText (text);
        bubble->textEditorReturnKeyPressed (bubble->getEditor());
        // After each Return the editor shows mix's own text for the value it now holds, at most 12
        // characters long.
        EXPECT_EQ (bubble->getEditor().getText(), mix.getText (mix.getValue(), 12));
        EXPECT_TRUE (log->everyChangeInsideAGesture());
    }
}

TEST_F (KnobTest, EditValueBubbleNeverSendsANumberThatIsNone)
{
    // A parameter whose reading of a text is no number at all.
    auto& odd = host.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID ("odd", 1), "Odd", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, juce::String(),
        juce::AudioProcessorParameter::genericParameter,
        [] (float v, int) { return juce::String (v, 2); },
        [] (const juce::String&) { return std::numeric_limits<float>::quiet_NaN(); }));
    attach (odd);

    knob.editValue();
    auto* bubble = knob.findEditValueBubble();
    ASSERT_NE (bubble, nullptr);

    bubble->getEditor().setText ("0.9");
    bubble->textEditorReturnKeyPressed (bubble->getEditor());

    // The NaN is not written: odd stays 0.4, the host sees no event, and the editor shows the
    // current value's text again.
    EXPECT_FLOAT_EQ (odd.get(), 0.4f);
    EXPECT_TRUE (log->events.empty());
    EXPECT_EQ (bubble->getEditor().getText(), "0.40");
}

// The inline editor over the knob face and the caption's editor: text the
// parameter reads as no number changes nothing and reaches no host.
TEST_F (KnobTest, TypedTextThatReadsAsNoNumberInTheInlineOrCaptionEditor)
{
    for (const bool inlineEditor : { true, false })
    {
        SCOPED_TRACE (inlineEditor ? "inline editor" : "caption editor");
        // Each editor gets a fresh host, parameter and knob, so one run leaves no state behind for
        // the other.
        ParameterHost ownHost;
        auto& odd = ownHost.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID ("odd", 1), "Odd", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, juce::String(),
            juce::AudioProcessorParameter::genericParameter,
            [] (float v, int) { return juce::String (v, 2); },
            [] (const juce::String&) { return std::numeric_limits<float>::quiet_NaN(); }));

        TavricKnob typed;
        parent.addAndMakeVisible (typed);

        if (inlineEditor)
        {
            typed.useInlineValueEditing();
            KnobStyle style;
            style.showValueText = true;
            typed.setup (&odd, style);
        }
        else
        {
            // In caption style the editor is opened through captionLabel.showEditor instead of
            // editValue.
            typed.setValuePopupStyle (ValuePopupStyle::caption);
            typed.setup (&odd, KnobStyle {});
        }

        typed.setTopLeftPosition (100, 100);
        WindowStandIn windowStandIn (odd);
        typed.setParameter (&odd);
        typed.addListeners (&windowStandIn, &messages);
        HostEventLog hostLog (odd);

        if (inlineEditor)
        {
            typed.editValue();
            ASSERT_TRUE (typed.isInlineEditing());
        }
        else
        {
            typed.captionLabel.showEditor();
        }

        auto* editor = typed.captionLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        const double before = typed.getValue();

        // Through odd, "0.9", "nan" and empty text all read as NaN, so none of them may change the
        // knob, the parameter or the host.
        for (auto text : { "0.9", "nan", "" })
        {
            SCOPED_TRACE (text);
            // hideEditor can close the editor, so it is fetched again each round and reopened if
            // it is gone.
            editor = typed.captionLabel.getCurrentTextEditor();

            if (editor == nullptr)
            {
                typed.captionLabel.showEditor();
                editor = typed.captionLabel.getCurrentTextEditor();
            }

            ASSERT_NE (editor, nullptr);
            editor->setText (text);
            typed.captionLabel.hideEditor (false);

            EXPECT_FLOAT_EQ (odd.get(), 0.4f);
            EXPECT_EQ (typed.getValue(), before);
            EXPECT_TRUE (hostLog.events.empty());
        }

        parent.removeChildComponent (&typed);
    }
}

TEST_F (KnobTest, CaptionStyleShowsTheNameWhenIdle)
{
    auto& mix = host.add (makePercent ("Mix", 0.5f));
    // The style and nameWhenIdle are set before setup, which sizes the knob.
    knob.setValuePopupStyle (ValuePopupStyle::caption);
    knob.nameWhenIdle = true;
    knob.setup (&mix, KnobStyle {});

    // 70 high frame, 10 extra and the 16-pixel caption.
    EXPECT_EQ (knob.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 70, 96));
    // The caption sits at y 76, 6 below the 70-pixel frame and 16 high, leaving 4 pixels below it.
    EXPECT_EQ (knob.captionLabel.getBounds(), juce::Rectangle<int> (0, 76, 70, 16));
    EXPECT_EQ (knob.captionLabel.getText(), "Mix");

    // Dragging shows the value; idle again, the timer brings the name back.
    press (knobCentre);
    dragTo (knobCentre.translated (25.0f, 0.0f));
    // The 25-pixel drag moves 0.5 to 0.6, shown as "60%".
    EXPECT_EQ (knob.captionLabel.getText(), "60%");
    release (knobCentre.translated (25.0f, 0.0f));

    // Timer 0 is started with a 10 ms interval; once it fires, the caption shows the name again.
    knob.startTimer (0, 10);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return knob.captionLabel.getText() == "Mix"; }));
}
