/*
 * Drives the plugin window's band field with simulated presses, drags, releases, hovers and wheel
 * turns, then checks the band parameters, the host's recorded begin ('b'), change ('c') and end
 * ('e') events, the readout line, the ring-mod mask and the bars' properties. The fixture builds a
 * processor in SetUp, and each test opens a window with open(). setQuietly and host.events.clear()
 * keep setup writes out of the counts, so only the interaction under test is checked. Parameters
 * that change the layout, such as MIDI mode, are set before open(). Timer polls are driven by
 * advancing `now` and calling timerCallback directly.
 */
#include "editor/BandReadout.h"
#include "editor/KelvanePluginWindow.h"
#include "processor/engine/BandFilterEngine.h"
#include "toolkit/TavricKnobPopups.h"
#include "toolkit/TavricLookAndFeel.h"

#include "BandFilterEngineProbe.h"
#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "TestFiles.h"
#include "KelvaneProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>

namespace band_window_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using Parts = WindowParts;

    // Presses and drags carry the left button. Releases and hovers carry no modifier.
    constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;

    // Where bar i sits in the standard layout.
    constexpr int barCentreX (int band) { return 49 + 18 * band + 8; }

    // The level a press at y gives over a bar of this height from the top at 102.
    static double levelAt (int y, int barHeight) { return juce::jlimit (0.0, 1.0, 1.0 - (y - 102.0) / barHeight); }

    // The frequency printed in a readout line.
    static double readoutFrequency (const juce::String& text)
    {
        // Takes the number between "FREQ: " and " HZ". For "BAND 1 - FREQ: 55.0 HZ (A1) - LEVEL
        // 50%" it returns 55.0.
        return text.fromFirstOccurrenceOf ("FREQ: ", false, false).upToFirstOccurrenceOf (" HZ", false, false).getDoubleValue();
    }

    // A fixture shared by every band-field test. It owns a processor, a host event recorder and a
    // controllable clock, all from WindowTestWithHost.
    class PluginWindowBandTest : public WindowTestWithHost
    {
    protected:
        // The window's clock starts at 10000 ms. Tests move it forward through `now` so that poll
        // and dimming deadlines can be placed exactly.
        PluginWindowBandTest() : WindowTestWithHost (TestClockFrom { 10000.0 }) {}

        // Each test gets a new processor. Windows are opened per test, or per case inside a loop,
        // after the parameters the test needs are set.
        void SetUp() override
        {
            WindowTestWithHost::SetUp();
            // Must run after the base SetUp, which prepares the host the processor reports to.
            makeProcessor();
        }

        Kelvane& p() { return *processor; }

        // What the test sets up as the host would: the recorder forgets it.
        void setQuietly (juce::AudioProcessorParameter* parameter, float value)
        {
            // Events are only appended, so cutting the list back to its earlier length drops
            // exactly what this write produced.
            const auto heard = host.events.size();
            parameter->setValueNotifyingHost (value);
            host.events.resize (heard);
        }

        // Tests set the bands again at the start of each loop case, because the previous case's
        // stroke changed one of them.
        void setAllBands (float level)
        {
            for (auto* band : p().getKelvaneParameters().bandLevelParameters)
                setQuietly (band, level);
        }

        void setRingMod (bool on) { setQuietly (p().getKelvaneParameters().ringModParameter, on ? 1.0f : 0.0f); }
        void setMidiMode (bool on) { setQuietly (p().getKelvaneParameters().midiModeParameter, on ? 1.0f : 0.0f); }

        // Reads the normalised 0..1 value, which is what the strokes write.
        float band (int i) { return p().getKelvaneParameters().bandLevelParameters[(size_t) i]->getValue(); }
        // The host records events by parameter index, so counts are looked up through this rather
        // than by band number.
        int bandIndex (int i) { return p().getKelvaneParameters().bandLevelParameters[(size_t) i]->getParameterIndex(); }

        // The window receives the events directly, as if it were the component under the pointer.
        // A drag passes a click count of 1 and a flag marking the mouse as moved.
        void press (int x, int y) { window->mouseDown (mouseEventAt (*window, { (float) x, (float) y }, leftButton)); }
        void dragTo (int x, int y) { window->mouseDrag (mouseEventAt (*window, { (float) x, (float) y }, leftButton, 1, true)); }
        void release (int x, int y) { window->mouseUp (mouseEventAt (*window, { (float) x, (float) y }, {})); }
        void moveTo (int x, int y) { window->mouseMove (mouseEventAt (*window, { (float) x, (float) y }, {})); }
        void wheelAt (int x, int y, float delta)
        {
            window->mouseWheelMove (mouseEventAt (*window, { (float) x, (float) y }, {}), wheel (delta));
        }

        // Counts 'c' events whose index belongs to any band parameter. Events from other
        // parameters, such as ring mod or shift, are not counted.
        int bandChanges() const
        {
            int changes = 0;
            for (auto& event : host.events)
                for (auto* parameter : processor->getKelvaneParameters().bandLevelParameters)
                    changes += event.kind == 'c' && event.index == parameter->getParameterIndex() ? 1 : 0;
            return changes;
        }

        juce::String readout() { return Parts::bandReadoutLabel (*window).getText(); }
    };

//==============================================================================
TEST_F (PluginWindowBandTest, TheAreaCoversTheBarsAndTheirMarginsInBothModes)
{
    // The area and the index mapping are checked in both modes, because MIDI mode shortens the
    // bars from 266 to 212 pixels.
    for (const bool midiMode : { false, true })
    {
        setMidiMode (midiMode);
        auto& w = open();
        SCOPED_TRACE (midiMode ? "MIDI" : "bands");

        // The area is 870 wide from x 45, so x 914 is its last column. Its bottom row is 367 in
        // band mode and 313 in MIDI mode.
        EXPECT_EQ (w.getBandField().bandArea(), juce::Rectangle<int> (45, 102, 870, midiMode ? 212 : 266));

        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
            EXPECT_EQ (w.getBandField().bandIndexAt (Parts::bar (w, i).getBounds().getCentreX()), i);

        // The margins outside the outer bars still map to the end bands. The same x values are
        // used later to click bands 0 and 47.
        EXPECT_EQ (w.getBandField().bandIndexAt (45), 0);
        EXPECT_EQ (w.getBandField().bandIndexAt (914), 47);
        close();
    }
}

