/*
 * Tests for the plugin window's layout, parameter bindings, host gesture reporting, palette and
 * CRT looks, overlays and background rebuilds. Each test opens a window with open(), sometimes
 * after writing settings or setting parameters on a processor from makeProcessor(). It then finds
 * controls through the WindowParts accessors and drives them with click() or synthetic mouse
 * events. Tests that check host traffic add a HostEventLog as a processor listener and remove it
 * again after close(), so its counts cover the window's whole life, including what close() sends.
 * Settings text is written before open() so the window reads it when built.
 */
#include "editor/ButtonImages.h"
#include "editor/KelvanePluginWindow.h"
#include "toolkit/TavricLookAndFeel.h"

#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "TestFiles.h"

#include "DesignPalettes.h"
#include "KelvaneProbe.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace plugin_window_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using Parts = WindowParts;

    using HostRecorder = HostEventLog;

    // Fixture for every test below; it adds only a way to read back what the window saved.
    class PluginWindowTest : public WindowTest
    {
    protected:
        // Reads the product settings file fresh on each call, so a check made just after
        // cyclePalette or toggleCrt sees what that call wrote.
        static juce::String productSettingsText() { return productSettingsFile().loadFileAsString(); }
    };

    // Counts only direct children of parent that match isType; grandchildren are not counted. The
    // tests use it to catch controls added twice, or placed in a sub-component, after a rebuild.
    static int childrenOfType (juce::Component& parent, const std::function<bool (juce::Component*)>& isType)
    {
        int count = 0;
        for (auto* child : parent.getChildren())
            count += isType (child) ? 1 : 0;
        return count;
    }

//==============================================================================
TEST_F (PluginWindowTest, EveryControlSitsWhereTheLayoutTableSays)
{
    // The window is placed at its parent's origin at a fixed 960 x 530 size and paints its own
    // full background.
    auto& w = open();
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 960, 530));
    EXPECT_TRUE (w.isOpaque());

    // Each row binds a reference to the live control, so the loop below checks the control's
    // current bounds and that the window is its direct parent, not some nested panel.
    const struct
    {
        const char* name;
        juce::Component& control;
        juce::Rectangle<int> bounds;
    } table[] = {
        { "band readout", Parts::bandReadoutLabel (w), { 51, 64, 359, 28 } },
        { "RANDOM/CLEAR", Parts::ringModActionButton (w), { 418, 68, 48, 20 } },
        { "RING MOD", Parts::ringModButton (w), { 474, 64, 104, 28 } },
        { "DOWNSAMPLE", Parts::downsampleButton (w), { 586, 64, 104, 28 } },
        { "MIDI keys", Parts::midiKeysButton (w), { 698, 64, 46, 28 } },
        { "FLIP", Parts::flipButton (w), { 752, 64, 46, 28 } },
        { "ANALYZE", Parts::analyseButton (w), { 806, 64, 104, 28 } },
        { "bar 0", Parts::bar (w, 0), { 49, 102, 16, 266 } },
        { "bar 1", Parts::bar (w, 1), { 67, 102, 16, 266 } },
        { "bar 23", Parts::bar (w, 23), { 463, 102, 16, 266 } },
        { "bar 47", Parts::bar (w, 47), { 895, 102, 16, 266 } },
        { "keyboard", *Parts::keyboard (w), { 49, 338, 862, 47 } },
        { "SOFT CLIP", Parts::softClipButton (w), { 25, 397, 58, 14 } },
        { "flash", Parts::flashLabel (w), { 190, 397, 39, 14 } },
        { "trip ON/OFF", Parts::tripOnButton (w), { 497, 397, 34, 14 } },
        { "SYNC", Parts::syncButton (w), { 535, 397, 36, 14 } },
        { "PHASE", Parts::phaseButton (w), { 701, 397, 34, 14 } },
        { "trip pan", Parts::tripPanDisplay (w), { 739, 397, 34, 14 } },
        { "INPUT", Parts::inputKnob (w), { 20, 415, 70, 70 } },
        { "OUTPUT", Parts::outputKnob (w), { 92, 415, 70, 70 } },
        { "MIX", Parts::mixKnob (w), { 164, 415, 70, 70 } },
        { "SHIFT", Parts::shiftButton (w), { 254, 435, 58, 30 } },
        { "SLOPE", Parts::slopeButton (w), { 320, 435, 74, 30 } },
        { "RESONANCE", Parts::resonanceKnob (w), { 402, 415, 70, 70 } },
        { "SPEED", Parts::speedKnob (w), { 492, 415, 70, 70 } },
        { "INTENSITY", Parts::intensityKnob (w), { 564, 415, 70, 70 } },
        { "SHAPE", Parts::shapeKnob (w), { 636, 415, 70, 70 } },
        { "TO PAN", Parts::toPanKnob (w), { 708, 415, 70, 70 } },
        { "EVEN", Parts::panEvenKnob (w), { 798, 415, 70, 70 } },
        { "ODD", Parts::panOddKnob (w), { 870, 415, 70, 70 } },
    };

    for (auto& row : table)
    {
        EXPECT_EQ (row.control.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (row.control.getParentComponent(), &w) << row.name;
    }

    // Bars are 16 px wide on an 18 px pitch. For example, band 23 starts at 49 + 18 * 23 = 463,
    // and band 47 starts at 895 and ends at 911, the same right edge as the keyboard (49 + 862).
    for (int band = 0; band < 48; ++band)
        EXPECT_EQ (Parts::bar (w, band).getBounds(), juce::Rectangle<int> (49 + 18 * band, 102, 16, 266)) << band;

    // With MIDI mode off, the keyboard and the flash label both exist but start hidden.
    EXPECT_FALSE (Parts::keyboard (w)->isVisible());
    EXPECT_FALSE (Parts::flashLabel (w).isVisible());

    // Captions, centred under their controls; SLOPE's is wider.
    const struct
    {
        const char* text;
        juce::Rectangle<int> bounds;
    } captions[] = {
        { "INPUT", { 20, 486, 70, 18 } },      { "OUTPUT", { 92, 486, 70, 18 } },
        { "MIX", { 164, 486, 70, 18 } },       { "SHIFT", { 248, 486, 70, 18 } },
        { "SLOPE", { 311, 486, 92, 18 } },     { "RESONANCE", { 402, 486, 70, 18 } },
        { "SPEED", { 492, 486, 70, 18 } },     { "INTENSITY", { 564, 486, 70, 18 } },
        { "SHAPE", { 636, 486, 70, 18 } },     { "TO PAN", { 708, 486, 70, 18 } },
        { "EVEN", { 798, 486, 70, 18 } },      { "ODD", { 870, 486, 70, 18 } },
    };

    // The captions come back in the same order as the table above; ASSERT stops the test before
    // indexing a shorter list.
    const auto& labels = Parts::controlLabels (w);
    ASSERT_EQ (labels.size(), 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (labels[i]->getText(), captions[i].text);
        EXPECT_EQ (labels[i]->getBounds(), captions[i].bounds) << captions[i].text;
        EXPECT_TRUE (labels[i]->isVisible());
    }

    // Padlocks sit at the controls' top-left corners, but for the toggles
    // whose labels fill that corner: theirs sit on the toggle's top edge.
    for (auto* knob : Parts::lockableKnobs (w))
        EXPECT_EQ (knob->getLockIcon().getBounds(), juce::Rectangle<int> (knob->getX() + 2, knob->getY() + 2, 13, 13));

    // These toggles carry the padlock 2 px in from their left edge but 12 px above their top. For
    // example, DOWNSAMPLE's top is 64, so its padlock is at y 52, and SOFT CLIP's top is 397, so
    // its padlock is at 385. RING MOD keeps the knob rule: 474 + 2, 64 + 2.
    const std::pair<tavric::TavricButton*, juce::Rectangle<int>> padlocks[] = {
        { &Parts::ringModButton (w), { 476, 66, 13, 13 } },    { &Parts::downsampleButton (w), { 588, 52, 13, 13 } },
        { &Parts::midiKeysButton (w), { 700, 52, 13, 13 } },   { &Parts::slopeButton (w), { 322, 423, 13, 13 } },
        { &Parts::softClipButton (w), { 27, 385, 13, 13 } },   { &Parts::tripOnButton (w), { 499, 385, 13, 13 } },
        { &Parts::syncButton (w), { 537, 385, 13, 13 } },      { &Parts::phaseButton (w), { 703, 385, 13, 13 } },
        { &Parts::bypassButton (w), { 921, 14, 13, 13 } },
    };

    // Equal sizes plus the membership check below mean the lockable list is exactly these nine
    // toggles, with none missing or extra.
    ASSERT_EQ (Parts::lockableButtons (w).size(), (int) std::size (padlocks));
    for (auto& [button, bounds] : padlocks)
    {
        EXPECT_TRUE (Parts::lockableButtons (w).contains (button)) << button->getTitle();
        EXPECT_EQ (button->getLockIcon().getBounds(), bounds) << button->getTitle();
    }
}

