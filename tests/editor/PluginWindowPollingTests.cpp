// The window's poll (timer 0): what a host or the audio thread changed shows
// within one poll, what the user holds stays, and a poll with nothing
// changed repaints nothing. Every time comes from the test's clock.

#include "WindowPollFixture.h"
#include "KelvaneProbe.h"

#include <cmath>
#include <limits>

namespace window_poll_tests
{
    using Engine = BandFilterEngineProbe;

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    static juce::Rectangle<int> boundsOf (juce::Component& c) { return c.getBounds(); }

//==============================================================================
TEST_F (WindowPollTest, ADraggedKnobKeepsTheUsersValueWhileTheOthersFollowTheHost)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& mix = Parts::mixKnob (w);
    auto& input = Parts::inputKnob (w);

    const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
    mix.mouseDown (mouseEventAt (mix, { 35.0f, 35.0f }));
    mix.mouseDrag (mouseEventAt (mix, { 35.0f, 60.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    const double dragged = mix.getValue();

    // The host automates both while the user holds MIX.
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (dragged > 0.5 ? 0.1f : 0.9f);
    p.getKelvaneParameters().inputParameter->setValueNotifyingHost (0.125f);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (p.getKelvaneParameters().ringModParameter->getValue() > 0.5f ? 0.0f : 1.0f);

    pollAt (now + 55.0);
    EXPECT_DOUBLE_EQ (mix.getValue(), dragged);
    EXPECT_NEAR (input.getValue(), 0.125, 1.0e-6);
    EXPECT_EQ (Parts::ringModButton (w).getToggleState(), p.getKelvaneParameters().ringModParameter->getValue() > 0.5f);

    // Released: the next poll brings it to the parameter.
    mix.mouseUp (mouseEventAt (mix, { 35.0f, 60.0f }, {}));
    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (0.3f);
    pollAt (now + 55.0);
    EXPECT_NEAR (mix.getValue(), 0.3, 1.0e-6);
}

// Nothing listens to the parameters: a change the host makes reaches the
// controls when the poll hands it over, not before.
TEST_F (WindowPollTest, AHostsChangeReachesTheControlsAtThePollNotBefore)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& mix = Parts::mixKnob (w);
    auto& slope = Parts::slopeButton (w);
    auto& bar = Parts::bar (w, 7);

    const double mixBefore = mix.getValue(), barBefore = bar.getValue();
    const bool slopeBefore = slope.getToggleState();
    const float mixNow = mixBefore > 0.5 ? 0.2f : 0.8f, barNow = barBefore > 0.5 ? 0.25f : 0.75f;

    p.getKelvaneParameters().mixParameter->setValueNotifyingHost (mixNow);
    p.getKelvaneParameters().slopeParameter->setValueNotifyingHost (slopeBefore ? 0.0f : 1.0f);
    p.getKelvaneParameters().bandLevelParameters[7]->setValueNotifyingHost (barNow);
    while (dispatchPendingMessage()) {}

    EXPECT_DOUBLE_EQ (mix.getValue(), mixBefore);
    EXPECT_EQ (slope.getToggleState(), slopeBefore);
    EXPECT_DOUBLE_EQ (bar.getValue(), barBefore);

    pollAt (now + 55.0);
    EXPECT_NEAR (mix.getValue(), mixNow, 1.0e-6);
    EXPECT_EQ (slope.getToggleState(), ! slopeBefore);
    EXPECT_NEAR (bar.getValue(), barNow, 1.0e-4);
}

TEST_F (WindowPollTest, EveryToggleFollowsItsParameterWithinOnePoll)
{
    auto& p = makeProcessor();
    auto& w = open();

    const std::pair<tavric::TavricButton*, juce::RangedAudioParameter*> toggles[] = {
        { &Parts::midiKeysButton (w), p.getKelvaneParameters().midiModeParameter },   { &Parts::ringModButton (w), p.getKelvaneParameters().ringModParameter },
        { &Parts::downsampleButton (w), p.getKelvaneParameters().downsampleParameter }, { &Parts::slopeButton (w), p.getKelvaneParameters().slopeParameter },
        { &Parts::softClipButton (w), p.getKelvaneParameters().softClipParameter },   { &Parts::tripOnButton (w), p.getKelvaneParameters().tripOnParameter },
        { &Parts::syncButton (w), p.getKelvaneParameters().tripSyncParameter },       { &Parts::phaseButton (w), p.getKelvaneParameters().tripPhaseParameter },
    };

    for (const float value : { 1.0f, 0.0f, 1.0f })
    {
        for (auto& [button, parameter] : toggles)
            parameter->setValueNotifyingHost (value);

        pollAt (now + 55.0);

        for (auto& [button, parameter] : toggles)
            EXPECT_EQ (button->getToggleState(), value > 0.5f) << parameter->getName (50) << " at " << value;
    }
}

TEST_F (WindowPollTest, MidiModeFromTheHostRelaysOutWithinOnePoll)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& shift = Parts::shiftButton (w);

    const struct
    {
        float value;
        int barHeight;
        bool keyboard;
    } steps[] = { { 1.0f, 212, true }, { 0.0f, 266, false }, { 1.0f, 212, true }, { 0.0f, 266, false } };

    for (auto& step : steps)
    {
        p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (step.value);
        pollAt (now + 55.0);

        for (int band = 0; band < 48; ++band)
            EXPECT_EQ (Parts::bar (w, band).getBounds(), juce::Rectangle<int> (49 + 18 * band, 102, 16, step.barHeight))
                << band << " at " << step.value;

        ASSERT_NE (Parts::keyboard (w), nullptr);
        EXPECT_EQ (Parts::keyboard (w)->isVisible(), step.keyboard) << step.value;
        EXPECT_EQ (shift.isEnabled(), ! step.keyboard) << step.value;
        EXPECT_EQ (shift.getTooltip(), step.keyboard ? "MIDI notes set the pitch in keyboard mode"
                                                     : "Shift band tuning by one semitone");
        EXPECT_EQ (Parts::midiKeysButton (w).getToggleState(), step.keyboard);
    }
}

// A host may leave an on/off parameter at exactly one half: the modes count
// it as on, as the processor does, while the toggles' pictures show off.
TEST_F (WindowPollTest, AtExactlyOneHalfTheModesAreOnWhileTheTogglesShowOff)
{
    auto& p = makeProcessor();
    auto& w = open();
    p.setRingModBands (0b11);

    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (0.5f);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (0.5f);
    ASSERT_EQ (p.getKelvaneParameters().midiModeParameter->getValue(), 0.5f);
    pollAt (now + 55.0);

    EXPECT_EQ (Parts::bar (w, 0).getHeight(), 212);
    EXPECT_TRUE (Parts::keyboard (w)->isVisible());
    EXPECT_FALSE (Parts::shiftButton (w).isEnabled());
    EXPECT_FALSE (Parts::midiKeysButton (w).getToggleState());

    EXPECT_TRUE (Parts::ringModActionButton (w).isVisible());
    EXPECT_TRUE ((bool) Parts::bar (w, 1).getProperties().getWithDefault (RetroLookAndFeel::ringModSelectedProperty, false));
    EXPECT_FALSE (Parts::ringModButton (w).getToggleState());

    // Just under one half: off.
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (0.4999f);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (0.4999f);
    pollAt (now + 55.0);
    EXPECT_EQ (Parts::bar (w, 0).getHeight(), 266);
    EXPECT_FALSE (Parts::ringModActionButton (w).isVisible());
}

//==============================================================================
TEST_F (WindowPollTest, BarsShowTheParametersWithoutTripDepthAndTheModulatedLevelsWithIt)
{
    auto& p = makeProcessor();
    auto& w = open();

    for (int band = 0; band < 48; ++band)
    {
        p.getKelvaneParameters().bandLevelParameters[(size_t) band]->setValueNotifyingHost ((float) (band + 1) / 50.0f);
        Engine::publishDisplayLfo (KelvaneProbe::engine (p), band, band % 2 == 0 ? 0.2f : 1.0f);
    }

    const struct
    {
        float depth;
        std::function<double (int band, double level)> expected;
    } cases[] = {
        { 0.0f, [] (int, double level) { return level; } },
        { 0.00005f, [] (int, double level) { return level; } },   // below the threshold
        { 0.5f, [] (int band, double level) { return band % 2 == 0 ? level * 0.6 : level; } },
        { 1.0f, [] (int band, double level) { return band % 2 == 0 ? level * 0.2 : level; } },
        { nan, [] (int, double level) { return level; } },
    };

    for (auto& c : cases)
    {
        Engine::publishDisplayTripDepth (KelvaneProbe::engine (p), c.depth);
        pollAt (now + 55.0);

        for (int band = 0; band < 48; ++band)
        {
            const double level = p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue();
            EXPECT_NEAR (Parts::bar (w, band).getValue(), c.expected (band, level), 2.0e-4)
                << "band " << band << ", depth " << c.depth;
        }
    }
}

TEST_F (WindowPollTest, InMidiModeTheBarsShowTheLevelsTheNotesGive)
{
    auto& p = makeProcessor();
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    auto& w = open();

    const struct
    {
        float published;
        double shown;
    } cases[] = {
        { 0.0f, 0.0 },       { 0.99f, 1.0 },     { 0.2475f, 0.5 },  { 5.0f, 1.0 },
        { -1.0f, 0.0 },      { nan, 0.0 },       { infinity, 1.0 }, { -infinity, 0.0 },
    };

    for (int band = 0; band < 48; ++band)
        Engine::publishDisplayLevel (KelvaneProbe::engine (p), band, cases[(size_t) band % std::size (cases)].published);

    Engine::publishDisplayTripDepth (KelvaneProbe::engine (p), 0.0f);
    pollAt (now + 55.0);

    for (int band = 0; band < 48; ++band)
        EXPECT_NEAR (Parts::bar (w, band).getValue(), cases[(size_t) band % std::size (cases)].shown, 2.0e-4) << band;

    // The modulator scales the notes' levels as it scales the parameters; a
    // modulator value that is not a number leaves the level alone.
    Engine::publishDisplayTripDepth (KelvaneProbe::engine (p), 0.5f);
    Engine::publishDisplayLevel (KelvaneProbe::engine (p), 0, 0.99f);
    Engine::publishDisplayLfo (KelvaneProbe::engine (p), 0, 0.0f);
    Engine::publishDisplayLevel (KelvaneProbe::engine (p), 1, 0.99f);
    Engine::publishDisplayLfo (KelvaneProbe::engine (p), 1, nan);
    pollAt (now + 55.0);
    EXPECT_NEAR (Parts::bar (w, 0).getValue(), 0.5, 2.0e-4);
    EXPECT_NEAR (Parts::bar (w, 1).getValue(), 1.0, 2.0e-4);
}

TEST_F (WindowPollTest, AStrokeOrAnAnalysisKeepsTheBarsFromThePoll)
{
    auto& p = makeProcessor();
    auto& w = open();
    Parts::bar (w, 7).setValue (0.9, juce::dontSendNotification);
    p.getKelvaneParameters().bandLevelParameters[7]->setValueNotifyingHost (0.1f);

    for (auto [drawing, analysing] : { std::pair { true, false }, std::pair { false, true } })
    {
        Parts::setBarsHeldBy (w, drawing, analysing);
        w.getBandField().updateBandSliders();
        EXPECT_DOUBLE_EQ (Parts::bar (w, 7).getValue(), 0.9) << drawing << analysing;
    }

    Parts::setBarsHeldBy (w, false, false);
    w.getBandField().updateBandSliders();
    EXPECT_NEAR (Parts::bar (w, 7).getValue(), 0.1, 2.0e-4);
}

TEST_F (WindowPollTest, TheTripPanDisplayMovesOnlyBeyondItsStep)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& display = Parts::tripPanDisplay (w);