TEST_F (PluginWindowBandTest, APressSetsTheBandUnderItFromItsHeight)
{
    // Each case opens its own window in its own mode with ring mod off, so a press draws at once
    // instead of waiting to become a click.
    const struct
    {
        bool midiMode;
        int x, y, band;
    } cases[] {
        { false, 45, 102, 0 },    // the left margin, the very top
        { false, 914, 235, 47 },  // the right margin, half way
        { false, 67, 200, 1 },
        { false, barCentreX (20), 367, 20 }, // the last pixel row
        { true, 500, 208, 25 },   // MIDI mode: 208 is half of 212
        { true, barCentreX (40), 313, 40 },
    };

    // The expected level comes from levelAt. For example, x 914 with y 235 gives band 47 at 0.5,
    // and y 367 gives band 20 about 0.004.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + (c.midiMode ? " MIDI" : ""));
        setMidiMode (c.midiMode);
        setRingMod (false);
        setAllBands (0.25f);
        auto& w = open();
        // Cleared after open() so that only the press and release are counted.
        host.events.clear();

        const auto expected = levelAt (c.y, c.midiMode ? 212 : 266);
        press (c.x, c.y);

        EXPECT_TRUE (Parts::drawingBands (w));
        // A press opens a gesture on all 48 bands at once, not only on the band pressed, so a
        // later drag onto any band is already inside a gesture.
        EXPECT_EQ (w.countOpenGestures(), KelvanePluginWindow::numBands);
        EXPECT_NEAR (band (c.band), expected, 0.00005 + 1.0e-6);
        EXPECT_NEAR (Parts::bar (w, c.band).getValue(), expected, 0.00005 + 1.0e-6);
        EXPECT_EQ (Parts::readoutBand (w), c.band);
        // The readout numbers bands from 1, so band index 20 reads "BAND 21".
        EXPECT_TRUE (readout().startsWith ("BAND " + juce::String (c.band + 1) + " - ")) << readout();

        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
            if (i != c.band)
            {
                EXPECT_FLOAT_EQ (band (i), 0.25f) << i;
            }

        // Closing the stroke ends every gesture. Bands the stroke never changed still get exactly
        // one begin and one end, but no change.
        release (c.x, c.y);
        EXPECT_FALSE (Parts::drawingBands (w));
        EXPECT_EQ (w.countOpenGestures(), 0);

        // Each band: one gesture, opened before its first change and closed after.
        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        {
            EXPECT_EQ (host.count ('b', bandIndex (i)), 1) << i;
            EXPECT_EQ (host.count ('e', bandIndex (i)), 1) << i;
        }
        EXPECT_EQ (host.count ('c', bandIndex (c.band)), 1);
        EXPECT_EQ (bandChanges(), 1);
        EXPECT_TRUE (host.everyChangeInsideAGesture());
        close();
    }
}

// The stroke jumps from bar 2 to 10 to 20 and back to 19. The test shows that only the bars under
// the events are set and nothing between them is filled in.
TEST_F (PluginWindowBandTest, AStrokeSetsOnlyTheBandsUnderItsEvents)
{
    setAllBands (0.5f);
    auto& w = open();
    host.events.clear();

    const struct
    {
        int band, y;
    } stroke[] { { 2, 150 }, { 10, 300 }, { 20, 120 }, { 19, 340 } };

    // Each event sets its band's level from its own y. Band 10 at y 300 gets 1 - 198 / 266, about
    // 0.256.
    press (barCentreX (stroke[0].band), stroke[0].y);
    for (size_t i = 1; i < std::size (stroke); ++i)
        dragTo (barCentreX (stroke[i].band), stroke[i].y);

    EXPECT_EQ (w.countOpenGestures(), KelvanePluginWindow::numBands);
    // The release happens outside the field and sets nothing. It still ends the 48 gestures.
    release (0, 0); // where it ends plays no part

    std::set<int> touched;
    for (auto& s : stroke)
    {
        touched.insert (s.band);
        EXPECT_NEAR (band (s.band), levelAt (s.y, 266), 0.00005 + 1.0e-6) << s.band;
    }

    // Bands jumped over keep their levels.
    for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        if (touched.count (i) == 0)
        {
            EXPECT_FLOAT_EQ (band (i), 0.5f) << i;
        }

    EXPECT_EQ (w.countOpenGestures(), 0);
    for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
    {
        EXPECT_EQ (host.count ('b', bandIndex (i)), 1) << i;
        EXPECT_EQ (host.count ('e', bandIndex (i)), 1) << i;
    }
    EXPECT_TRUE (host.everyChangeInsideAGesture());
}

// Once a stroke has started, points outside the field are clamped to the nearest band and level
// instead of being ignored.
TEST_F (PluginWindowBandTest, AStrokeLeavingTheFieldKeepsSettingTheClampedBandAndLevel)
{
    setAllBands (0.5f);
    auto& w = open();

    press (barCentreX (3), 235);
    // A point up and to the left clamps to band 0 at full level.
    dragTo (-100, -50);
    EXPECT_FLOAT_EQ (band (0), 1.0f);
    EXPECT_EQ (Parts::readoutBand (w), 0);

    // A point down and to the right clamps to band 47 at level 0.
    dragTo (2000, 1000);
    EXPECT_FLOAT_EQ (band (47), 0.0f);
    EXPECT_EQ (Parts::readoutBand (w), 47);

    // Here the x stays inside, on bar 30, while y 530 is far below the bottom row 367, so only the
    // level clamps, to 0.
    dragTo (barCentreX (30), 530);
    EXPECT_FLOAT_EQ (band (30), 0.0f);
    release (barCentreX (30), 530);

    EXPECT_EQ (w.countOpenGestures(), 0);
    EXPECT_TRUE (host.everyChangeInsideAGesture());
}

// Each point lies one pixel outside the area: y 101 above it, y 368 below it, x 44 to the left and
// x 915 to the right.
TEST_F (PluginWindowBandTest, APressOutsideTheFieldDrawsNothingAndADragWithoutAPressNeither)
{
    setAllBands (0.5f);
    auto& w = open();
    host.events.clear();

    // Above the bars, below them, and beside the margins.
    for (const auto& point : { juce::Point<int> (500, 101), juce::Point<int> (500, 368),
                               juce::Point<int> (44, 200), juce::Point<int> (915, 200) })
    {
        press (point.x, point.y);
        // A drag after a press outside the field must not start a stroke later.
        dragTo (barCentreX (10), 150);
        release (barCentreX (10), 150);
    }

    // A drag with no press before it sets nothing either.
    dragTo (barCentreX (12), 150);
    release (barCentreX (12), 150);

    EXPECT_FALSE (Parts::drawingBands (w));
    EXPECT_EQ (w.countOpenGestures(), 0);
    // Not even a gesture begin reaches the host, so a missed press opens nothing.
    EXPECT_TRUE (host.events.empty());
}