// MIDI mode is switched on in the parameter before open(), so the window is built in that mode
// rather than switched into it. The bars shrink from 266 to 212 px, so they end at 314, above the
// keyboard at y 338.
TEST_F (PluginWindowTest, MidiModeShortensTheBarsAndShowsTheKeyboard)
{
    makeProcessor().getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    auto& w = open();

    for (int band = 0; band < 48; ++band)
        EXPECT_EQ (Parts::bar (w, band).getBounds(), juce::Rectangle<int> (49 + 18 * band, 102, 16, 212)) << band;

    ASSERT_NE (Parts::keyboard (w), nullptr);
    EXPECT_TRUE (Parts::keyboard (w)->isVisible());
    EXPECT_EQ (Parts::keyboard (w)->getBounds(), juce::Rectangle<int> (49, 338, 862, 47));
    EXPECT_TRUE (Parts::midiKeysButton (w).getToggleState());
    // SHIFT is disabled while MIDI mode is on and enabled again when MIDI mode is off.
    EXPECT_FALSE (Parts::shiftButton (w).isEnabled());

    // Switched off with its button: the window relays out at once.
    click (Parts::midiKeysButton (w));
    // The click writes the parameter straight away: it reads below 0.5, and the heights below are
    // checked without running the message loop.
    EXPECT_LT (processor->getKelvaneParameters().midiModeParameter->getValue(), 0.5f);

    for (int band = 0; band < 48; ++band)
        EXPECT_EQ (Parts::bar (w, band).getHeight(), 266) << band;

    EXPECT_FALSE (Parts::keyboard (w)->isVisible());
    EXPECT_TRUE (Parts::shiftButton (w).isEnabled());

    // A second click returns to MIDI mode, so the relayout works in both directions.
    click (Parts::midiKeysButton (w));
    EXPECT_EQ (Parts::bar (w, 47).getHeight(), 212);
    EXPECT_TRUE (Parts::keyboard (w)->isVisible());
}