    const struct
    {
        float published, shown;
    } steps[] = {
        { 0.5f, 0.5f }, { 0.5009f, 0.5f }, { 0.502f, 0.502f }, { 3.0f, 1.0f },
        { -infinity, -1.0f }, { nan, 0.0f }, { -0.25f, -0.25f },
    };

    for (auto& step : steps)
    {
        Engine::publishDisplayTripPan (KelvaneProbe::engine (p), step.published);
        pollAt (now + 55.0);
        EXPECT_FLOAT_EQ (display.getPanPosition(), step.shown) << step.published;
    }
}

//==============================================================================
TEST_F (WindowPollTest, RingModOffHidesRandomClearAndClearsEveryMark)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& action = Parts::ringModActionButton (w);
    const auto marked = [&w] (int band)
    { return (bool) Parts::bar (w, band).getProperties().getWithDefault (RetroLookAndFeel::ringModSelectedProperty, false); };

    p.setRingModBands (0b100101);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (1.0f);
    pollAt (now + 55.0);

    EXPECT_TRUE (action.isVisible());
    EXPECT_EQ (action.getButtonText(), "CLEAR");
    for (int band = 0; band < 48; ++band)
        EXPECT_EQ (marked (band), band == 0 || band == 2 || band == 5) << band;

    // Off from the host: the marks go, the mask stays.
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (0.0f);
    pollAt (now + 55.0);
    EXPECT_FALSE (action.isVisible());
    for (int band = 0; band < 48; ++band)
        EXPECT_FALSE (marked (band)) << band;
    EXPECT_EQ (p.getRingModBands(), 0b100101u);

    // On again with an empty mask.
    p.setRingModBands (0);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (1.0f);
    pollAt (now + 55.0);
    EXPECT_TRUE (action.isVisible());
    EXPECT_EQ (action.getButtonText(), "RANDOM");

    // The last band, and nothing past it.
    p.setRingModBands (~uint64_t (0));
    pollAt (now + 55.0);
    EXPECT_EQ (action.getButtonText(), "CLEAR");
    for (int band = 0; band < 48; ++band)
        EXPECT_TRUE (marked (band)) << band;
}