// A stroke still open when the window closes must have its gestures ended by the close, with one
// end per band and no duplicates.
TEST_F (PluginWindowBandTest, AStrokeOpenWhenTheEditorClosesEndsEachBandsGestureOnce)
{
    setAllBands (0.5f);
    open();
    host.events.clear();

    press (barCentreX (4), 200);
    dragTo (barCentreX (9), 250);
    EXPECT_EQ (window->countOpenGestures(), KelvanePluginWindow::numBands);
    // The window closes without a release. The ends seen below come from the close alone.
    close();

    for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
    {
        EXPECT_EQ (host.count ('b', bandIndex (i)), 1) << i;
        EXPECT_EQ (host.count ('e', bandIndex (i)), 1) << i;
    }
    EXPECT_TRUE (host.everyChangeInsideAGesture());
}

TEST_F (PluginWindowBandTest, AMissingBandParameterIsLeftOutOfTheStroke)
{
    // Band 5's parameter is kept aside so it can be checked afterwards and put back.
    auto* band5 = p().getKelvaneParameters().bandLevelParameters[5];
    setQuietly (band5, 0.9f);
    // The probe clears the processor's pointer for band 5, so the window finds no parameter for
    // that bar.
    KelvaneProbe::parameters (p()).bandLevelParameters[5] = nullptr;

    auto& w = open();
    press (barCentreX (5), 235);
    // Only the 47 bands that have a parameter get a gesture.
    EXPECT_EQ (w.countOpenGestures(), KelvanePluginWindow::numBands - 1);

    // The bar follows the pointer; the readout shows the bar, not a band.
    EXPECT_NEAR (Parts::bar (w, 5).getValue(), 0.5, 1.0e-9);
    // y 102 is the top row, so the bar goes to 1.0 and the readout shows that value, read from the
    // bar because there is no parameter.
    dragTo (barCentreX (5), 102);
    EXPECT_NEAR (Parts::bar (w, 5).getValue(), 1.0, 1.0e-9);
    EXPECT_TRUE (readout().endsWith ("LEVEL 100%")) << readout();
    release (barCentreX (5), 102);

    EXPECT_EQ (w.countOpenGestures(), 0);
    // The stroke never reached the parameter held aside, so it keeps the 0.9 set before the
    // pointer was cleared.
    EXPECT_FLOAT_EQ (band5->getValue(), 0.9f);
    EXPECT_TRUE (host.everyChangeInsideAGesture());

    close();
    // Puts the pointer back after close(), once nothing in the window can still reach band 5.
    KelvaneProbe::parameters (p()).bandLevelParameters[5] = band5;
}

// The analysis is faked with a 0.9 ghost and an APPLY button. If the ghost were applied, every
// band would end at 0.9 instead of 0.25.
TEST_F (PluginWindowBandTest, AStrokeDuringAnAnalysisNeverAppliesTheCapturedShape)
{
    // A press draws at once; a ring-mod click turns into a stroke on its first move.
    for (const bool ringMod : { false, true })
    {
        SCOPED_TRACE (ringMod ? "ring mod" : "press");
        setRingMod (ringMod);
        setAllBands (0.25f);
        auto& w = open();
        Parts::forceAnalysingFlag (w, true);
        Parts::forceAnalysisGhost (w, 0.9f);
        Parts::analyseButton (w).setToggleState (true, juce::dontSendNotification);
        Parts::analyseButton (w).setButtonText ("APPLY");
        host.events.clear();

        // Without ring mod the press draws, which ends the analysis at once. With ring mod it is
        // only a pending click, so the analysis is still running.
        press (barCentreX (3), 235);
        // A pending click is not a stroke yet: the analysis goes on.
        EXPECT_EQ (Parts::analysing (w), ringMod);
        // The drag to y 102 is 133 pixels, well past the 3-pixel threshold, so in ring-mod mode
        // the click becomes a stroke here.
        dragTo (barCentreX (3), 102);

        // The stroke ended it, unapplied.
        EXPECT_FALSE (Parts::analysing (w));
        EXPECT_FALSE (Parts::analyseButton (w).getToggleState());
        // The button goes back to its idle text, so it no longer offers to apply the ghost.
        EXPECT_EQ (Parts::analyseButton (w).getButtonText(), juce::String ("ANALYZE"));
        release (barCentreX (3), 102);

        // Band 3 ends at 1.0 from the stroke's last point at the top row, not at the ghost's 0.9.
        EXPECT_FLOAT_EQ (band (3), 1.0f);
        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        {
            if (i != 3)
            {
                EXPECT_FLOAT_EQ (band (i), 0.25f) << i;
            }
        }

        EXPECT_EQ (w.countOpenGestures(), 0);
        EXPECT_TRUE (host.everyChangeInsideAGesture());
        close();
    }
}

