/*
 * Tests TavricBox, a combo box that steps over disabled items, holds back fast steps for a
 * cooldown, turns wheel movement into steps, steps from clicks in its arrow zones, follows a
 * parameter unless the user has just chosen, shows a picture per item and offers lock and MIDI
 * learn menus. The fixture puts a 100 by 24 box at 50, 50 in a 300 by 300 parent and hooks a
 * change counter and a message log to it. Each test fills it with items A to E, ids 1 to 5.
 */
#include "toolkit/TavricBox.h"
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

    // Counts change notifications, so tests see how many selections reached listeners, not how
    // many were made.
    struct ChangeCounter : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }
        int changes = 0;
    };

    class BoxTest : public ::testing::Test
    {
    protected:
        BoxTest()
        {
            // The box gets its look-and-feel through its parent.
            parent.setLookAndFeel (&lookAndFeel);
            parent.setSize (300, 300);
            parent.addAndMakeVisible (box);
            box.setBounds (50, 50, 100, 24);
            // The counter hears selection changes; the log collects the messages the menu test
            // reads.
            box.addListeners (&counter, &messages);
        }

        // Detaches the look-and-feel from the parent while both still exist.
        ~BoxTest() override { parent.setLookAndFeel (nullptr); }

        // Items "A" to "E" (ids 1 to 5); the listed ones disabled.
        void fill (std::initializer_list<int> disabledIds = {})
        {
            // Without a notification, so refilling never counts as a change.
            box.clear (juce::dontSendNotification);

            for (int id = 1; id <= 5; ++id)
            {
                // Id 1 gives 'A' + 0, that is A; id 5 gives E.
                box.addItem (juce::String::charToString ((juce::juce_wchar) ('A' + id - 1)), id);

                // Ids outside 1 to 5 match no item and are ignored.
                for (auto d : disabledIds)
                    if (d == id)
                        box.setItemEnabled (id, false);
            }
        }

        // The box following a five-way oversampling choice, synced at index 2 (id 3).
        TavricParameterChoice& oversamplingSyncedAtIndexTwo()
        {
            auto& oversampling = host.add (makeChoice ("Oversampling", { "OFF", "2X", "4X", "8X", "16X" }));
            fill();
            box.setParameter (&oversampling);
            // Half the normalised range over five choices: 0.5 × 4 = 2, index 2, the 4X item with
            // id 3.
            oversampling.setValueNotifyingHost (0.5f);
            box.syncFromParameter();
            return oversampling;
        }

        // Waits until both the cooldown and the deferred selection timers have stopped, so a
        // previous step leaves nothing pending.
        void settle() { runMessageLoopUntil ([&] { return ! box.isTimerRunning (TavricBox::cooldownTimer)
                                                          && ! box.isTimerRunning (TavricBox::deferredSelectionTimer); }); }

        ParameterHost host;
        TavricLookAndFeel lookAndFeel;
        ChangeCounter counter;
        MessageLog messages;
        juce::Component parent;
        // Declared last, so it is destroyed first, before the host whose parameter it points at
        // and before its parent.
        TavricBox box;
    };
}

TEST_F (BoxTest, SteppingSkipsDisabledItemsBothWays)
{
    fill ({ 2, 4 });

    struct Case
    {
        int from;
        bool forward;
        int to;
    };

    // B and D, indices 1 and 3, are disabled; each case starts from a settled box, so no cooldown
    // delays the step.
    const Case cases[] = {
        { 0, true, 2 },     // over B
        { 2, true, 4 },     // over D
        { 4, true, 0 },     // wraps to A
        { 0, false, 4 },    // wraps to E
        { 4, false, 2 },    // over D
        { 2, false, 0 },    // over B
    };

    for (auto& c : cases)
    {
        box.setSelectedItemIndex (c.from, juce::dontSendNotification);
        settle();

        if (c.forward)
            box.selectNext();
        else
            box.selectPrevious();

        EXPECT_EQ (box.getSelectedItemIndex(), c.to) << c.from << (c.forward ? " forward" : " back");
    }
}

