// The window's parameter locks: the lock messages of the controls, the
// processor's list of locked names (knobs, then toggles, then SHIFT), and the
// restore of a stored list a second after each panel build, which an early
// lock message or randomise runs first so that no stored lock is lost.

#include "WindowPollFixture.h"

#include "editor/ButtonImages.h"
#include "toolkit/ParameterMenus.h"

namespace window_poll_tests
{
    namespace messages = tavric::ActionMessage;

    // Twenty names, the full list that lock all writes, in the panel's order: ten knobs, then nine
    // toggles led by DSPBypass, then Shift last. Test ordering depends on this, e.g. "Trip
    // Speed|DSPBypass" puts the knob before the bypass toggle.
    const char* const allLocked = "Input|Output|Mix|Resonance|Trip Speed|Trip Shape|Trip Intensity|Trip To Pan|Pan Odd|"
                                  "Pan Even|DSPBypass|MIDI Mode|RingMod|Downsample|24 dB Oct|SoftClip|Trip On|Trip Sync|"
                                  "Trip Phase|Shift";

    // Maps a menu choice to the item id that the controls' own parameter menus use, so that
    // handleMenuResult follows the same path as a user's pick from the menu.
    static int menuId (tavric::ParameterMenu::Choice choice)
    {
        return tavric::ParameterMenu (tavric::ParameterMenu::knobAndButtonIdBase).idOf (choice);
    }

    class WindowLockTest : public WindowPollTest
    {
    protected:
        void TearDown() override
        {
            if (window != nullptr)
                Parts::removeLockableButton (*window, bypassStandIn);

            WindowPollTest::TearDown();
        }

        // The header's Bypass button leads the toggles: a button that cannot
        // be locked, which therefore counts as locked. Until the header
        // builds one, a stand-in takes its place.
        KelvanePluginWindow& openWithBypass()
        {
            auto& w = open();
            const auto& buttons = Parts::lockableButtons (w);
            // A real bypass button is one whose parameter is the processor's DSP bypass parameter.
            const bool hasBypass = std::any_of (buttons.begin(), buttons.end(), [this] (auto* button)
                                                { return button->getParameter() == processor->getKelvaneParameters().dspBypassParameter; });

            if (! hasBypass)
            {
                const auto image = makeButtonImage ("BYPASS", 20, 20, juce::Colours::white, juce::Colours::black, false, true);
                bypassStandIn.setup (processor->getKelvaneParameters().dspBypassParameter, image, image, 0, 0);
                bypassStandIn.setLockable (false);
                // Inserting at index 0 makes it lead the toggles, so DSPBypass follows the knobs
                // and comes before every other toggle in the list.
                Parts::insertLockableButton (w, 0, bypassStandIn);
            }

            return w;
        }

        // What the controls' own menus send arrives later, as a message.
        static void deliverMessages()
        {
            // Drains the message queue until no message is left, so each asynchronous lock message
            // has been handled before the next check.
            while (dispatchPendingMessage()) {}
        }

        // The joined form of the locked names that the processor keeps; the tests compare it as
        // one string.
        juce::String storedList() const { return processor->getViewSettings().lockedParameterList; }