TEST_F (WindowPollTest, AHostSidePresetPathReachesTheDropDown)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& box = Parts::presetBox (w);

    const auto folder = documentsFolder().getChildFile ("Ovaltrix/Presets/Kelvane/User");
    const auto first = folder.getChildFile ("Glass Organ.qzp");
    const auto second = folder.getChildFile ("Sub Rattle.qzp");

    for (auto& preset : { first, second })
    {
        p.getViewSettings().presetPath = preset.getFullPathName();
        pollAt (now + 55.0);
        EXPECT_EQ (box.getShownName(), preset.getFileNameWithoutExtension());
        EXPECT_EQ (Parts::shownPresetPath (w), preset.getFullPathName());
    }
}

TEST_F (WindowPollTest, TheFlashHidesAtTheFirstPollAfterItsSecond)
{
    auto& w = open();
    auto& flash = Parts::flashLabel (w);

    now = 20000.0;
    click (Parts::softClipButton (w));
    ASSERT_TRUE (flash.isVisible());
    EXPECT_DOUBLE_EQ (Parts::flashUntil (w), 21000.0);

    pollAt (20999.9);
    EXPECT_TRUE (flash.isVisible());
    pollAt (21000.0);
    EXPECT_FALSE (flash.isVisible());
}

TEST_F (WindowPollTest, PanDimmingEndsAtTheFirstPollAfterItsSecond)
{
    auto& w = open();
    const auto dimmed = [&w] (int band)
    { return (bool) Parts::bar (w, band).getProperties().getWithDefault (RetroLookAndFeel::panBandDimmedProperty, false); };

    for (int band = 0; band < 48; band += 2)
        Parts::bar (w, band).getProperties().set (RetroLookAndFeel::panBandDimmedProperty, true);
    Parts::setPanDimming (w, 1, 31000.0);

    pollAt (30999.0);
    EXPECT_EQ (Parts::panDimParity (w), 1);
    EXPECT_TRUE (dimmed (0));

    pollAt (31000.0);
    EXPECT_EQ (Parts::panDimParity (w), -1);
    for (int band = 0; band < 48; ++band)
        EXPECT_FALSE (dimmed (band)) << band;
}