//==============================================================================
TEST_F (PluginWindowBandTest, WithRingModOnAClickTogglesTheBandAndAMoveOfThreePixelsDraws)
{
    // The pointer moves dx, dy from the press before the drag. A click stays pending only while
    // the distance, truncated to a whole pixel, is under 3. (2, 2) gives 2.83, which truncates to
    // 2 and stays a click. (2, 3) gives 3.6, which truncates to 3 and starts a stroke.
    const struct
    {
        int dx, dy;
        bool click;
    } cases[] {
        { 0, 0, true }, { 2, 0, true }, { 0, -2, true }, { 2, 2, true }, { -2, -2, true }, // 2.83 truncates to 2
        { 3, 0, false }, { 0, 3, false }, { -3, 0, false }, { 2, 3, false }, { 40, 0, false },
    };

    // Bar 5 at y 235 lies mid-field, so any of the small moves stays inside the field.
    const int pressed = 5, x = barCentreX (pressed), y = 235;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        setRingMod (true);
        setAllBands (0.5f);
        // Bit 40 is set beforehand to show that the click only adds or removes its own bit and
        // leaves the rest of the mask alone.
        p().setRingModBands (uint64_t (1) << 40);
        auto& w = open();
        host.events.clear();

        // A ring-mod press only records the band and the press position and moves the readout. No
        // gesture opens until the press becomes a stroke.
        press (x, y);
        EXPECT_EQ (Parts::pendingRingModBand (w), pressed);
        EXPECT_EQ (Parts::ringModClickPosition (w), juce::Point<int> (x, y));
        EXPECT_EQ (Parts::readoutBand (w), pressed);
        EXPECT_FALSE (Parts::drawingBands (w));
        EXPECT_EQ (w.countOpenGestures(), 0);

        dragTo (x + c.dx, y + c.dy);
        // -1 marks that no click is pending. The move that exceeds the threshold clears the click
        // and opens all 48 gestures.
        EXPECT_EQ (Parts::pendingRingModBand (w), c.click ? pressed : -1);
        EXPECT_EQ (w.countOpenGestures(), c.click ? 0 : KelvanePluginWindow::numBands);
        release (x + c.dx, y + c.dy);

        EXPECT_EQ (Parts::pendingRingModBand (w), -1);
        EXPECT_EQ (w.countOpenGestures(), 0);

        if (c.click)
        {
            EXPECT_EQ (p().getRingModBands(), (uint64_t (1) << 40) | (uint64_t (1) << pressed));
            // A click changes only the ring-mod mask, so the host hears nothing.
            EXPECT_TRUE (host.events.empty());
        }
        else
        {
            // On a stroke, the mask keeps only bit 40 and the band under the final point is drawn.
            // Gestures open at band 0 and close at band 47, covering the whole range.
            const int drawn = w.getBandField().bandIndexAt (x + c.dx);
            EXPECT_EQ (p().getRingModBands(), uint64_t (1) << 40);
            EXPECT_NEAR (band (drawn), levelAt (y + c.dy, 266), 0.00005 + 1.0e-6);
            EXPECT_EQ (host.count ('b', bandIndex (0)), 1);
            EXPECT_EQ (host.count ('e', bandIndex (47)), 1);
            EXPECT_TRUE (host.everyChangeInsideAGesture());
        }

        close();
    }
}

TEST_F (PluginWindowBandTest, ClickingABandTwiceRestoresTheMask)
{
    setRingMod (true);
    // The mask starts with both end bands and band 13 set, so the toggles are tested on set bits
    // at both ends and on unset bits in between.
    const uint64_t start = (uint64_t (1) << 0) | (uint64_t (1) << 47) | (uint64_t (1) << 13);
    p().setRingModBands (start);
    auto& w = open();

    for (const int clicked : { 0, 47, 13, 22 })
    {
        SCOPED_TRACE (clicked);
        // Bands 0 and 47 are hit at the margins, x 45 and x 914, which bandIndexAt also maps to
        // the end bands.
        const int x = clicked == 0 ? 45 : clicked == 47 ? 914 : barCentreX (clicked);

        press (x, 300);
        release (x, 300);
        // The first click flips the band's bit. The second click, at a different height, flips it
        // back, so the height has no effect on a click.
        EXPECT_EQ (p().getRingModBands(), start ^ (uint64_t (1) << clicked));
        EXPECT_EQ (Parts::readoutBand (w), clicked);

        press (x, 120);
        release (x, 120);
        EXPECT_EQ (p().getRingModBands(), start);
    }

    // No click sets a bit beyond the 48 band bits.
    EXPECT_EQ (p().getRingModBands() & ~Kelvane::allBandsMask, uint64_t (0));
    EXPECT_EQ (bandChanges(), 0);
}

// Clicks on the bands fill and empty the set: RANDOM/CLEAR and every bar's
// mark follow each click, and the set RANDOM chose empties the same way.
TEST_F (PluginWindowBandTest, RingModClicksTurnTheActionButtonAndTheMarksWithTheSet)
{
    // With ring mod on, the action button shows RANDOM while the mask is empty and CLEAR while any
    // band is set.
    setRingMod (true);
    auto& w = open();
    auto& action = Parts::ringModActionButton (w);
    ASSERT_TRUE (action.isVisible());
    ASSERT_EQ (action.getButtonText(), "RANDOM");

    // The outer bands are clicked at their margins, 45 and 914, and the others at their bar
    // centres.
    const auto xOf = [] (int band) { return band == 0 ? 45 : band == 47 ? 914 : barCentreX (band); };
    const auto clickBand = [&] (int band, int y)
    {
        press (xOf (band), y);
        release (xOf (band), y);
    };
    // Checks each bar's ringModSelected property against bit i of the mask. A bar without the
    // property counts as unmarked, and the result names the first band that disagrees.
    const auto marksFollow = [&w] (uint64_t mask)
    {
        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        {
            const bool marked = (bool) Parts::bar (w, i).getProperties().getWithDefault (RetroLookAndFeel::ringModSelectedProperty, false);
            if (marked != (((mask >> i) & 1) != 0))
                return ::testing::AssertionFailure() << "band " << i << (marked ? " marked" : " unmarked");
        }
        return ::testing::AssertionSuccess();
    };

    // The sequence toggles inner and outer bands on and off until the mask is empty, then does one
    // more on-and-off pair, so both button texts are checked after every kind of change.
    const struct
    {
        int band;
        uint64_t mask;
    } clicks[] {
        { 3, uint64_t (1) << 3 },
        { 40, (uint64_t (1) << 3) | (uint64_t (1) << 40) },
        { 3, uint64_t (1) << 40 },
        { 0, (uint64_t (1) << 40) | 1 },
        { 47, (uint64_t (1) << 40) | 1 | (uint64_t (1) << 47) },
        { 40, 1 | (uint64_t (1) << 47) },
        { 0, uint64_t (1) << 47 },
        { 47, 0 },
        { 21, uint64_t (1) << 21 },
        { 21, 0 },
    };

    // The click height switches between 120 and 360 to show that it plays no part in a toggle.
    int y = 120;
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.band);
        clickBand (c.band, y);
        y = y == 120 ? 360 : 120; // the height plays no part in a click

        ASSERT_EQ (p().getRingModBands(), c.mask);
        EXPECT_EQ (action.getButtonText(), c.mask != 0 ? "CLEAR" : "RANDOM");
        EXPECT_TRUE (marksFollow (c.mask));
        EXPECT_TRUE (action.isVisible());
    }

    // RANDOM picks a set; clicking each of its bands off brings RANDOM back.
    click (action);
    // RANDOM sets a mask the test cannot predict, so its bits are read back and then cleared one
    // by one in ascending order.
    auto mask = p().getRingModBands();
    ASSERT_NE (mask, uint64_t (0));
    EXPECT_EQ (action.getButtonText(), "CLEAR");
    EXPECT_TRUE (marksFollow (mask));

    for (int band = 0; band < KelvanePluginWindow::numBands; ++band)
    {
        if (((mask >> band) & 1) == 0)
            continue;

        EXPECT_EQ (action.getButtonText(), "CLEAR") << band;
        clickBand (band, 200);
        // Each click removes exactly one bit. After the last set bit goes, the mask is 0 and the
        // button reads RANDOM again.
        mask &= ~(uint64_t (1) << band);
        EXPECT_EQ (p().getRingModBands(), mask);
        EXPECT_TRUE (marksFollow (mask)) << band;
    }

    EXPECT_EQ (action.getButtonText(), "RANDOM");

    // The polls that follow agree with what the clicks showed.
    now += 55.0;
    w.timerCallback (0);
    EXPECT_EQ (action.getButtonText(), "RANDOM");
    EXPECT_TRUE (marksFollow (0));
    EXPECT_EQ (bandChanges(), 0);
}