        tavric::TavricButton bypassStandIn;
    };

//==============================================================================
TEST_F (WindowLockTest, TheListTakesKnobsBeforeToggles)
{
    openWithBypass();
    auto& w = *window;
    // Running timer 1 here uses up the pending restore, so it cannot change later results in this
    // test.
    w.timerCallback (1); // nothing stored: the restore changes nothing

    // The lock message is posted, not handled at once, so the list only changes after
    // deliverMessages.
    Parts::speedKnob (w).handleMenuResult (menuId (tavric::ParameterMenu::Choice::lock));
    deliverMessages();
    EXPECT_EQ (storedList(), "Trip Speed|DSPBypass");
    EXPECT_EQ (processor->getViewSettings().lockedParameters, juce::StringArray ({ "Trip Speed", "DSPBypass" }));
    EXPECT_TRUE (Parts::speedKnob (w).isRandomLocked());

    // Sync is locked before Shift and after Trip Speed, yet the list follows panel order: Trip
    // Sync comes after DSPBypass, and Shift comes last.
    Parts::syncButton (w).handleMenuResult (menuId (tavric::ParameterMenu::Choice::lock));
    // SHIFT uses its own menu ids from ChoiceCycleButton, not the ParameterMenu ids.
    Parts::shiftButton (w).lockMenuResult (ChoiceCycleButton::lockId);
    deliverMessages();
    EXPECT_EQ (storedList(), "Trip Speed|DSPBypass|Trip Sync|Shift");

    // Unlocking removes only that one name; the order of the others does not change.
    Parts::speedKnob (w).handleMenuResult (menuId (tavric::ParameterMenu::Choice::unlock));
    deliverMessages();
    EXPECT_EQ (storedList(), "DSPBypass|Trip Sync|Shift");
}

TEST_F (WindowLockTest, LockAllStoresEveryControlAndUnlockAllLeavesOnlyBypass)
{
    openWithBypass();
    auto& w = *window;
    w.timerCallback (1);

    // From a knob's menu, a toggle's and SHIFT's: each reaches every control.
    const std::function<void (bool)> senders[] = {
        [&w] (bool all) { Parts::mixKnob (w).handleMenuResult (menuId (all ? tavric::ParameterMenu::Choice::lockAll
                                                                            : tavric::ParameterMenu::Choice::unlockAll)); },
        [&w] (bool all) { Parts::slopeButton (w).handleMenuResult (menuId (all ? tavric::ParameterMenu::Choice::lockAll
                                                                                : tavric::ParameterMenu::Choice::unlockAll)); },
        [&w] (bool all) { Parts::shiftButton (w).lockMenuResult (all ? ChoiceCycleButton::lockAllId
                                                                     : ChoiceCycleButton::unlockAllId); },
    };

    // Each round ends with an unlock all, so the next sender starts from the same state: only
    // DSPBypass locked.
    for (auto& send : senders)
    {
        send (true);
        deliverMessages();
        EXPECT_EQ (storedList(), allLocked);
        // 20 = 10 knobs + 9 toggles + Shift.
        EXPECT_EQ (processor->getViewSettings().lockedParameters.size(), 20);

        for (auto* knob : Parts::lockableKnobs (w))
        {
            EXPECT_TRUE (knob->isLocked() && knob->isRandomLocked()) << knob->getTitle();
            EXPECT_TRUE (knob->getLockIcon().isVisible()) << knob->getTitle();
        }
        for (auto* button : Parts::lockableButtons (w))
            EXPECT_EQ (button->getLockIcon().isVisible(), button->isLockable()) << button->getTitle();
        EXPECT_TRUE (Parts::shiftButton (w).getLockIcon().isVisible());

        send (false);
        deliverMessages();
        EXPECT_EQ (storedList(), "DSPBypass");

        for (auto* knob : Parts::lockableKnobs (w))
        {
            EXPECT_FALSE (knob->isLocked() || knob->isRandomLocked()) << knob->getTitle();
            EXPECT_FALSE (knob->getLockIcon().isVisible()) << knob->getTitle();
        }
        for (auto* button : Parts::lockableButtons (w))
        {
            // Unlock all leaves the non-lockable Bypass button locked and clears every other
            // button.
            EXPECT_EQ (button->isLocked(), ! button->isLockable()) << button->getTitle();
            EXPECT_FALSE (button->getLockIcon().isVisible()) << button->getTitle();
        }
        EXPECT_FALSE (Parts::shiftButton (w).isLocked());
        EXPECT_FALSE (Parts::shiftButton (w).getLockIcon().isVisible());
    }
}

//==============================================================================
TEST_F (WindowLockTest, AStoredListShowsOnlyWhenTimerOneRuns)
{
    auto& p = makeProcessor();
    // The stored order is not panel order, and it includes a name no control has, so the restore
    // must match by name and ignore unknown names.
    p.getViewSettings().lockedParameters = { "Input", "Trip Speed", "RingMod", "Shift", "DSPBypass", "No Such Control" };
    p.getViewSettings().lockedParameterList = p.getViewSettings().lockedParameters.joinIntoString ("|");
    openWithBypass();
    auto& w = *window;

    // Nothing shows at once.
    ASSERT_TRUE (w.isTimerRunning (1));
    // 1000 ms is the second the restore waits after the panel is built.
    EXPECT_EQ (w.getTimerInterval (1), 1000);
    EXPECT_FALSE (Parts::inputKnob (w).isLocked());
    EXPECT_FALSE (Parts::speedKnob (w).getLockIcon().isVisible());
    EXPECT_FALSE (Parts::ringModButton (w).isLocked());
    EXPECT_FALSE (Parts::shiftButton (w).isLocked());

    // Calling the callback by hand stands in for the timer firing. The restore stops its own
    // timer, so it runs only once.
    w.timerCallback (1);
    EXPECT_FALSE (w.isTimerRunning (1));

    // Each knob paired with whether the stored list names it.
    const std::pair<tavric::TavricKnob*, bool> knobs[] = {
        { &Parts::inputKnob (w), true },  { &Parts::outputKnob (w), false }, { &Parts::speedKnob (w), true },
        { &Parts::shapeKnob (w), false }, { &Parts::panEvenKnob (w), false },
    };
    for (auto& [knob, locked] : knobs)
    {
        EXPECT_EQ (knob->isLocked(), locked) << knob->getTitle();
        EXPECT_EQ (knob->isRandomLocked(), locked) << knob->getTitle();
        EXPECT_EQ (knob->getLockIcon().isVisible(), locked) << knob->getTitle();
    }

    EXPECT_TRUE (Parts::ringModButton (w).isLocked());
    EXPECT_TRUE (Parts::ringModButton (w).getLockIcon().isVisible());
    EXPECT_FALSE (Parts::syncButton (w).isLocked());
    EXPECT_TRUE (Parts::shiftButton (w).isLocked());
    EXPECT_TRUE (Parts::shiftButton (w).getLockIcon().isVisible());

    // The restore writes nothing: a name no control has stays until the next store.
    EXPECT_EQ (p.getViewSettings().lockedParameterList, "Input|Trip Speed|RingMod|Shift|DSPBypass|No Such Control");

    // Writing from the controls puts the names in panel order and drops unknown names: "Input|Trip
    // Speed|RingMod|Shift|DSPBypass|No Such Control" becomes "Input|Trip
    // Speed|DSPBypass|RingMod|Shift".
    w.getControlPanel().storeParameterLocks();
    EXPECT_EQ (p.getViewSettings().lockedParameterList, "Input|Trip Speed|DSPBypass|RingMod|Shift");
}

// Every lock message before timer 1 first shows the stored locks, so the
// list it writes keeps them; the icons still wait for nothing else.
TEST_F (WindowLockTest, ALockMessageBeforeTimerOneKeepsTheStoredLocks)
{
    const struct
    {
        const char* message;
        // Stands in for the sending control, which sets its own lock flag before its message is
        // handled.
        std::function<void (KelvanePluginWindow&)> userAction;
        const char* expected;
    } cases[] = {
        { messages::lockParameterUpdate, [] (KelvanePluginWindow& w) { Parts::mixKnob (w).setLocked (true); },
          "Input|Mix|Trip Speed|DSPBypass|RingMod" },
        { messages::lockParameterUpdate, [] (KelvanePluginWindow& w) { Parts::downsampleButton (w).setLocked (true); },
          "Input|Trip Speed|DSPBypass|RingMod|Downsample" },
        { messages::lockParameterAll, [] (KelvanePluginWindow&) {}, allLocked },
        { messages::unlockParameterAll, [] (KelvanePluginWindow&) {}, "DSPBypass" },
    };

    // Each case gets a fresh processor and window, so timer 1 is pending again.
    for (auto& c : cases)
    {
        auto& p = makeProcessor();
        p.getViewSettings().lockedParameters = { "Input", "Trip Speed", "RingMod" };
        p.getViewSettings().lockedParameterList = "Input|Trip Speed|RingMod";
        openWithBypass();
        auto& w = *window;
        ASSERT_TRUE (w.isTimerRunning (1));

        // The sender changed its own flag before its message arrives.
        c.userAction (w);
        // Handling the message directly, while timer 1 is still pending, is the early case. The
        // stored locks are restored first, then the list is written from the controls. For
        // example, Mix joins Input, Trip Speed and RingMod in panel order.
        w.getControlPanel().actionListenerCallback (c.message);

        EXPECT_EQ (p.getViewSettings().lockedParameterList, c.expected) << c.message;
        EXPECT_FALSE (w.isTimerRunning (1)) << c.message;

        // The host saves now: the locks go with the state.
        juce::MemoryBlock state;
        // A save and reload in a new processor checks that the written list is what the state
        // carries.
        p.getStateInformation (state);
        Kelvane reloaded;
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (reloaded.getViewSettings().lockedParameterList, c.expected) << c.message;

        Parts::removeLockableButton (w, bypassStandIn);
        close();
    }
}

// The randomiser reads the locks: one that arrives while timer 1 is pending
// shows the stored locks first and skips what they hold. The list a later
// lock message writes still has them.
TEST_F (WindowLockTest, ARandomiseBeforeTimerOneKeepsTheStoredLocksAndTheirValues)
{
    // Several seeds, so a locked value staying put is not down to one lucky random draw.
    for (juce::int64 seed : { 1, 77, 2024, 99991 })
    {
        SCOPED_TRACE (seed);
        auto& p = makeProcessor();
        p.getViewSettings().lockedParameters = { "Mix", "RingMod" };
        p.getViewSettings().lockedParameterList = "Mix|RingMod";
        p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.377f);
        p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (1.0f);
        // Input gets the same value as Mix, so a change to Input while Mix stays shows the
        // randomiser skipped only the locked control.
        p.getKelvaneParameters().inputParameter->setValueNotifyingHost (0.377f);
        // Values are read back after setting, so the comparisons use what the parameters actually
        // hold.
        const float mix = p.getKelvaneParameters().mixParameter->getValue(), input = p.getKelvaneParameters().inputParameter->getValue();
        openWithBypass();
        auto& w = *window;
        ASSERT_TRUE (w.isTimerRunning (1));
        const double mixShown = Parts::mixKnob (w).getValue();

        // A fixed seed makes each run of randomiseAll repeatable.
        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();

        EXPECT_FALSE (w.isTimerRunning (1));
        EXPECT_TRUE (Parts::mixKnob (w).isLocked());
        EXPECT_TRUE (Parts::mixKnob (w).isRandomLocked());
        EXPECT_TRUE (Parts::mixKnob (w).getLockIcon().isVisible());
        EXPECT_TRUE (Parts::ringModButton (w).isLocked());
        EXPECT_TRUE (Parts::ringModButton (w).getLockIcon().isVisible());
        EXPECT_FALSE (Parts::inputKnob (w).isLocked());

        EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), mix);
        EXPECT_DOUBLE_EQ (Parts::mixKnob (w).getValue(), mixShown);
        EXPECT_EQ (p.getKelvaneParameters().ringModParameter->getValue(), 1.0f);
        EXPECT_TRUE (Parts::ringModButton (w).getToggleState());
        EXPECT_NE (p.getKelvaneParameters().inputParameter->getValue(), input) << "an unlocked knob takes a two-decimal value";

        // Whatever the messages and the next poll bring, the locked values stay.
        deliverMessages();
        // Timer 0 is the poll. Running it checks that syncing knobs with the parameters does not
        // bring back older values for locked controls.
        w.timerCallback (0);
        EXPECT_EQ (p.getKelvaneParameters().mixParameter->getValue(), mix);
        EXPECT_EQ (p.getKelvaneParameters().ringModParameter->getValue(), 1.0f);
        // Neither the restore nor the randomise rewrote the stored list.
        EXPECT_EQ (p.getViewSettings().lockedParameterList, "Mix|RingMod");

        // The next lock message writes the list from the controls: both stay.
        Parts::outputKnob (w).setLocked (true);
        w.getControlPanel().actionListenerCallback (messages::lockParameterUpdate);
        // Output and Mix are knobs, so they come first. DSPBypass and RingMod follow in toggle
        // order.
        EXPECT_EQ (p.getViewSettings().lockedParameterList, "Output|Mix|DSPBypass|RingMod");
        EXPECT_EQ (p.getViewSettings().lockedParameters, juce::StringArray ({ "Output", "Mix", "DSPBypass", "RingMod" }));

        // And the host's save carries them.
        juce::MemoryBlock state;
        p.getStateInformation (state);
        Kelvane reloaded;
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (reloaded.getViewSettings().lockedParameterList, "Output|Mix|DSPBypass|RingMod");

        Parts::removeLockableButton (w, bypassStandIn);
        close();
    }
}