// buildParts runs twice more on a window open() already showed. The counts and child tallies below
// prove that each rebuild replaces parts instead of stacking new copies.
TEST_F (PluginWindowTest, RebuildingTwiceKeepsEachControlOnceAndOneKeyboard)
{
    auto& w = open();

    for (int round = 0; round < 2; ++round)
    {
        w.buildParts();
    }

    const auto& knobs = Parts::lockableKnobs (w);
    const auto& buttons = Parts::lockableButtons (w);

    // The header's Bypass button joins the toggles with the header itself.
    EXPECT_EQ (knobs.size(), 10);
    // Nine toggles: the eight body toggles plus the header's Bypass button.
    EXPECT_EQ (buttons.size(), 9);
    // Copying into a set removes duplicates, so a size of 10 (and 9 below) shows that every
    // pointer is distinct.
    EXPECT_EQ (std::set<tavric::TavricKnob*> (knobs.begin(), knobs.end()).size(), 10u);
    EXPECT_EQ (std::set<tavric::TavricButton*> (buttons.begin(), buttons.end()).size(), 9u);

    // Build order: it fixes the lock list and the randomiser's draws.
    const std::vector<juce::Component*> knobOrder { &Parts::inputKnob (w), &Parts::outputKnob (w), &Parts::mixKnob (w),
                                                    &Parts::resonanceKnob (w), &Parts::speedKnob (w), &Parts::shapeKnob (w),
                                                    &Parts::intensityKnob (w), &Parts::toPanKnob (w),
                                                    &Parts::panOddKnob (w), &Parts::panEvenKnob (w) };
    // The order does not follow the layout from left to right: SHAPE comes before INTENSITY, and
    // ODD before EVEN.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ ((juce::Component*) knobs[i], knobOrder[(size_t) i]) << i;

    const std::vector<juce::Component*> buttonOrder { &Parts::midiKeysButton (w), &Parts::ringModButton (w),
                                                      &Parts::downsampleButton (w), &Parts::slopeButton (w),
                                                      &Parts::softClipButton (w), &Parts::tripOnButton (w),
                                                      &Parts::syncButton (w), &Parts::phaseButton (w) };
    // Bypass comes first, so the body toggles fill positions 1 to 8.
    EXPECT_EQ ((juce::Component*) buttons[0], &Parts::bypassButton (w)); // the header is built first
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((juce::Component*) buttons[i + 1], buttonOrder[(size_t) i]) << i;

    EXPECT_EQ (Parts::controlLabels (w).size(), 12);
    // Direct Label children must be exactly 15. A duplicated caption, readout, flash or title
    // would raise the count.
    EXPECT_EQ (childrenOfType (w, [] (juce::Component* c) { return dynamic_cast<juce::Label*> (c) != nullptr; }),
               12 + 3); // the captions, the readout, the flash and the header's title
    // Exactly one keyboard survives the rebuilds.
    EXPECT_EQ (childrenOfType (w, [] (juce::Component* c) { return dynamic_cast<BandKeyboard*> (c) != nullptr; }), 1);
}

TEST_F (PluginWindowTest, ControlsAreBoundToTheirParameters)
{
    auto& p = makeProcessor();
    auto& w = open();

    // Binding is checked by pointer identity with the processor's own parameter objects, not by
    // name or value.
    const std::pair<tavric::TavricKnob*, juce::RangedAudioParameter*> knobs[] = {
        { &Parts::inputKnob (w), p.getKelvaneParameters().inputParameter },           { &Parts::outputKnob (w), p.getKelvaneParameters().outputParameter },
        { &Parts::mixKnob (w), p.getKelvaneParameters().mixParameter },               { &Parts::resonanceKnob (w), p.getKelvaneParameters().resonanceParameter },
        { &Parts::speedKnob (w), p.getKelvaneParameters().tripSpeedParameter },       { &Parts::shapeKnob (w), p.getKelvaneParameters().tripShapeParameter },
        { &Parts::intensityKnob (w), p.getKelvaneParameters().tripIntensityParameter }, { &Parts::toPanKnob (w), p.getKelvaneParameters().tripToPanParameter },
        { &Parts::panOddKnob (w), p.getKelvaneParameters().panOddParameter },         { &Parts::panEvenKnob (w), p.getKelvaneParameters().panEvenParameter },
    };
    for (auto& [knob, parameter] : knobs)
    {
        ASSERT_NE (parameter, nullptr);
        // getName (50) caps the parameter name at 50 characters in the failure message.
        EXPECT_EQ (knob->getParameter(), parameter) << parameter->getName (50);
    }

    const std::pair<tavric::TavricButton*, juce::RangedAudioParameter*> buttons[] = {
        { &Parts::midiKeysButton (w), p.getKelvaneParameters().midiModeParameter }, { &Parts::ringModButton (w), p.getKelvaneParameters().ringModParameter },
        { &Parts::downsampleButton (w), p.getKelvaneParameters().downsampleParameter }, { &Parts::slopeButton (w), p.getKelvaneParameters().slopeParameter },
        { &Parts::softClipButton (w), p.getKelvaneParameters().softClipParameter }, { &Parts::tripOnButton (w), p.getKelvaneParameters().tripOnParameter },
        { &Parts::syncButton (w), p.getKelvaneParameters().tripSyncParameter },     { &Parts::phaseButton (w), p.getKelvaneParameters().tripPhaseParameter },
    };
    for (auto& [button, parameter] : buttons)
    {
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (button->getParameter(), parameter) << parameter->getName (50);
        // Each toggle's normal image is exactly twice the toggle's width; for example, RING MOD at
        // 104 px has a 208 px image.
        EXPECT_EQ (button->getWidth() * 2, button->getNormalImage().getWidth()) << parameter->getName (50);
    }

    EXPECT_EQ (Parts::shiftButton (w).getParameter(), p.getKelvaneParameters().shiftParameter);
    EXPECT_EQ (Parts::analyseButton (w).getButtonText(), "ANALYZE");
    EXPECT_EQ (Parts::ringModActionButton (w).getComponentID(), "ringModAction");
    EXPECT_EQ (Parts::flipButton (w).getTooltip(), "Invert each band level: 90% becomes 10%");
    EXPECT_EQ (Parts::midiKeysButton (w).getTooltip(), "Retune the closest band to each MIDI note");

    for (int band = 0; band < 48; ++band)
    {
        auto& bar = Parts::bar (w, band);
        // Each bar starts showing its band parameter's current normalised value.
        EXPECT_FLOAT_EQ ((float) bar.getValue(), p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue()) << band;
        bool self = true, children = true;
        bar.getInterceptsMouseClicks (self, children);
        // Both flags must come back false. The bars take no mouse clicks themselves, and neither
        // do their children.
        EXPECT_FALSE (self || children) << band;
    }
}

// The band-5 slot is set to null through the probe before open(), so the window is built without
// that parameter. The real pointer is kept in band5 so the test can still read its value and put
// it back.
TEST_F (PluginWindowTest, AMissingBandParameterLeavesItsBarAtHalfAndUnbound)
{
    auto& p = makeProcessor();
    auto* band5 = p.getKelvaneParameters().bandLevelParameters[5];
    band5->setValueNotifyingHost (0.9f);
    KelvaneProbe::parameters (p).bandLevelParameters[5] = nullptr;

    auto& w = open();
    auto& bar = Parts::bar (w, 5);
    // A bar without a parameter starts at 0.5, not at the parameter's 0.9.
    EXPECT_DOUBLE_EQ (bar.getValue(), 0.5);

    bar.setValue (0.2, juce::sendNotificationSync);
    // The bar still reacts to the wheel: its value moves off 0.2. The parameter stays at 0.9, and
    // no gesture is left open.
    bar.mouseWheelMove (mouseEventAt (bar, { 8.0f, 100.0f }, {}), wheel (1.0f));
    EXPECT_NE (bar.getValue(), 0.2);
    EXPECT_FLOAT_EQ (band5->getValue(), 0.9f);
    EXPECT_EQ (w.countOpenGestures(), 0);

    // Its neighbours are still bound.
    Parts::bar (w, 6).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getKelvaneParameters().bandLevelParameters[6]->getValue(), 0.25f);

    // The slot is restored only after the window is closed, so the window never sees the pointer
    // come back.
    close();
    KelvaneProbe::parameters (p).bandLevelParameters[5] = band5;
}