TEST_F (BoxTest, WithEveryOtherItemDisabledSteppingStays)
{
    // Only C, index 2, is enabled, so searches from either side wrap round to it.
    fill ({ 1, 2, 4, 5 });
    box.setSelectedItemIndex (2, juce::dontSendNotification);

    // As these expectations read, the search looks at its start index first: from 3 forward it
    // passes 3 and 4, wraps over 0 and 1 and stops at 2.
    EXPECT_EQ (box.findEnabledIndex (3, 1), 2);
    EXPECT_EQ (box.findEnabledIndex (1, -1), 2);

    fill ({ 1, 2, 3, 4, 5 });
    // With every item disabled, or with no items, the search gives -1.
    EXPECT_EQ (box.findEnabledIndex (0, 1), -1);

    box.clear (juce::dontSendNotification);
    EXPECT_EQ (box.findEnabledIndex (0, 1), -1);
}

TEST_F (BoxTest, EnabledByIndex)
{
    fill ({ 3 });

    // The edges of the list: first, last, one past the end, before the start.
    EXPECT_TRUE (box.isItemEnabled (0));
    // Index 2 is id 3, the disabled C; indices past either end count as not enabled.
    EXPECT_FALSE (box.isItemEnabled (2));
    EXPECT_TRUE (box.isItemEnabled (4));
    EXPECT_FALSE (box.isItemEnabled (5));
    EXPECT_FALSE (box.isItemEnabled (-1));
}

TEST_F (BoxTest, SkipLastItem)
{
    fill();
    box.skipLastItem = true;

    // Up from the one before the last wraps to the first.
    EXPECT_EQ (box.findEnabledIndex (4, 1), 0);
    // Down from the first skips the last.
    EXPECT_EQ (box.findEnabledIndex (-1, -1), 3);
    // A start one past the end wraps to the first item going forward.
    EXPECT_EQ (box.findEnabledIndex (5, 1), 0);
}

TEST_F (BoxTest, FastStepsReachListenersAtMostOncePer100Ms)
{
    fill();
    box.setSelectedItemIndex (0, juce::dontSendNotification);

    // Three steps in a row, with no message loop between them.
    box.selectNext();
    box.selectNext();
    box.selectNext();

    // The first went through at once, the later ones wait for the cooldown; the last wins.
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.getSelectedItemIndex() == 2; }));
    settle();
    // A further 150 ms, past the 100 ms window, lets any stray notification arrive: one counted
    // for the immediate step, one for the held one.
    runMessageLoop (150);

    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

// Negative deltas move down the list to higher indices; each delta counts five times, and a step
// comes once the total passes 1.
TEST_F (BoxTest, WheelStepsWithoutCooldownAndStopsAtTheEnds)
{
    fill ({ 2 });
    box.setSelectedItemIndex (0, juce::dontSendNotification);

    // 0.2 x 5 = 1: not yet above 1.
    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-0.2f));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-0.2f));
    EXPECT_EQ (box.getSelectedItemIndex(), 2);  // B skipped

    // Each -0.5 counts as 2.5, more than enough to reach E, where the wheel stops instead of
    // wrapping.
    for (int i = 0; i < 20; ++i)
        box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-0.5f));
    EXPECT_EQ (box.getSelectedItemIndex(), 4);  // no wrap

    for (int i = 0; i < 20; ++i)
        box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (0.5f));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}

TEST_F (BoxTest, WheelDeltasThatAreNoNumberOrHuge)
{
    fill();
    box.setSelectedItemIndex (2, juce::dontSendNotification);

    for (float delta : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (delta));
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    // Huge movements go to the end and no further, and later ones still count.
    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-1.0e30f));
    EXPECT_EQ (box.getSelectedItemIndex(), 4);
    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (1.0e30f));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    // -0.5 counts as 2.5 and must still step, so the huge movement before leaves nothing behind to
    // cancel it.
    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-0.5f));
    EXPECT_GT (box.getSelectedItemIndex(), 0);
}