TEST_F (WindowLockTest, APendingRestoreRunsOnceAndOnlyWhilePending)
{
    auto& p = makeProcessor();
    p.getViewSettings().lockedParameters = { "Mix", "Trip Sync" };
    p.getViewSettings().lockedParameterList = "Mix|Trip Sync";
    auto& w = open();

    // What the randomiser asks for first.
    w.getControlPanel().restoreLocksIfPending();
    EXPECT_FALSE (w.isTimerRunning (1));
    EXPECT_TRUE (Parts::mixKnob (w).isRandomLocked());
    EXPECT_TRUE (Parts::syncButton (w).isLocked());

    // Later the user's own unlock stands.
    Parts::mixKnob (w).setLocked (false);
    // With nothing pending, a second call does nothing, so it cannot undo the user's unlock.
    w.getControlPanel().restoreLocksIfPending();
    EXPECT_FALSE (Parts::mixKnob (w).isLocked());
}

TEST_F (WindowLockTest, RandomLockAndMidiLearnMessagesChangeNothing)
{
    auto& p = makeProcessor();
    p.getViewSettings().lockedParameters = { "Mix" };
    p.getViewSettings().lockedParameterList = "Mix";
    auto& w = open();
    Parts::outputKnob (w).setLocked (true);

    // Besides the random-lock and MIDI-learn messages, near-misses differing only in case, a
    // trailing space, a newline or being empty show that the lock messages match exactly.
    for (const char* message : { messages::lockRandomUpdate, messages::lockRandomAll, messages::unlockRandomAll,
                                 messages::midiLearning, messages::midiLearnCancel, messages::removeMidiLearned,
                                 "lockparameterupdate", "LockParameterAll ", "", "unLockParameterAll\n" })
    {
        w.getControlPanel().actionListenerCallback (message);
        EXPECT_EQ (p.getViewSettings().lockedParameterList, "Mix") << message;
        EXPECT_EQ (p.getViewSettings().lockedParameters, juce::StringArray ({ "Mix" })) << message;
        // No restore was triggered, and Output's unstored lock was neither written nor
        // overwritten.
        EXPECT_TRUE (w.isTimerRunning (1)) << message;
        EXPECT_TRUE (Parts::outputKnob (w).isLocked()) << message;
    }
}