TEST_F (PluginWindowTest, EveryUserChangeReachesTheHostInsideOneGesture)
{
    auto& p = makeProcessor();
    // Registered before open(), so every begin, change and end the window sends is recorded.
    HostRecorder host;
    p.addListener (&host);
    auto& w = open();

    // A knob drag.
    auto& mix = Parts::mixKnob (w);
    const auto mixBefore = p.getKelvaneParameters().mixParameter->getValue();
    {
        // The held left button lasts only for the two drags; it is released before mouseUp, as
        // with a real release. The drag moves 60 px down across the 70 px knob.
        const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
        mix.mouseDown (mouseEventAt (mix, { 35.0f, 35.0f }));
        mix.mouseDrag (mouseEventAt (mix, { 35.0f, 65.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
        mix.mouseDrag (mouseEventAt (mix, { 35.0f, 95.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
        // Exactly one gesture is open in the middle of a drag, however many drag steps arrive.
        EXPECT_EQ (w.countOpenGestures(), 1);
    }
    mix.mouseUp (mouseEventAt (mix, { 35.0f, 95.0f }, {}));
    EXPECT_NE (p.getKelvaneParameters().mixParameter->getValue(), mixBefore);

    // A toggle click.
    const auto ringModBefore = p.getKelvaneParameters().ringModParameter->getValue();
    click (Parts::ringModButton (w));
    EXPECT_NE (p.getKelvaneParameters().ringModParameter->getValue(), ringModBefore);

    // A bar's own change: the wheel.
    auto& bar = Parts::bar (w, 10);
    const auto barBefore = p.getKelvaneParameters().bandLevelParameters[10]->getValue();
    bar.mouseWheelMove (mouseEventAt (bar, { 8.0f, 100.0f }, {}), wheel (1.0f));
    EXPECT_NE (p.getKelvaneParameters().bandLevelParameters[10]->getValue(), barBefore);

    const auto mixIndex = p.getKelvaneParameters().mixParameter->getParameterIndex();
    const auto ringModIndex = p.getKelvaneParameters().ringModParameter->getParameterIndex();
    const auto barIndex = p.getKelvaneParameters().bandLevelParameters[10]->getParameterIndex();

    // Each interaction may send several changes but exactly one begin per parameter, and every
    // change must fall between a begin and its end.
    EXPECT_GT (host.count ('c', mixIndex), 0);
    EXPECT_EQ (host.count ('b', mixIndex), 1);
    EXPECT_EQ (host.count ('c', ringModIndex), 1);
    EXPECT_EQ (host.count ('b', ringModIndex), 1);
    EXPECT_GT (host.count ('c', barIndex), 0);
    EXPECT_EQ (host.count ('b', barIndex), 1);
    EXPECT_TRUE (host.everyChangeInsideAGesture());
    // Nothing is left open once the drag ended, the click finished and the wheel settled.
    EXPECT_EQ (w.countOpenGestures(), 0);

    close();
    p.removeListener (&host);
}

TEST_F (PluginWindowTest, ClosingMidDragEndsTheOpenGestureOnce)
{
    auto& p = makeProcessor();
    HostRecorder host;
    p.addListener (&host);
    auto& w = open();

    // The left button stays held until the end of the test, so the knob drag is never released by
    // a mouseUp; only close() can end it.
    const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);

    auto& input = Parts::inputKnob (w);
    input.mouseDown (mouseEventAt (input, { 35.0f, 35.0f }));
    input.mouseDrag (mouseEventAt (input, { 35.0f, 0.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));

    // A bar's wheel gesture left open, as a drag of the band area leaves them.
    auto& bar = Parts::bar (w, 3);
    ASSERT_NE (Parts::bandAttachment (w, 3), nullptr);
    // A bar gesture is opened by hand and left open, beside the knob's.
    Parts::bandAttachment (w, 3)->beginGesture();
    bar.setValue (0.75, juce::sendNotificationSync);

    EXPECT_EQ (w.countOpenGestures(), 2);
    // Closing with two gestures open must send each its end exactly once, as the end counts of 1
    // below show.
    close();

    const auto inputIndex = p.getKelvaneParameters().inputParameter->getParameterIndex();
    const auto barIndex = p.getKelvaneParameters().bandLevelParameters[3]->getParameterIndex();
    EXPECT_GT (host.count ('c', inputIndex), 0);
    EXPECT_EQ (host.count ('b', inputIndex), 1);
    EXPECT_EQ (host.count ('e', inputIndex), 1);
    EXPECT_EQ (host.count ('e', barIndex), 1);
    EXPECT_TRUE (host.everyChangeInsideAGesture());

    p.removeListener (&host);
}

// The first end has no matching begin and is dropped. Next come two begins and one end, which
// leaves one gesture open. close() ends that one. The host therefore sees 2 begins and 2 ends: one
// end from endGesture and one from close().
TEST_F (PluginWindowTest, AnEndWithoutItsBeginNeverReachesTheHost)
{
    auto& p = makeProcessor();
    HostRecorder host;
    p.addListener (&host);
    auto& w = open();
    auto* mix = Parts::knobAttachment (w, Parts::mixKnob (w));
    ASSERT_NE (mix, nullptr);
    ASSERT_EQ (&mix->getParameter(), p.getKelvaneParameters().mixParameter);

    mix->endGesture();
    mix->beginGesture();
    mix->beginGesture();
    mix->endGesture();
    EXPECT_EQ (w.countOpenGestures(), 1);
    close();

    const auto mixIndex = p.getKelvaneParameters().mixParameter->getParameterIndex();
    EXPECT_EQ (host.count ('b', mixIndex), 2);
    EXPECT_EQ (host.count ('e', mixIndex), 2);
    p.removeListener (&host);
}

// A gesture the window opened and closed is gone from its open set: an end
// that comes after the pair (a slider's drag end twice, a late callback) is
// not the host's business.
TEST_F (PluginWindowTest, AStrayEndAfterAClosedPairNeverReachesTheHost)
{
    auto& p = makeProcessor();
    HostRecorder host;
    p.addListener (&host);
    auto& w = open();

    auto& input = Parts::inputKnob (w);
    auto& slope = Parts::slopeButton (w);
    auto& bar = Parts::bar (w, 5);
    auto* inputAttachment = Parts::knobAttachment (w, input);
    auto* slopeAttachment = Parts::buttonAttachment (w, slope);
    auto* barAttachment = Parts::bandAttachment (w, 5);
    auto* mixAttachment = Parts::knobAttachment (w, Parts::mixKnob (w));
    ASSERT_TRUE (inputAttachment != nullptr && slopeAttachment != nullptr && barAttachment != nullptr
                 && mixAttachment != nullptr);

    // Each route uses its own parameter, so the per-index host counts of one route are untouched
    // by the others.
    const struct
    {
        const char* what;
        juce::AudioProcessorParameter* parameter;
        std::function<void()> pair, strayEnd;
    } routes[] = {
        { "a knob's drag", p.getKelvaneParameters().inputParameter,
          [&]
          {
              const ScopedModifiers held (juce::ModifierKeys::leftButtonModifier);
              input.mouseDown (mouseEventAt (input, { 35.0f, 35.0f }));
              input.mouseDrag (mouseEventAt (input, { 35.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
              input.mouseUp (mouseEventAt (input, { 35.0f, 10.0f }, juce::ModifierKeys(), 1, true));
          },
          [&]
          {
              // The stray end comes both through the control panel's drag-end callback and
              // straight through the attachment.
              w.getControlPanel().sliderDragEnded (&input);
              inputAttachment->endGesture();
          } },
        { "a toggle's click", slope.getParameter(),
          [&] { click (slope); },
          [&] { slopeAttachment->endGesture(); } },
        { "a bar's own drag", p.getKelvaneParameters().bandLevelParameters[5],
          [&]
          {
              // The scoped notification reports a drag start and a drag end around setValue, as a
              // user's drag of the bar would.
              const juce::Slider::ScopedDragNotification drag (bar);
              bar.setValue (0.25, juce::sendNotificationSync);
          },
          [&] { barAttachment->endGesture(); } },
        { "a pair through an attachment", p.getKelvaneParameters().mixParameter,
          [&]
          {
              mixAttachment->beginGesture();
              // A value set inside an explicit begin/end pair on the attachment.
              mixAttachment->getAttachment().setValueAsPartOfGesture (0.3f);
              mixAttachment->endGesture();
          },
          [&] { mixAttachment->endGesture(); } },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.what);
        ASSERT_NE (route.parameter, nullptr);
        const auto index = route.parameter->getParameterIndex();

        route.pair();
        ASSERT_EQ (host.count ('b', index), 1);
        ASSERT_EQ (host.count ('e', index), 1);
        EXPECT_EQ (w.countOpenGestures(), 0);

        // Run twice: neither stray end may reach the host, and the open-gesture count must not go
        // below zero.
        route.strayEnd();
        route.strayEnd();
        EXPECT_EQ (host.count ('e', index), 1);
        EXPECT_EQ (w.countOpenGestures(), 0);

        // And the next pair is still a pair.
        route.pair();
        EXPECT_EQ (host.count ('b', index), 2);
        EXPECT_EQ (host.count ('e', index), 2);
    }

    close();
    EXPECT_TRUE (host.everyChangeInsideAGesture());
    p.removeListener (&host);
}

TEST_F (PluginWindowTest, SoftClipFlashesItsNewState)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& flash = Parts::flashLabel (w);
    // The starting state is read rather than assumed, so the test holds whichever default soft
    // clip has.
    const bool wasOn = p.getKelvaneParameters().softClipParameter->getValue() > 0.5f;

    const auto before = juce::Time::getMillisecondCounterHiRes();
    click (Parts::softClipButton (w));
    EXPECT_TRUE (flash.isVisible());
    EXPECT_EQ (flash.getText(), wasOn ? "OFF!" : "ON!");
    EXPECT_EQ (p.getKelvaneParameters().softClipParameter->getValue() > 0.5f, ! wasOn);
    // The flash deadline is about one second after the click: it lies between the time before the
    // click plus 1000 ms and the time after it plus 1000 ms.
    EXPECT_GE (Parts::flashUntil (w), before + 1000.0);
    EXPECT_LE (Parts::flashUntil (w), juce::Time::getMillisecondCounterHiRes() + 1000.0);

    click (Parts::softClipButton (w));
    // The second click shows the opposite text, so the flash always follows the new state.
    EXPECT_EQ (flash.getText(), wasOn ? "ON!" : "OFF!");

    // Other toggles do not flash.
    flash.setVisible (false);
    click (Parts::syncButton (w));
    EXPECT_FALSE (flash.isVisible());
}

//==============================================================================
TEST_F (PluginWindowTest, StoredPaletteIsClampedWhenRead)
{
    // Stored palette text is clamped to 0..6: 9 and the 11-digit value become 6, -2 becomes 0, and
    // text that is not a number reads as 0.
    const struct
    {
        const char* stored;
        int expected;
    } cases[] = { { "9", 6 }, { "-2", 0 }, { "3", 3 }, { "99999999999", 6 }, { "junk", 0 } };

    for (auto& c : cases)
    {
        // Written before makeProcessor() and open(), so each new window reads this value.
        writeProductSettings (std::string ("QZ-KelvanePalette=\"") + c.stored + "\"");
        makeProcessor();
        auto& w = open();
        EXPECT_EQ (w.getPaletteIndex(), c.expected) << c.stored;
        // Colours follow the clamped index, not the stored text.
        EXPECT_EQ (w.currentPaletteColours(), crtPaletteColours (c.expected)) << c.stored;
        close();
    }
}

TEST_F (PluginWindowTest, CyclingWrapsBothWaysAndIsSaved)
{
    auto& w = open();
    ASSERT_EQ (w.getPaletteIndex(), 0);

    // From 0, a step of -1 wraps to 6, and a step of +1 from 6 wraps back to 0. Each step is
    // written to the settings file at once.
    w.cyclePalette (-1);
    EXPECT_EQ (w.getPaletteIndex(), 6);
    EXPECT_TRUE (productSettingsText().contains ("QZ-KelvanePalette=\"6\"")) << productSettingsText();

    w.cyclePalette (1);
    EXPECT_EQ (w.getPaletteIndex(), 0);
    EXPECT_TRUE (productSettingsText().contains ("QZ-KelvanePalette=\"0\""));

    // setPalette is also kept: the next window opens on palette 4.
    w.setPalette (4);
    EXPECT_EQ (w.getPaletteIndex(), 4);

    // The next window opens where this one left off.
    close();
    EXPECT_EQ (open().getPaletteIndex(), 4);
}

TEST_F (PluginWindowTest, ApplyingAPaletteRecoloursTheControls)
{
    auto& w = open();
    w.setPalette (1);

    const auto colours = crtPaletteColours (1);
    // F is the palette's foreground and S its secondary colour; every check below uses one or the
    // other.
    const auto F = colours.foreground, S = colours.secondary;

    // The editor's grip colour list gets the foreground appended last.
    EXPECT_EQ (editor->gripColours.back(), F);
    EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::thumbColourId), F);
    EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::trackColourId), S);
    EXPECT_EQ (Parts::keyboard (w)->getForeground(), F);
    EXPECT_EQ (Parts::keyboard (w)->getBackground(), S);
    EXPECT_EQ (Parts::bandReadoutLabel (w).findColour (juce::Label::textColourId), F);
    EXPECT_EQ (Parts::flashLabel (w).findColour (juce::Label::textColourId), S);
    for (auto* label : Parts::controlLabels (w))
        EXPECT_EQ (label->findColour (juce::Label::textColourId), F);

    for (auto* knob : Parts::lockableKnobs (w))
        EXPECT_EQ (knob->getStyle().pointerColour, F);
    // Of the two knobs checked, SHAPE hides its value text and MIX shows it.
    EXPECT_FALSE (Parts::shapeKnob (w).getStyle().showValueText);
    EXPECT_TRUE (Parts::mixKnob (w).getStyle().showValueText);
    EXPECT_EQ (Parts::shapeKnob (w).waveformColour, F);
    EXPECT_EQ (Parts::panOddKnob (w).arcColour, F);
    EXPECT_EQ (Parts::panEvenKnob (w).arcColour, F);
    EXPECT_EQ (Parts::tripPanDisplay (w).fillColour, F);
    EXPECT_EQ (Parts::tripPanDisplay (w).lineColour, S);

    // The toggles' pictures are drawn again in the new colours.
    const auto expected = makeButtonImage ("RING MOD", 104, 28, F, S, false, false);
    EXPECT_TRUE (imagesMatch (Parts::ringModButton (w).getNormalImage(), expected, 0));
}

TEST_F (PluginWindowTest, ThePaletteDropsTheCachedOverlay)
{
    auto& w = open();
    // A 960 x 530 overlay is planted as if already cached; changing the palette must discard it.
    Parts::setCrtOverlayImage (w, juce::Image (juce::Image::ARGB, 960, 530, true));
    w.cyclePalette (1);
    EXPECT_TRUE (Parts::crtOverlayImage (w).isNull());
}

TEST_F (PluginWindowTest, CrtOffAndOnRestoresTheExactTriples)
{
    // CRT mode is on by default, so the window starts with the CRT triple for palette 2.
    writeProductSettings ("QZ-KelvanePalette=\"2\"");
    auto& w = open();
    ASSERT_TRUE (w.isCrtOn());
    EXPECT_EQ (w.currentPaletteColours(), crtPaletteColours (2));

    w.toggleCrt();
    EXPECT_FALSE (w.isCrtOn());
    EXPECT_EQ (w.currentPaletteColours(), plainPaletteColours (2));
    EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::thumbColourId), plainPaletteColours (2).foreground);
    // The CRT setting is saved as 0 at once, so the reopened window starts in plain mode.
    EXPECT_TRUE (productSettingsText().contains ("QZ-KelvaneCRT=\"0\"")) << productSettingsText();

    close();
    auto& reopened = open();
    EXPECT_FALSE (reopened.isCrtOn());

    reopened.toggleCrt();
    EXPECT_TRUE (reopened.isCrtOn());
    // Switching back restores exactly the CRT triple; the CRT look does not drift after a round
    // trip through plain mode.
    EXPECT_EQ (reopened.currentPaletteColours(), crtPaletteColours (2));
    EXPECT_EQ (editor->gripColours.back(), crtPaletteColours (2).foreground);
    EXPECT_TRUE (productSettingsText().contains ("QZ-KelvaneCRT=\"1\""));
}

// Every palette in both looks as the window applies it, against the design's
// colours written out: background, secondary, foreground.
TEST_F (PluginWindowTest, EachPaletteInEachLookAppliesTheDesignsColours)
{
    // Each design row holds a name plus CRT and plain triples in the order background, secondary,
    // foreground.
    const auto& rows = palette_literals::designPalettes;

    auto& w = open();
    ASSERT_TRUE (w.isCrtOn());

    for (const bool crt : { true, false })
    {
        // Toggled only when the window's look differs from this pass's, so each pass starts in the
        // look it tests.
        if (w.isCrtOn() != crt)
            w.toggleCrt();

        for (int i = 0; i < (int) std::size (rows); ++i)
        {
            SCOPED_TRACE (juce::String (rows[i].name) + (crt ? " CRT" : " plain"));
            w.setPalette (i);
            const auto* expected = crt ? rows[i].crt : rows[i].plain;
            const juce::Colour B (expected[0]), S (expected[1]), F (expected[2]);

            // The palette button shows the current palette's name.
            EXPECT_EQ (Parts::paletteButton (w).getButtonText(), rows[i].name);
            EXPECT_EQ (w.currentPaletteColours().background, B);
            EXPECT_EQ (w.currentPaletteColours().secondary, S);
            EXPECT_EQ (w.currentPaletteColours().foreground, F);
            EXPECT_EQ (editor->gripColours.back(), F);
            EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::thumbColourId), F);
            EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::trackColourId), S);
            EXPECT_EQ (Parts::flashLabel (w).findColour (juce::Label::textColourId), S);
            EXPECT_EQ (Parts::tripPanDisplay (w).fillColour, F);
            EXPECT_EQ (Parts::tripPanDisplay (w).lineColour, S);

            // Without the CRT's scan lines over it, the window's own fill shows as it is.
            if (! crt)
            {
                // Checked only in plain mode, where pixel (5, 300) must be the background colour
                // exactly, with tolerance 0.
                EXPECT_TRUE (pixelIs (paintToImage (w), 5, 300, B, 0));
            }
        }
    }
}