//==============================================================================
TEST_F (WindowPollTest, APollWithNothingChangedRepaintsNothing)
{
    auto& w = open();
    w.toggleCrt(); // off: no roll bar
    ASSERT_FALSE (w.isCrtOn());

    // The first polls take up what the build left to them.
    pollAt (now + 55.0);
    pollAt (now + 55.0);

    auto& repaints = recordRepaints();
    repaints.clear();
    for (int i = 0; i < 5; ++i)
    {
        pollAt (now + 55.0);
        EXPECT_TRUE (repaints.nothing()) << i << ": " << (repaints.areas.empty() ? juce::String ("whole")
                                                                                  : repaints.areas.front().toString());
    }

    stopRecording();
}

TEST_F (WindowPollTest, AChangeRepaintsOnlyWhatShowsIt)
{
    auto& p = makeProcessor();
    auto& w = open();
    w.toggleCrt();
    pollAt (now + 55.0);
    pollAt (now + 55.0);

    const auto strip = juce::Rectangle<int> (40, 370, 880, 15);
    const auto readout = boundsOf (Parts::bandReadoutLabel (w));

    const struct
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> allowed;
    } cases[] = {
        { "band 5", [&] { p.getKelvaneParameters().bandLevelParameters[5]->setValueNotifyingHost (0.77f); }, { boundsOf (Parts::bar (w, 5)) } },
        { "trip pan", [&] { Engine::publishDisplayTripPan (KelvaneProbe::engine (p), 0.6f); }, { boundsOf (Parts::tripPanDisplay (w)) } },
        { "shift", [&] { p.getKelvaneParameters().shiftParameter->setValueNotifyingHost (p.getKelvaneParameters().shiftParameter->getValue() > 0.7f ? 0.0f : 1.0f); },
          { strip, readout, boundsOf (Parts::shiftButton (w)) } },
        { "mix", [&] { p.getKelvaneParameters().mixParameter->setValueNotifyingHost (p.getKelvaneParameters().mixParameter->getValue() > 0.5f ? 0.2f : 0.8f); },
          { boundsOf (Parts::mixKnob (w)).expanded (0, 24) } },
        { "downsample", [&] { p.getKelvaneParameters().downsampleParameter->setValueNotifyingHost (p.getKelvaneParameters().downsampleParameter->getValue() > 0.5f ? 0.0f : 1.0f); },
          { boundsOf (Parts::downsampleButton (w)) } },
    };

    auto& repaints = recordRepaints();
    for (auto& c : cases)
    {
        repaints.clear();
        c.change();
        pollAt (now + 55.0);

        EXPECT_FALSE (repaints.nothing()) << c.what;
        for (auto& area : repaints.areas)
        {
            bool inside = false;
            for (auto& allowed : c.allowed)
                inside = inside || allowed.contains (area);
            EXPECT_TRUE (inside) << c.what << " repainted " << area.toString();
        }

        // And settled: the next poll repaints nothing.
        repaints.clear();
        pollAt (now + 55.0);
        EXPECT_TRUE (repaints.nothing()) << c.what;
    }

    stopRecording();
}