TEST_F (BoxTest, ArrowZonesStep)
{
    fill();
    box.setArrowsEnabled (true, false);
    box.setSelectedItemIndex (2, juce::dontSendNotification);

    // y 12 is the box's vertical middle and x 90 lies in the right arrow zone; the clicked arrow
    // lights up to 0.9 opacity, and settling between clicks keeps the cooldown from holding the
    // next step.
    box.mouseDown (mouseEventAt (box, { 90.0f, 12.0f }));
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    EXPECT_NEAR (box.getRightArrow().getAlpha(), 0.9f, 0.01f);
    settle();

    box.mouseDown (mouseEventAt (box, { 10.0f, 12.0f }));
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    settle();

    // The outer fifths.
    box.setArrowsEnabled (true, true);
    box.mouseDown (mouseEventAt (box, { 80.0f, 12.0f }));   // x = 4/5 of the width
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    settle();
    box.mouseDown (mouseEventAt (box, { 20.0f, 12.0f }));   // x = 1/5
    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    // The highlight goes back to the resting opacity.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (box.getLeftArrow().getAlpha() - 0.42f) < 0.01f; }));
}

TEST_F (BoxTest, FollowsItsParameterUnlessTheUserIsBusy)
{
    auto& oversampling = oversamplingSyncedAtIndexTwo();
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.lastSyncedId, 3);

    // Right after a selection the box keeps the user's choice for a while.
    box.selectIndex (0);
    // 1.0 is the last choice, id 5, which the box ignores while its recent-interaction timer runs.
    oversampling.setValueNotifyingHost (1.0f);
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    // Once that timer has stopped, the next sync takes the parameter's value.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! box.isTimerRunning (TavricBox::recentInteractionTimer); }));
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedId(), 5);
    EXPECT_EQ (counter.changes, 1); // the sync itself tells nobody
}

TEST_F (BoxTest, AWheelStepSurvivesASyncBeforeItsNotification)
{
    oversamplingSyncedAtIndexTwo();
    ASSERT_EQ (box.getSelectedItemIndex(), 2);

    // One step down; the parameter has not heard of it yet.
    box.mouseWheelMove (mouseEventAt (box, Mods()), wheel (-0.3f));
    ASSERT_EQ (box.getSelectedItemIndex(), 3);
    EXPECT_EQ (counter.changes, 0);

    // The parameter still says index 2; the sync must not put the box back there.
    box.syncFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 3);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.changes == 1; }));
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
}