TEST_F (PluginWindowTest, TheEasterEggPaintsEachBarInAnotherPalette)
{
    for (const bool crt : { true, false })
    {
        // The CRT choice is written before open(), so each pass builds the window in one look.
        writeProductSettings (crt ? "QZ-KelvaneCRT=\"1\"" : "QZ-KelvaneCRT=\"0\"");
        auto& w = open();
        const auto foregroundOf = [crt] (int palette)
        { return crt ? crtPaletteColours (palette).foreground : plainPaletteColours (palette).foreground; };

        // The flag alone changes nothing on screen; applyPalette() must run to recolour the bars.
        Parts::setEasterEggActive (w, true);
        w.applyPalette();

        for (int band = 0; band < 48; ++band)
        {
            // Band b takes palette (b + 1) % 7. For example, band 0 takes 1, band 6 takes 0, band
            // 7 takes 1 again, and band 47 takes 6.
            const int palette = std::array<int, 7> { 1, 2, 3, 4, 5, 6, 0 }[(size_t) (band % 7)];
            EXPECT_EQ (Parts::bar (w, band).findColour (juce::Slider::thumbColourId), foregroundOf (palette)) << band;
        }

        EXPECT_EQ (Parts::bar (w, 0).findColour (juce::Slider::thumbColourId), foregroundOf (1));  // GREEN
        EXPECT_EQ (Parts::bar (w, 6).findColour (juce::Slider::thumbColourId), foregroundOf (0));  // B/W

        Parts::setEasterEggActive (w, false);
        w.applyPalette();

        for (int band = 0; band < 48; ++band)
        {
            // With the egg off, no bar keeps a colour of its own, so each one falls back to the
            // current foreground.
            EXPECT_FALSE (Parts::bar (w, band).isColourSpecified (juce::Slider::thumbColourId)) << band;
            EXPECT_EQ (Parts::bar (w, band).findColour (juce::Slider::thumbColourId), w.currentPaletteColours().foreground);
        }

        close();
    }
}