TEST_F (PluginWindowBandTest, AStrokeOpenWhenRingModTurnsOnStillEndsItsGestures)
{
    setRingMod (false);
    auto& w = open();

    // The press starts a stroke with ring mod off, so all 48 gestures are already open when ring
    // mod turns on.
    press (barCentreX (8), 200);
    setRingMod (true);
    // The open stroke keeps drawing. It does not become a ring-mod click, so the mask stays 0 and
    // the release still closes the gestures.
    dragTo (barCentreX (9), 220);
    release (barCentreX (9), 220);

    EXPECT_EQ (w.countOpenGestures(), 0);
    EXPECT_EQ (p().getRingModBands(), uint64_t (0));
    EXPECT_TRUE (host.everyChangeInsideAGesture());
}

TEST_F (PluginWindowBandTest, ASecondPressDuringAGestureOpensNothingMore)
{
    auto& w = open();

    press (barCentreX (8), 200);
    // A second press while a stroke is open opens no further gestures. The one release still
    // closes all 48.
    press (barCentreX (12), 200);
    EXPECT_EQ (w.countOpenGestures(), KelvanePluginWindow::numBands);
    release (barCentreX (12), 200);
    EXPECT_EQ (w.countOpenGestures(), 0);

    setRingMod (true);
    const auto mask = p().getRingModBands();
    press (barCentreX (8), 200);
    // With ring mod on, the second press does not replace the pending click on band 8. The release
    // over bar 12 therefore toggles band 8, because no drag event passed the threshold.
    press (barCentreX (12), 200);
    release (barCentreX (12), 200);
    EXPECT_EQ (p().getRingModBands(), mask ^ (uint64_t (1) << 8));
    EXPECT_TRUE (host.everyChangeInsideAGesture());
}

//==============================================================================
TEST_F (PluginWindowBandTest, TheWheelNudgesTheBandUnderThePointerInsideOneGesture)
{
    setAllBands (0.5f);
    auto& w = open();
    host.events.clear();

    // A wheel turn up raises the band under the pointer and moves the readout there. Each turn
    // opens and closes its own single-band gesture, as the counts below show.
    wheelAt (barCentreX (7), 300, 1.0f);
    EXPECT_GT (band (7), 0.5f);
    EXPECT_EQ (Parts::readoutBand (w), 7);

    wheelAt (barCentreX (30), 150, -1.0f);
    EXPECT_LT (band (30), 0.5f);
    EXPECT_EQ (Parts::readoutBand (w), 30);
    EXPECT_TRUE (readout().startsWith ("BAND 31 - ")) << readout();

    for (const int i : { 7, 30 })
    {
        EXPECT_EQ (host.count ('b', bandIndex (i)), 1) << i;
        EXPECT_EQ (host.count ('e', bandIndex (i)), 1) << i;
    }
    // One change per turn: two turns on two bands give exactly two band changes.
    EXPECT_EQ (bandChanges(), 2);
    EXPECT_TRUE (host.everyChangeInsideAGesture());
    EXPECT_EQ (w.countOpenGestures(), 0);

    // Outside the field the wheel moves no band.
    wheelAt (barCentreX (7), 50, 1.0f);
    wheelAt (barCentreX (7), 450, 1.0f);
    EXPECT_EQ (bandChanges(), 2);
}

// A bar that is disabled, or has its wheel turned off, hands the wheel to its parent, which is
// this window. The window must not apply the wheel to the band itself.
TEST_F (PluginWindowBandTest, ABarThatRefusesTheWheelDoesNotSendItRoundAgain)
{
    setAllBands (0.5f);
    auto& w = open();

    // Both hand the wheel back to their parent, this window.
    Parts::bar (w, 7).setEnabled (false);
    Parts::bar (w, 9).setScrollWheelEnabled (false);

    wheelAt (barCentreX (7), 300, 1.0f);
    wheelAt (barCentreX (9), 300, 1.0f);
    EXPECT_FLOAT_EQ (band (7), 0.5f);
    EXPECT_FLOAT_EQ (band (9), 0.5f);

    // Inside the editor the wheel then goes on to the editor.
    struct WheelCounter : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;
    parent.addAndMakeVisible (w);
    // Both the turn over the refusing bar and the turn above the field reach the parent, giving
    // the count of 2.
    wheelAt (barCentreX (7), 300, 1.0f);
    wheelAt (500, 20, 1.0f);
    EXPECT_EQ (parent.wheels, 2);
    // The window is detached before the local parent goes out of scope, because the fixture still
    // owns the window.
    parent.removeChildComponent (&w);
}

//==============================================================================
TEST_F (PluginWindowBandTest, HoveringShowsTheBandUnderThePointer)
{
    setAllBands (0.5f);
    auto& w = open();

    // Hovering inside the field moves the readout without a press and without a change to any
    // band.
    moveTo (barCentreX (12), 200);
    EXPECT_EQ (Parts::readoutBand (w), 12);
    EXPECT_TRUE (readout().startsWith ("BAND 13 - ")) << readout();

    // The field's bottom-right pixel still counts as band 47.
    moveTo (914, 367);
    EXPECT_EQ (Parts::readoutBand (w), 47);

    // Outside the field the readout stays.
    moveTo (barCentreX (3), 90);
    moveTo (barCentreX (3), 400);
    EXPECT_EQ (Parts::readoutBand (w), 47);
    EXPECT_EQ (bandChanges(), 0);
}