TEST_F (WindowLockTest, ARebuildShowsTheLocksAgainASecondLater)
{
    auto& p = makeProcessor();
    openWithBypass();
    auto& w = *window;
    // The restore is used up first, so only the rebuild can start timer 1 again.
    w.timerCallback (1);

    Parts::resonanceKnob (w).handleMenuResult (menuId (tavric::ParameterMenu::Choice::lock));
    Parts::phaseButton (w).handleMenuResult (menuId (tavric::ParameterMenu::Choice::lock));
    deliverMessages();
    ASSERT_EQ (p.getViewSettings().lockedParameterList, "Resonance|DSPBypass|Trip Phase");

    // A brightness change builds the panel again: the knobs come back unlocked.
    w.buildParts();
    Parts::removeLockableButton (w, bypassStandIn);
    Parts::insertLockableButton (w, 0, bypassStandIn);
    EXPECT_FALSE (Parts::resonanceKnob (w).isLocked());
    ASSERT_TRUE (w.isTimerRunning (1));

    w.timerCallback (1);
    EXPECT_TRUE (Parts::resonanceKnob (w).isLocked());
    EXPECT_TRUE (Parts::resonanceKnob (w).getLockIcon().isVisible());
    EXPECT_TRUE (Parts::phaseButton (w).isLocked());
    // The restore reads the list but does not write it.
    EXPECT_EQ (p.getViewSettings().lockedParameterList, "Resonance|DSPBypass|Trip Phase");
}