//==============================================================================
TEST_F (PluginWindowTest, AccelerationAttachesTheContextToTheEditorOnlyWhenOn)
{
    for (const bool accelerate : { false, true })
    {
        // Written before open(), so the window reads the accelerate flag when it is built.
        writeGlobalSettings (accelerate ? "QZ-pn1=\"0\" QZ-AccelerateGUI=\"1\"" : "QZ-pn1=\"0\"");
        auto& w = open();

        // Not to the window: the editor's whole tree is painted through it.
        EXPECT_EQ (w.getOpenGLContext().getTargetComponent(), accelerate ? editor.get() : nullptr);
        // Not attached, even with acceleration on, because the window is not on screen yet.
        EXPECT_FALSE (w.getOpenGLContext().isAttached()); // nothing is on screen yet

        close();
    }
}

TEST_F (PluginWindowTest, OverlaysAreHiddenChildrenCoveringTheWindow)
{
    auto& w = open();

    int overlays = 0;
    for (auto* child : w.getChildren())
    {
        // Four overlay types; any other child is skipped.
        const bool isOverlay = dynamic_cast<AboutWindow*> (child) != nullptr
                            || dynamic_cast<tavric::PresetBrowser*> (child) != nullptr
                            || dynamic_cast<tavric::NotificationWindow*> (child) != nullptr
                            || dynamic_cast<tavric::LoadingOverlay*> (child) != nullptr;
        if (! isOverlay)
            continue;

        ++overlays;
        EXPECT_FALSE (child->isVisible());
        EXPECT_EQ (child->getBounds(), w.getLocalBounds());
    }

    // Exactly one child of each overlay type, all hidden and each covering the window's full local
    // bounds.
    EXPECT_EQ (overlays, 4);
    EXPECT_EQ (&w.getLookAndFeel(), &editor->lookAndFeel);
    // Opening one window adds exactly one grip colour entry.
    EXPECT_EQ (editor->gripColours.size(), 1u);
}