TEST_F (BoxTest, AnArrowKeyStepSurvivesASyncBeforeItsNotification)
{
    oversamplingSyncedAtIndexTwo();

    // Down and right step towards E, up and left towards A; at E a further step stays put.
    const struct { int key, index; } cases[] = {
        { juce::KeyPress::downKey,  3 },
        { juce::KeyPress::rightKey, 4 },
        { juce::KeyPress::rightKey, 4 }, // the last item stays
        { juce::KeyPress::upKey,    3 },
        { juce::KeyPress::leftKey,  2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (box.keyPressed (juce::KeyPress (c.key)));
        box.syncFromParameter(); // the parameter has not heard of the step yet
        EXPECT_EQ (box.getSelectedItemIndex(), c.index) << c.key;
    }

    // The box ends on index 2, where the last key left it.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.changes >= 1; }));
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

TEST_F (BoxTest, PicturesFollowTheSelection)
{
    fill();
    box.imageMode = true;

    juce::Array<juce::Image> pictures;
    for (auto colour : { juce::Colours::red, juce::Colours::green })
    {
        // Two solid 10 by 10 pictures, red for the first item and green for the second.
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics (image).fillAll (colour);
        pictures.add (image);
    }

    box.setItemImages (pictures);
    box.resized();

    box.setSelectedItemIndex (1, juce::dontSendNotification);
    box.updateItemImage();
    // The middle of the 100 by 24 box must show the green picture.
    EXPECT_TRUE (pixelIs (paintToImage (box), 50, 12, juce::Colours::green));

    // Beyond the pictures the last one shown stays.
    box.setSelectedItemIndex (4, juce::dontSendNotification);
    box.updateItemImage();
    EXPECT_TRUE (pixelIs (paintToImage (box), 50, 12, juce::Colours::green));
}

TEST_F (BoxTest, MenuIdsStartAfterTheRandomLockItems)
{
    fill();
    box.setLockable (true);
    box.setRandomLockable (true);
    box.buildContextMenu();

    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (box.getContextMenu()); it.next();)
        ids.add (it.getItem().itemID);
    // Top-level ids in menu order; the 0 stands for an entry with no result of its own.
    EXPECT_EQ (ids, juce::Array<int> ({ 5, 0, 7, 8 }));

    struct Case
    {
        int id;
        const char* message;
    };

    // Ids 1 to 4 are the random lock items, 5 to 8 the parameter lock items, 9 to 11 MIDI learn;
    // each sends one message, which arrives through the message loop.
    const Case cases[] = {
        { 1, "LockRandomUpdate" }, { 2, "LockRandomUpdate" }, { 3, "LockRandomAll" }, { 4, "unLockRandomAll" },
        { 5, "LockParameterUpdate" }, { 6, "LockParameterUpdate" }, { 7, "LockParameterAll" }, { 8, "unLockParameterAll" },
        { 9, "midiLearning" }, { 10, "midiLearnCancel" }, { 11, "removeMidiLearned" },
    };

    for (auto& c : cases)
    {
        messages.messages.clear();
        box.handleMenuResult (c.id);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return messages.messages.size() == 1; })) << c.id;
        EXPECT_EQ (messages.messages[0], c.message);

        if (c.id == 1) { EXPECT_TRUE (box.isRandomLocked()); }
        if (c.id == 2) { EXPECT_FALSE (box.isRandomLocked()); }
        if (c.id == 5) { EXPECT_TRUE (box.isLocked()); }
        if (c.id == 6) { EXPECT_FALSE (box.isLocked()); }
    }

    // After learn, cancel and remove ran in that order, learning is off and the removal is marked.
    EXPECT_EQ (box.midiLearnState, 0);
    EXPECT_TRUE (box.midiLearnRemoved);

    messages.messages.clear();
    // 0 and 12, outside the ids used, send nothing; 30 ms of message loop gives any late message
    // time to show up.
    box.handleMenuResult (0);
    box.handleMenuResult (12);
    runMessageLoop (30);
    EXPECT_TRUE (messages.messages.isEmpty());
}

// The text keeps clear of the arrow zones and of a locked box's padlock.
TEST_F (BoxTest, TextLeavesRoomForArrowsAndPadlock)
{
    fill();
    box.setSelectedId (1, juce::dontSendNotification);

    // The first Label among the box's children is where its text sits.
    const auto textArea = [&]
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getBounds();

        return juce::Rectangle<int>();
    };

    const auto plain = textArea();
    ASSERT_FALSE (plain.isEmpty());

    box.setArrowsEnabled (true, true);
    const auto withArrows = textArea();
    EXPECT_GE (withArrows.getX(), box.getLeftArrow().getRight());
    EXPECT_LE (withArrows.getRight(), box.getRightArrow().getX());
    EXPECT_GT (withArrows.getWidth(), 0);

    // The padlock sits on the box's left edge, in the parent.
    box.setArrowsEnabled (false, false);
    box.setLockable (true);
    box.setLocked (true);
    // The padlock is the parent's child, so taking off the box's position, 50, 50, puts its bounds
    // in the box's coordinates.
    const auto padlockInBox = box.getLockIcon().getBounds() - box.getPosition();
    ASSERT_TRUE (box.getLockIcon().isVisible());
    EXPECT_GE (textArea().getX(), padlockInBox.getRight());
    EXPECT_EQ (textArea().getRight(), plain.getRight());

    // Unlocked, the text has the whole width again.
    box.setLocked (false);
    EXPECT_EQ (textArea(), plain);

    // Drawn: no ink of the text under the padlock.
    box.setLocked (true);
    // Painting the box alone leaves the parent's padlock out, so any ink left of the padlock's
    // right edge could only be text.
    const auto image = paintToImage (box, 1.0f, juce::Colours::black);
    EXPECT_EQ (countInk (image, juce::Colours::black, 24, { 0, 0, padlockInBox.getRight(), box.getHeight() }), 0);
}