TEST_F (PluginWindowBandTest, TheReadoutFollowsShiftModeAndLevel)
{
    auto* shift = p().getKelvaneParameters().shiftParameter;
    ASSERT_NE (shift, nullptr);

    // SHIFT index 1 leaves the grid alone. Indices 0 and 2 move it one semitone down and up, so
    // band 0's 55.0 Hz becomes 55 * 2^(-1/12) ≈ 51.9 Hz and 55 * 2^(1/12) ≈ 58.3 Hz.
    const struct
    {
        int shiftIndex;
        const char* text;
    } shifts[] {
        { 1, "BAND 1 - FREQ: 55.0 HZ (A1) - LEVEL 50%" },
        { 0, "BAND 1 - FREQ: 51.9 HZ (G#1) - LEVEL 50%" },
        { 2, "BAND 1 - FREQ: 58.3 HZ (A#1) - LEVEL 50%" },
    };

    p().getKelvaneParameters().bandLevelParameters[0]->setValueNotifyingHost (0.5f);
    auto& w = open();

    for (const auto& s : shifts)
    {
        // The choice index is converted to the parameter's 0..1 range before it is set.
        shift->setValueNotifyingHost (shift->convertTo0to1 ((float) s.shiftIndex));
        // Called directly so the line is rebuilt at once for the new shift.
        w.getBandField().showBandInfo (0);
        EXPECT_EQ (readout(), juce::String (s.text));
    }

    // The last band reads the default grid, in hertz even above a kilohertz.
    shift->setValueNotifyingHost (shift->convertTo0to1 (1.0f));
    w.getBandField().showBandInfo (47);
    // Band 47 lies above 1 kHz. The line still prints plain hertz, with no 'k' prefix.
    EXPECT_NEAR (readoutFrequency (readout()), shiftedBandFrequency (47, 0), 0.05);
    EXPECT_GT (shiftedBandFrequency (47, 0), 1000.0f);
    EXPECT_FALSE (readout().containsChar ('k'));
    EXPECT_TRUE (readout().startsWith ("BAND 48 - FREQ: ")) << readout();

    // Out of range bands read the field's ends.
    w.getBandField().showBandInfo (-5);
    EXPECT_EQ (Parts::readoutBand (w), 0);
    w.getBandField().showBandInfo (1000);
    EXPECT_EQ (Parts::readoutBand (w), 47);
}

// The readout line follows what changes the band under it: FLIP at once,
// a host's SHIFT and a retuning in MIDI Mode at the next poll.
TEST_F (PluginWindowBandTest, TheReadoutFollowsFlipAndThePollBringsShiftAndRetuning)
{
    auto* shift = p().getKelvaneParameters().shiftParameter;
    ASSERT_NE (shift, nullptr);
    // SHIFT starts at index 1, which means no shift, and is set quietly, like the band levels.
    setQuietly (shift, shift->convertTo0to1 (1.0f));
    setAllBands (0.25f);
    setQuietly (p().getKelvaneParameters().bandLevelParameters[6], 0.3f);
    auto& w = open();
    // Each poll moves the clock 55 ms before the timer runs, as the window's own timer would.
    const auto poll = [&] { now += 55.0; w.timerCallback (0); };

    moveTo (barCentreX (6), 200);
    ASSERT_EQ (Parts::readoutBand (w), 6);
    EXPECT_TRUE (readout().endsWith (" - LEVEL 30%")) << readout();

    // FLIP mirrors each level, so band 6 at 0.3 reads 70%. Flipping again through the control
    // panel brings it back to 30%, and the line follows both at once, without a poll.
    click (Parts::flipButton (w));
    EXPECT_TRUE (readout().endsWith (" - LEVEL 70%")) << readout();
    w.getControlPanel().flipBandLevels();
    EXPECT_TRUE (readout().endsWith (" - LEVEL 30%")) << readout();

    // The host moves SHIFT: no hover, no callback, only the poll.
    const struct
    {
        int shiftIndex;
        int semitones;
    } shifts[] { { 0, -1 }, { 2, 1 }, { 1, 0 }, { 2, 1 } };

    for (const auto& s : shifts)
    {
        SCOPED_TRACE (s.shiftIndex);
        // A host write does not move the readout by itself. The poll that follows must rebuild the
        // line for the hovered band.
        shift->setValueNotifyingHost (shift->convertTo0to1 ((float) s.shiftIndex));
        poll();
        EXPECT_TRUE (readout().startsWith ("BAND 7 - FREQ: ")) << readout();
        EXPECT_NEAR (readoutFrequency (readout()), shiftedBandFrequency (6, s.semitones), 0.05) << readout();
        EXPECT_TRUE (readout().endsWith (" - LEVEL 30%")) << readout();
    }

    // MIDI Mode: a note retunes the band under the readout, then lets it go.
    shift->setValueNotifyingHost (shift->convertTo0to1 (1.0f));
    // In MIDI mode band 6 reads the MIDI grid from bandIndexToFrequency, not the shifted grid.
    setMidiMode (true);
    poll();
    EXPECT_NEAR (readoutFrequency (readout()), bandIndexToFrequency (6), 0.05) << readout();

    const struct
    {
        float retuned;
        const char* shown;
    } notes[] { { 1234.5f, "FREQ: 1234.5 HZ (D#6)" }, { 440.0f, "FREQ: 440.0 HZ (A4)" }, { 0.0f, nullptr } };

    for (const auto& n : notes)
    {
        SCOPED_TRACE (n.retuned);
        p().getDisplaySnapshot().publishRetunedFrequency (6, n.retuned);
        poll();
        if (n.shown != nullptr)
        {
            EXPECT_TRUE (readout().contains (n.shown)) << readout();
        }
        else
        {
            EXPECT_NEAR (readoutFrequency (readout()), bandIndexToFrequency (6), 0.05) << readout();
        }
        EXPECT_TRUE (readout().startsWith ("BAND 7 - ")) << readout();
    }

    // Another band's retuning leaves the line on band 7.
    p().getDisplaySnapshot().publishRetunedFrequency (30, 987.0f);
    poll();
    EXPECT_EQ (Parts::readoutBand (w), 6);
    EXPECT_NEAR (readoutFrequency (readout()), bandIndexToFrequency (6), 0.05) << readout();
    p().getDisplaySnapshot().publishRetunedFrequency (30, 0.0f);
}