TEST_F (PluginWindowTest, ItsTooltipWindowIsAChildThatWaitsHidden)
{
    auto& w = open();
    auto& tips = w.getTooltipWindow();

    EXPECT_EQ (tips.getParentComponent(), &w);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isOnDesktop());
    EXPECT_EQ (&tips.getLookAndFeel(), &editor->lookAndFeel);
    // Exactly one tooltip window, owned by the plugin window; the editor holds none directly.
    EXPECT_EQ (childrenOfType (w, [] (juce::Component* c) { return dynamic_cast<juce::TooltipWindow*> (c) != nullptr; }), 1);
    EXPECT_EQ (childrenOfType (*editor, [] (juce::Component* c) { return dynamic_cast<juce::TooltipWindow*> (c) != nullptr; }), 0);

    // Shown inside the window, near the point, never as a desktop window.
    // (Finding the control under a real mouse needs a display: the editor's
    // screen tests do that.)
    const auto overFlip = Parts::flipButton (w).getBounds().getCentre();
    // The tip point is given in screen coordinates, converted from the flip button's centre.
    tips.displayTip (w.localPointToGlobal (overFlip), Parts::flipButton (w).getTooltip());
    EXPECT_TRUE (tips.isVisible());
    EXPECT_FALSE (tips.isOnDesktop());
    // The tip must lie wholly inside the window and within 200 px of the point.
    EXPECT_TRUE (w.getLocalBounds().contains (tips.getBounds())) << tips.getBounds().toString();
    EXPECT_LT (tips.getBounds().getCentre().getDistanceFrom (overFlip), 200);

    tips.hideTip();
    EXPECT_FALSE (tips.isVisible());
}