TEST_F (WindowLockTest, ReopeningTheEditorShowsTheLocksOfTheSavedState)
{
    auto& p = makeProcessor();
    openWithBypass();
    // The pending restore runs before the lock, so the stored list comes only from the lock
    // message.
    window->timerCallback (1);
    Parts::toPanKnob (*window).handleMenuResult (menuId (tavric::ParameterMenu::Choice::lock));
    deliverMessages();
    Parts::removeLockableButton (*window, bypassStandIn);
    close();

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // A new processor loads the saved state, as a host would when the editor is reopened.
    makeProcessor().setStateInformation (state.getData(), (int) state.getSize());

    auto& w = open();
    // The reopened window shows no lock until its timer 1 restore runs.
    EXPECT_FALSE (Parts::toPanKnob (w).isLocked());
    w.timerCallback (1);
    EXPECT_TRUE (Parts::toPanKnob (w).isLocked());
    EXPECT_TRUE (Parts::toPanKnob (w).getLockIcon().isVisible());
}
}

namespace window_poll_tests
{
// Every locked toggle's padlock leaves each letter (and the keyboard icon) of
// both its pictures uncovered, and lies on no other control, with the
// keyboard shown or not.
TEST_F (WindowLockTest, PadlocksCoverNoLabelAndNoOtherControl)
{
    // The keyboard button changes which pictures and controls are shown, so both layouts are
    // checked.
    for (const bool midiMode : { false, true })
    {
        SCOPED_TRACE (midiMode ? "MIDI Mode" : "bands");
        // The previous window is closed before the processor is replaced.
        close();
        makeProcessor().getKelvaneParameters().midiModeParameter->setValueNotifyingHost (midiMode ? 1.0f : 0.0f);
        auto& w = open();
        // Handled directly, this message locks every control, so each toggle's padlock is visible.
        w.getControlPanel().actionListenerCallback (messages::lockParameterAll);

        for (auto* button : { &Parts::midiKeysButton (w), &Parts::ringModButton (w), &Parts::downsampleButton (w),
                              &Parts::slopeButton (w), &Parts::softClipButton (w), &Parts::tripOnButton (w),
                              &Parts::syncButton (w), &Parts::phaseButton (w) })
        {
            SCOPED_TRACE (button->getTitle().toStdString());
            const auto& icon = button->getLockIcon();
            ASSERT_TRUE (icon.isVisible());
            // The padlock is a child of the window, so its bounds share a coordinate space with
            // the button's position.
            ASSERT_EQ (icon.getParentComponent(), &w);
            const auto padlock = icon.getBounds();

            // The labels' ink: whatever differs from the face's fill inside the outline.
            for (const auto& picture : { button->getNormalImage(), button->getDownImage() })
            {
                ASSERT_TRUE (picture.isValid());
                // Image pixels per component pixel; for example, 2 for a picture drawn at double
                // size.
                const int scale = picture.getWidth() / button->getWidth();
                ASSERT_GE (scale, 1);
                // The face colour is sampled 2.5 component pixels in from the left edge at
                // mid-height, inside the outline.
                const auto fill = picture.getPixelAt (scale * 5 / 2, picture.getHeight() / 2);

                int ink = 0, covered = 0;
                // A two-component-pixel border is skipped so the outline does not count as ink.
                for (int y = 2 * scale; y < picture.getHeight() - 2 * scale; ++y)
                    for (int x = 2 * scale; x < picture.getWidth() - 2 * scale; ++x)
                    {
                        if (kelvane::testing::coloursMatch (picture.getPixelAt (x, y), fill, 24))
                            continue;

                        ++ink;
                        // Maps the pixel's centre to window coordinates. At scale 2, x = 10 gives
                        // button->getX() + 5.25.
                        const juce::Point<float> at (button->getX() + (x + 0.5f) / (float) scale,
                                                     button->getY() + (y + 0.5f) / (float) scale);
                        covered += padlock.toFloat().contains (at) ? 1 : 0;
                    }

                // More than 20 ink pixels means a label was really found, so zero covered is a
                // real result.
                EXPECT_GT (ink, 20);
                EXPECT_EQ (covered, 0) << "of " << ink << " label pixels, padlock at " << padlock.toString();
            }

            // Only its own button's clear top row, if any, may lie under it.
            for (auto* other : w.getChildren())
            {
                // Image components are skipped and may lie under a padlock.
                if (other == button || ! other->isVisible() || dynamic_cast<juce::ImageComponent*> (other) != nullptr)
                    continue;

                EXPECT_TRUE (other->getBoundsInParent().getIntersection (padlock).isEmpty())
                    << other->getTitle() << other->getName() << " at " << other->getBoundsInParent().toString();
            }

            const auto underButton = button->getBounds().getIntersection (padlock);
            // The overlap with its own button is either the whole padlock or at most one pixel
            // row.
            EXPECT_TRUE (underButton == padlock || underButton.getHeight() <= 1) << underButton.toString();
        }
    }
}
}