TEST_F (PluginWindowBandTest, InMidiModeARetunedBandShowsItsNoteAndTheOthersTheMidiGrid)
{
    setMidiMode (true);
    auto& w = open();

    // Band 3 gets a retuned frequency and band 4 a 0, which leaves band 4 on the MIDI grid.
    p().getDisplaySnapshot().publishRetunedFrequency (3, 1234.5f);
    p().getDisplaySnapshot().publishRetunedFrequency (4, 0.0f);

    w.getBandField().showBandInfo (3);
    EXPECT_TRUE (readout().contains ("FREQ: 1234.5 HZ (D#6)")) << readout();

    w.getBandField().showBandInfo (4);
    EXPECT_NEAR (readoutFrequency (readout()), bandIndexToFrequency (4), 0.05);

    // Out of MIDI mode the retuning plays no part.
    setMidiMode (false);
    w.getBandField().showBandInfo (3);
    // Outside MIDI mode band 3 reads the shifted grid, with the shift index turned into semitones
    // by subtracting 1, even though its retuning is still published.
    EXPECT_NEAR (readoutFrequency (readout()), shiftedBandFrequency (3, p().getKelvaneParameters().shiftParameter->getIndex() - 1), 0.05);

    // Clears band 3's retuning, so it does not carry over into later reads.
    p().getDisplaySnapshot().publishRetunedFrequency (3, 0.0f);
}

TEST_F (PluginWindowBandTest, DuringAnAnalysisTheReadoutShowsTheBarNotTheBand)
{
    p().getKelvaneParameters().bandLevelParameters[2]->setValueNotifyingHost (0.3f);
    auto& w = open();
    // The bar is set to 0.8 without notification, so the parameter stays at 0.3 and the two values
    // can be told apart.
    Parts::bar (w, 2).setValue (0.8, juce::dontSendNotification);

    w.getBandField().showBandInfo (2);
    EXPECT_TRUE (readout().endsWith ("LEVEL 30%")) << readout();

    // While an analysis runs, the level shown comes from the bar (80%) instead of the parameter
    // (30%).
    Parts::forceAnalysingFlag (w, true);
    w.getBandField().showBandInfo (2);
    EXPECT_TRUE (readout().endsWith ("LEVEL 80%")) << readout();
    Parts::forceAnalysingFlag (w, false);
}

TEST_F (PluginWindowBandTest, RetunedFrequenciesWrittenMeanwhileNeverBreakTheReadout)
{
    setMidiMode (true);
    auto& w = open();

    std::atomic<bool> stop { false };
    // A second thread keeps publishing values for every band, including NaN, infinity, a negative
    // number, a huge value, a tiny value, 0 and a normal frequency, while this thread rebuilds the
    // readout 200 times for each band.
    std::thread audio ([this, &stop]
    {
        const float values[] { 440.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -1.0f, 3.0e38f, 1.0e-30f, 0.0f, 20000.0f };
        size_t i = 0;
        while (! stop.load())
            for (int band = 0; band < KelvanePluginWindow::numBands; ++band)
                processor->getDisplaySnapshot().publishRetunedFrequency (band, values[i++ % std::size (values)]);
    });

    for (int round = 0; round < 200; ++round)
    {
        for (int band = 0; band < KelvanePluginWindow::numBands; ++band)
        {
            w.getBandField().showBandInfo (band);
            const auto text = readout();
            // Whatever value the line reads, it must keep its band number, its FREQ and HZ parts
            // and its closing percent.
            ASSERT_TRUE (text.startsWith ("BAND " + juce::String (band + 1) + " - FREQ: ")) << text;
            ASSERT_TRUE (text.contains (" HZ (")) << text;
            ASSERT_TRUE (text.endsWith ("%")) << text;
            // Values that cannot be shown must never reach the text as "nan" or "inf".
            ASSERT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
        }
    }

    // The writer is stopped and joined before the retunings are cleared, so no later write can
    // overwrite the clearing.
    stop = true;
    audio.join();

    for (int band = 0; band < KelvanePluginWindow::numBands; ++band)
        p().getDisplaySnapshot().publishRetunedFrequency (band, 0.0f);
}

//==============================================================================
TEST_F (PluginWindowBandTest, MovingAPanKnobDimsTheOtherParityForASecond)
{
    auto& w = open();

    // Parity 1 is the knob marked ODD. With parity p, the bars whose index parity differs from p
    // carry the dimmed property, so ODD dims the even indices, shown as BAND 1, 3 and so on.
    const struct
    {
        juce::Slider* knob;
        int parity;
    } moves[] { { &Parts::panOddKnob (w), 1 }, { &Parts::panEvenKnob (w), 0 } };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.parity);
        // The clock moves 250 ms before each move, so each dimming gets its own deadline of the
        // move time plus 1000 ms.
        now += 250.0;
        // The knob jumps between 0.2 and 0.8, so each move really changes the value and its
        // listener runs.
        move.knob->setValue (move.knob->getValue() > 0.5 ? 0.2 : 0.8, juce::sendNotificationSync);

        EXPECT_EQ (Parts::panDimParity (w), move.parity);
        EXPECT_DOUBLE_EQ (Parts::panDimUntil (w), now + 1000.0);

        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        {
            // Absent counts as lit.
            const auto& properties = Parts::bar (w, i).getProperties();
            EXPECT_EQ ((bool) properties.getWithDefault (RetroLookAndFeel::panBandDimmedProperty, false),
                       (i % 2) != move.parity) << i;
        }
    }

    // ODD moves the bands shown as 2, 4, ...: BAND 1 dims with it.
    w.getBandField().dimPanBands (1);
    EXPECT_TRUE ((bool) Parts::bar (w, 0).getProperties()[RetroLookAndFeel::panBandDimmedProperty]);
    EXPECT_FALSE ((bool) Parts::bar (w, 1).getProperties().getWithDefault (RetroLookAndFeel::panBandDimmedProperty, false));
}