TEST_F (PluginWindowTest, PaintsWithoutADisplay)
{
    auto& w = open();
    w.toggleCrt(); // the overlay darkens the edges
    // Painted straight to an image, so no display or desktop window is needed.
    const auto image = paintToImage (w);
    EXPECT_EQ (image.getWidth(), 960);
    // Pixel (2, 300) near the left edge must match this colour exactly, with tolerance 0.
    EXPECT_TRUE (pixelIs (image, 2, 300, juce::Colour (0xff101010), 0));
}
}

namespace plugin_window_tests
{
TEST_F (PluginWindowTest, SyncStepsTheSpeedKnobThroughTheDivisions)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& speed = Parts::speedKnob (w);
    // Sync must start off; with sync off, the speed knob moves without steps.
    ASSERT_LT (p.getKelvaneParameters().tripSyncParameter->getValue(), 0.5f);
    EXPECT_EQ (speed.getInterval(), 0.0);

    click (Parts::syncButton (w));
    EXPECT_GT (p.getKelvaneParameters().tripSyncParameter->getValue(), 0.5f);
    // With sync on, the knob moves in steps of 0.04; a second click returns it to no steps.
    EXPECT_DOUBLE_EQ (speed.getInterval(), 0.04);
    EXPECT_TRUE (Parts::syncButton (w).getToggleState());

    click (Parts::syncButton (w));
    EXPECT_EQ (speed.getInterval(), 0.0);
}

TEST_F (PluginWindowTest, ShiftStepsOnceAClickAndWraps)
{
    auto& p = makeProcessor();
    HostRecorder host;
    p.addListener (&host);
    auto& w = open();
    auto& shift = Parts::shiftButton (w);
    // getIndex gives the current choice, so the test holds whatever SHIFT starts on.
    const int start = p.getKelvaneParameters().shiftParameter->getIndex();

    for (int i = 1; i <= 3; ++i)
    {
        click (shift);
        // Each click moves SHIFT one step through three states. After three clicks, (start + 3) %
        // 3 brings it back to start.
        EXPECT_EQ (p.getKelvaneParameters().shiftParameter->getIndex(), (start + i) % 3) << i;
        // The button shows the parameter's current text after every step.
        EXPECT_EQ (shift.getButtonText(), p.getKelvaneParameters().shiftParameter->getCurrentValueAsText()) << i;
    }

    EXPECT_TRUE (host.everyChangeInsideAGesture());
    close();
    p.removeListener (&host);
}
}

namespace plugin_window_tests
{
    // Returns the first direct child that is a LoadingOverlay, or nullptr if there is none. The
    // tests keep this pointer and watch the same overlay across the rebuild.
    const tavric::LoadingOverlay* findLoadingOverlay (juce::Component& window)
    {
        for (auto* child : window.getChildren())
            if (auto* overlay = dynamic_cast<tavric::LoadingOverlay*> (child))
                return overlay;

        return nullptr;
    }

TEST_F (PluginWindowTest, ABrightnessChangeRebuildsThePanelOnTheWorker)
{
    writeProductSettings ("QZ-KelvanePalette=\"1\"");
    auto& p = makeProcessor();
    auto& w = open();
    const auto* overlay = findLoadingOverlay (w);
    ASSERT_NE (overlay, nullptr);
    auto* oldKeyboard = Parts::keyboard (w);

    p.getViewSettings().displayBrightness = 0.3f;
    // The rebuild starts in the background. The loading overlay is shown at once and hidden again
    // when the work is done.
    w.rebuildForDisplaySettings();
    EXPECT_TRUE (overlay->isVisible());

    // Runs the message loop until the overlay hides; the ASSERT stops the test if that never
    // happens.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! overlay->isVisible(); }));

    // The expected colours are CRT palette 1 at brightness 0.3, which must differ from the plain
    // CRT triple.
    const auto brighter = paletteColours (1, true, 0.3f, 0.0f);
    EXPECT_NE (brighter, crtPaletteColours (1));
    EXPECT_EQ (w.currentPaletteColours(), brighter);
    EXPECT_EQ (Parts::retroLookAndFeel (w).findColour (juce::Slider::thumbColourId), brighter.foreground);
    EXPECT_EQ (Parts::controlLabels (w)[0]->findColour (juce::Label::textColourId), brighter.foreground);
    EXPECT_EQ (Parts::mixKnob (w).getStyle().pointerColour, brighter.foreground);
    EXPECT_EQ (editor->gripColours.back(), brighter.foreground);
    // The keyboard is a new object in the new colours, so the rebuild replaced the panel's parts.
    EXPECT_NE (Parts::keyboard (w), oldKeyboard);
    EXPECT_EQ (Parts::keyboard (w)->getForeground(), brighter.foreground);
    // The counts match a fresh build, so the rebuild left no duplicates behind.
    EXPECT_EQ (Parts::lockableKnobs (w).size(), 10);
    EXPECT_EQ (Parts::lockableButtons (w).size(), 9); // with the header's Bypass
    EXPECT_EQ (Parts::controlLabels (w).size(), 12);
}

TEST_F (PluginWindowTest, ARebuildWhoseWindowIsGoneDoesNothing)
{
    auto& p = makeProcessor();

    for (int round = 0; round < 3; ++round)
    {
        auto& w = open();
        // Brightness takes 0, 0.1 and 0.2 over the three rounds, so each rebuild has a new value.
        p.getViewSettings().displayBrightness = 0.1f * (float) round;
        w.rebuildForDisplaySettings();
        close(); // before the job can take the message thread's lock
        // Pumps pending messages for a while, so any rebuild queued for the closed window gets to
        // run and must find the window gone.
        runMessageLoop (50);
    }

    // The worker is free for the next window.
    auto& w = open();
    const auto* overlay = findLoadingOverlay (w);
    // After three abandoned rebuilds, a fourth on a live window still finishes and hides its
    // overlay.
    w.rebuildForDisplaySettings();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! overlay->isVisible(); }));
}
}