TEST_F (WindowPollTest, RetunedNotesRepaintTheBandFieldOnceAndNotANumberCountsAsNone)
{
    auto& p = makeProcessor();
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    auto& w = open();
    w.toggleCrt();
    pollAt (now + 55.0);

    auto& repaints = recordRepaints();
    const auto field = juce::Rectangle<int> (40, 102, 880, 283);

    const struct
    {
        float published;
        float shown;
        bool repaint;
    } steps[] = {
        { 523.25f, 523.25f, true }, { 523.25f, 523.25f, false }, { nan, 0.0f, true },
        { nan, 0.0f, false },       { 0.0f, 0.0f, false },       { 440.0f, 440.0f, true },
    };

    for (auto& step : steps)
    {
        repaints.clear();
        p.getDisplaySnapshot().publishRetunedFrequency (12, step.published);
        pollAt (now + 55.0);

        EXPECT_FLOAT_EQ (Parts::shownRetunedFrequency (w, 12), step.shown) << step.published;
        const bool fieldRepainted = std::any_of (repaints.areas.begin(), repaints.areas.end(),
                                                 [&] (auto& area) { return area == field; });
        EXPECT_EQ (fieldRepainted, step.repaint) << step.published;
    }

    // Outside MIDI Mode the retuned frequencies are not shown.
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (0.0f);
    pollAt (now + 55.0);
    EXPECT_EQ (Parts::shownRetunedFrequency (w, 12), 0.0f);

    stopRecording();
}

TEST_F (WindowPollTest, ShiftChangesFromTheHostReachTheButtonText)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& shift = Parts::shiftButton (w);

    for (int index : { 0, 2, 1 })
    {
        p.getKelvaneParameters().shiftParameter->setValueNotifyingHost (p.getKelvaneParameters().shiftParameter->getNormalisableRange().convertTo0to1 ((float) index));
        pollAt (now + 55.0);
        EXPECT_EQ (Parts::shownShiftIndex (w), index);
        EXPECT_EQ (shift.getButtonText(), p.getKelvaneParameters().shiftParameter->choices[index]);
    }
}

TEST_F (WindowPollTest, TimerZeroRunsAtTheProcessorsRefreshIntervalAndTimerOneOnceASecondAfterTheBuild)
{
    auto& p = makeProcessor();
    auto& w = open();

    EXPECT_TRUE (w.isTimerRunning (0));
    EXPECT_EQ (w.getTimerInterval (0), p.getViewSettings().guiRefreshInterval);
    EXPECT_TRUE (w.isTimerRunning (1));
    EXPECT_EQ (w.getTimerInterval (1), 1000);

    w.timerCallback (1);
    EXPECT_FALSE (w.isTimerRunning (1));
    EXPECT_TRUE (w.isTimerRunning (0));

    w.buildParts();
    EXPECT_TRUE (w.isTimerRunning (1));
}
}