// The dimming a pan knob starts ends at the first poll at or after its
// second, on the window's clock; one started again meanwhile runs its own.
TEST_F (PluginWindowBandTest, ThePollEndsThePanDimmingAKnobStarted)
{
    auto& w = open();
    // Counts the bars that carry the dimmed property. One parity dims 24 of the 48 bars.
    const auto dimmedCount = [&w]
    {
        int count = 0;
        for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
            count += (bool) Parts::bar (w, i).getProperties().getWithDefault (RetroLookAndFeel::panBandDimmedProperty, false) ? 1 : 0;
        return count;
    };
    // Sets the clock to an exact time before polling, so polls can be placed just before and
    // exactly on the deadline.
    const auto pollAt = [&] (double at) { now = at; w.timerCallback (0); };

    const struct
    {
        juce::Slider* knob;
        int parity;
        double lastPollBefore; // milliseconds after the move
    } moves[] { { &Parts::panOddKnob (w), 1, 999.9 }, { &Parts::panEvenKnob (w), 0, 999.0 } };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.parity);
        // 5000 ms keeps each move well clear of the previous dimming's deadline.
        now += 5000.0;
        const double movedAt = now;
        move.knob->setValue (move.knob->getValue() > 0.5 ? 0.2 : 0.8, juce::sendNotificationSync);
        ASSERT_EQ (dimmedCount(), 24);

        pollAt (movedAt + 55.0);
        // Polls at 999.9 ms and at 999 ms after the move still fall before the deadline, so the
        // dimming stays.
        pollAt (movedAt + move.lastPollBefore);
        EXPECT_EQ (Parts::panDimParity (w), move.parity);
        EXPECT_EQ (dimmedCount(), 24);

        // A poll exactly 1000 ms after the move ends the dimming: the parity goes back to -1 and
        // no bar stays dimmed.
        pollAt (movedAt + 1000.0);
        EXPECT_EQ (Parts::panDimParity (w), -1);
        EXPECT_EQ (dimmedCount(), 0);
    }

    // A second move restarts the second: the first one's end clears nothing.
    now += 5000.0;
    const double first = now;
    Parts::panOddKnob (w).setValue (0.1, juce::sendNotificationSync);
    now = first + 600.0;
    // The EVEN move at +600 ms replaces the ODD dimming and sets its own deadline at +1600 ms.
    Parts::panEvenKnob (w).setValue (0.9, juce::sendNotificationSync);
    // At +1000 ms, the first move's deadline, the second move's dimming of the odd indices, such
    // as bar 1, survives.
    pollAt (first + 1000.0);
    EXPECT_EQ (Parts::panDimParity (w), 0);
    EXPECT_EQ (dimmedCount(), 24);
    EXPECT_TRUE ((bool) Parts::bar (w, 1).getProperties()[RetroLookAndFeel::panBandDimmedProperty]);
    // The second move's own deadline, at +1600 ms, clears all 24 dimmed bars.
    pollAt (first + 1600.0);
    EXPECT_EQ (dimmedCount(), 0);
}

// What the poll would show (a host's automation, the trip modulator) waits
// while a stroke is open; after the release the next poll shows it.
TEST_F (PluginWindowBandTest, PollsDuringAStrokeLeaveTheBarsToIt)
{
    setAllBands (0.5f);
    auto& w = open();
    const auto poll = [&] { now += 55.0; w.timerCallback (0); };

    press (barCentreX (10), 200);
    dragTo (barCentreX (11), 150);
    // The stroke drew bar 10 at y 200 and bar 11 at y 150. Those drawn values are what the polls
    // must keep.
    const double drawn10 = Parts::bar (w, 10).getValue(), drawn11 = Parts::bar (w, 11).getValue();
    ASSERT_NEAR (drawn10, levelAt (200, 266), 0.00005 + 1e-6);

    // The host writes bands meanwhile and the modulator runs.
    p().getKelvaneParameters().bandLevelParameters[10]->setValueNotifyingHost (0.05f);
    p().getKelvaneParameters().bandLevelParameters[30]->setValueNotifyingHost (0.95f);
    BandFilterEngineProbe::publishDisplayTripDepth (KelvaneProbe::engine (p()), 0.8f);
    for (int i = 0; i < KelvanePluginWindow::numBands; ++i)
        BandFilterEngineProbe::publishDisplayLfo (KelvaneProbe::engine (p()), i, 0.25f);

    // Three polls run while the stroke is open. None of them moves any bar: the drawn bars keep
    // their stroke values and the others keep 0.5.
    for (int i = 0; i < 3; ++i)
    {
        poll();
        EXPECT_DOUBLE_EQ (Parts::bar (w, 10).getValue(), drawn10);
        EXPECT_DOUBLE_EQ (Parts::bar (w, 11).getValue(), drawn11);
        EXPECT_DOUBLE_EQ (Parts::bar (w, 30).getValue(), 0.5);
        EXPECT_DOUBLE_EQ (Parts::bar (w, 0).getValue(), 0.5);
    }

    release (barCentreX (11), 150);
    poll();

    // Now the bars show each band through the modulator: ((lfo - 1) * depth + 1) * level.
    const double scale = (0.25 - 1.0) * 0.8 + 1.0;
    EXPECT_NEAR (Parts::bar (w, 10).getValue(), scale * 0.05, 0.00005 + 1e-6);
    EXPECT_NEAR (Parts::bar (w, 11).getValue(), scale * band (11), 0.00005 + 1e-6);
    EXPECT_NEAR (Parts::bar (w, 30).getValue(), scale * 0.95, 0.00005 + 1e-6);
    EXPECT_NEAR (Parts::bar (w, 0).getValue(), scale * 0.5, 0.00005 + 1e-6);
    EXPECT_EQ (w.countOpenGestures(), 0);
}

TEST_F (PluginWindowBandTest, APressOutsideTheFieldClosesAnOpenEditValueBubble)
{
    auto& w = open();
    auto& mix = Parts::mixKnob (w);
    auto* bubble = mix.getEditValueBubble();
    ASSERT_NE (bubble, nullptr);
    // The timer is stopped first, so a running timer afterwards can only come from the presses
    // below.
    bubble->stopTimer();

    // In the field the bubble stays.
    setRingMod (true);
    press (barCentreX (3), 200);
    release (barCentreX (3), 200);
    EXPECT_FALSE (bubble->isTimerRunning());

    // A press at (500, 20) is above the field. It starts the bubble's timer with a 100 ms
    // interval.
    press (500, 20);
    release (500, 20);
    EXPECT_TRUE (bubble->isTimerRunning());
    EXPECT_EQ (bubble->getTimerInterval(), 100);

    // A knob without a bubble gets none.
    EXPECT_EQ (Parts::inputKnob (w).findEditValueBubble(), nullptr);
}
}
