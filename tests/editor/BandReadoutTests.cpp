/*
 * Checks the pure functions behind the band readout: turning a mouse position over the bar field
 * into a band index and a level, a frequency into its nearest MIDI note and name, a level into a
 * whole percent, and all of these into the readout line. Positions are checked against the bars as
 * bandBarBounds lays them out for each mode, so the mapping and the drawing must agree. Every
 * function is also fed empty bars, extreme integers, NaN and infinities, and must still return a
 * value in its range.
 */
#include "editor/BandReadout.h"
#include "editor/WindowPainting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace band_readout_tests
{
    using namespace kelvane;

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The bars as the window lays them out.
    struct Bars
    {
        // Holds the bar rectangles for one mode; first and last are the two outer bars the mapping
        // functions take.
        explicit Bars (bool midiMode) : all (bandBarBounds (midiMode)) {}

        juce::Rectangle<int> first() const { return all.front(); }
        juce::Rectangle<int> last() const { return all.back(); }

        std::array<juce::Rectangle<int>, windowBandCount> all;
    };

//==============================================================================
TEST (BandReadout, TheAreaIsBothOuterBarsWidenedByTheMargins)
{
    // The area is the first bar's left edge to the last bar's right edge, widened by 4 on each
    // side: 49 - 4 = 45, and 870 wide.
    const struct
    {
        juce::Rectangle<int> first, last, area;
    } cases[] {
        { Bars (false).first(), Bars (false).last(), { 45, 102, 870, 266 } },
        { Bars (true).first(), Bars (true).last(), { 45, 102, 870, 212 } },
        // One bar not laid out: the other one alone.
        { {}, { 100, 50, 16, 80 }, { 96, 50, 24, 80 } },
        { { 10, 20, 16, 30 }, {}, { 6, 20, 24, 30 } },
        // Neither: an area nothing lies in.
        { {}, {}, { -4, 0, 8, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first.toString() + " / " + c.last.toString());
        EXPECT_EQ (bandAreaOf (c.first, c.last), c.area);
    }

    // Its zero height means not even its own corner lies in it.
    EXPECT_FALSE (bandAreaOf ({}, {}).contains (juce::Point<int> (0, 0)));
}

TEST (BandReadout, XGivesTheBandAndTheMarginsGiveTheOuterBars)
{
    const Bars bars (false);

    const struct
    {
        int x, band;
    } cases[] {
        { 45, 0 },  { 48, 0 },  { 49, 0 },    // the left margin and bar 0's edge
        { 66, 0 },  { 67, 1 },                // 862 / 48 = 17.958 px a band
        { 478, 23 }, { 481, 24 },
        { 910, 47 }, { 911, 47 }, { 914, 47 }, // bar 47's edge and the right margin
        { INT_MIN, 0 }, { -1000000, 0 }, { 1000000, 47 }, { INT_MAX, 47 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (bandIndexOf (c.x, bars.first(), bars.last()), c.band);
    }
}

TEST (BandReadout, EveryBarsOwnPixelsGiveItsBandInBothModes)
{
    for (const bool midiMode : { false, true })
    {
        const Bars bars (midiMode);

        for (int band = 0; band < windowBandCount; ++band)
        {
            const auto bar = bars.all[(size_t) band];
            SCOPED_TRACE (juce::String (band) + (midiMode ? " MIDI" : ""));
            // The centre and both inner edge columns of every bar must map back to that bar, so no
            // bar's own pixels report a neighbour.
            EXPECT_EQ (bandIndexOf (bar.getCentreX(), bars.first(), bars.last()), band);
            EXPECT_EQ (bandIndexOf (bar.getX() + 1, bars.first(), bars.last()), band);
            EXPECT_EQ (bandIndexOf (bar.getRight() - 1, bars.first(), bars.last()), band);
        }
    }
}

TEST (BandReadout, BarsWithNoSpanGiveBandZero)
{
    // No span to divide, so band 0 rather than a division by zero.
    EXPECT_EQ (bandIndexOf (500, {}, {}), 0);
    // Laid out backwards: bar 47 left of bar 0.
    EXPECT_EQ (bandIndexOf (500, { 900, 0, 16, 10 }, { 0, 0, 16, 10 }), 0);
    // A span of exactly one pixel a band.
    EXPECT_EQ (bandIndexOf (5, { 0, 0, 1, 10 }, { 47, 0, 1, 10 }), 5);
    // With one pixel a band, x is the band itself; 47 is the last band.
    EXPECT_EQ (bandIndexOf (47, { 0, 0, 1, 10 }, { 47, 0, 1, 10 }), 47);
}

TEST (BandReadout, YGivesTheLevelOverTheBarsHeight)
{
    // The full bar runs from y 102 to 368; the MIDI-mode bar, 212 high, also ends 212 below its
    // top.
    const auto full = Bars (false).first(), midi = Bars (true).first();

    const struct
    {
        int y;
        juce::Rectangle<int> bar;
        double level;
    } cases[] {
        { 102, full, 1.0 },
        { 368, full, 0.0 },
        { 235, full, 0.5 },
        { 200, full, 1.0 - 98.0 / 266.0 },
        { 367, full, 1.0 / 266.0 },
        { 208, midi, 0.5 },
        { 314, midi, 0.0 },
        // Beyond the bar: clamped.
        { 0, full, 1.0 }, { 1000, full, 0.0 }, { INT_MIN, full, 1.0 }, { INT_MAX, full, 0.0 },
        // A bar with no height: full at and above its top, empty below.
        { 50, { 0, 50, 16, 0 }, 1.0 }, { 49, { 0, 50, 16, 0 }, 1.0 }, { 51, { 0, 50, 16, 0 }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.y) + " in " + c.bar.toString());
        const auto level = bandLevelOf (c.y, c.bar);
        EXPECT_NEAR (level, c.level, 1.0e-12);
        // Whatever the input, the level stays between 0 and 1.
        EXPECT_TRUE (level >= 0.0 && level <= 1.0);
    }
}

//==============================================================================
TEST (BandReadout, FrequenciesGiveTheirNearestNote)
{
    // The note is 69 + 12 x log2 (hz / 440), rounded: 453.5 Hz gives 69.52, so 70, while 452 Hz
    // gives 69.47, so 69.
    const struct
    {
        float hz;
        int note;
    } cases[] {
        { 440.0f, 69 }, { 55.0f, 33 }, { 261.63f, 60 }, { 27.5f, 21 },
        { 51.913087f, 32 }, { 58.27047f, 34 },        // the shifted first band
        { 1000.0f, 83 }, { 12345.67f, 127 },
        { 452.0f, 69 }, { 453.5f, 70 },                // either side of the half
        { 1.0f, -36 }, { 0.5f, -36 }, { 0.0f, -36 }, { -5.0f, -36 }, { nan, -36 }, // 1 Hz at least
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (nearestMidiNote (c.hz), c.note);
    }

    // The far end stops at the largest float rather than overflowing.
    EXPECT_EQ (nearestMidiNote (inf), nearestMidiNote (FLT_MAX));
    // 3.4e38 Hz works out near note 1500, far past the MIDI range, yet still a plain int.
    EXPECT_GT (nearestMidiNote (FLT_MAX), 1000);
}

TEST (BandReadout, NotesAreNamedWithTheirOctave)
{
    // The octave is the note over 12 minus 1, rounded down, so -1 is B-2 and 0 is C-1; black keys
    // are written as sharps.
    const struct
    {
        int note;
        const char* name;
    } cases[] {
        { 69, "A4" }, { 60, "C4" }, { 61, "C#4" }, { 33, "A1" }, { 32, "G#1" }, { 34, "A#1" },
        { 12, "C0" }, { 11, "B-1" }, { 0, "C-1" }, { -1, "B-2" }, { -12, "C-2" }, { -36, "C-4" },
        { 83, "B5" }, { 127, "G9" }, { 62, "D4" }, { 63, "D#4" }, { 64, "E4" }, { 65, "F4" }, { 66, "F#4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (midiNoteName (c.note), juce::String (c.name));
    }
}

TEST (BandReadout, LevelsRoundToWholePercentHalvesToEven)
{
    const struct
    {
        double level;
        int percent;
    } cases[] {
        { 0.0, 0 }, { 0.5, 50 }, { 1.0, 100 }, { 0.3, 30 }, { 0.0049, 0 }, { 0.9951, 100 },
        { 0.125, 12 }, { 0.375, 38 }, { 0.625, 62 }, { 0.875, 88 }, // exact halves
        { std::nan (""), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (levelPercent (c.level), c.percent);
    }

    // Nothing a level can be, but still a number.
    EXPECT_EQ (levelPercent (std::numeric_limits<double>::infinity()), levelPercent (1.0e300));
    EXPECT_EQ (levelPercent (-std::numeric_limits<double>::infinity()), levelPercent (-1.0e300));
    // The percent is not held at 100, so a level above 1 shows as more.
    EXPECT_GT (levelPercent (1.0e300), 100);
}

TEST (BandReadout, TheReadoutLine)
{
    const struct
    {
        int band;
        float hz;
        double level;
        const char* text;
    } cases[] {
        { 0, 55.0f, 0.5, "BAND 1 - FREQ: 55.0 HZ (A1) - LEVEL 50%" },
        { 0, 51.913087f, 0.125, "BAND 1 - FREQ: 51.9 HZ (G#1) - LEVEL 12%" },
        { 0, 58.27047f, 0.999, "BAND 1 - FREQ: 58.3 HZ (A#1) - LEVEL 100%" },
        // A kilohertz and up: one decimal, no "k".
        { 47, 1000.0f, 1.0, "BAND 48 - FREQ: 1000.0 HZ (B5) - LEVEL 100%" },
        { 30, 999.95f, 0.0, "BAND 31 - FREQ: 1000.0 HZ (B5) - LEVEL 0%" },
        { 46, 12345.67f, 0.25, "BAND 47 - FREQ: 12345.7 HZ (G9) - LEVEL 25%" },
        // Bands beyond the field show its ends.
        { -3, 55.0f, 0.5, "BAND 1 - FREQ: 55.0 HZ (A1) - LEVEL 50%" },
        { 99, 55.0f, 0.5, "BAND 48 - FREQ: 55.0 HZ (A1) - LEVEL 50%" },
        // No frequency a band can have.
        { 5, nan, 0.5, "BAND 6 - FREQ: 0.0 HZ (C-4) - LEVEL 50%" },
        { 5, inf, 0.5, "BAND 6 - FREQ: 0.0 HZ (C-4) - LEVEL 50%" },
        { 5, -20.0f, 0.5, "BAND 6 - FREQ: 0.0 HZ (C-4) - LEVEL 50%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (bandReadoutText (c.band, c.hz, c.level), juce::String (c.text));
    }

    // The largest finite frequency still prints whole, with its one decimal.
    const auto huge = bandReadoutText (0, FLT_MAX, 0.5);
    EXPECT_TRUE (huge.startsWith ("BAND 1 - FREQ: 34028234")) << huge;
    EXPECT_TRUE (huge.contains (".0 HZ (")) << huge;
    EXPECT_TRUE (huge.endsWith (") - LEVEL 50%")) << huge;
}

TEST (BandReadout, PanDimmingTakesTheOtherParity)
{
    // Each mode dims the bands of the parity it does not move, so either mode dims exactly half of
    // the 48.
    int dimmedByOdd = 0, dimmedByEven = 0;

    for (int band = 0; band < windowBandCount; ++band)
    {
        // ODD moves the odd-index bands (shown 2, 4, ...): the even-index ones dim.
        EXPECT_EQ (isDimmedByPan (band, 1), band % 2 == 0) << band;
        EXPECT_EQ (isDimmedByPan (band, 0), band % 2 == 1) << band;
        dimmedByOdd += isDimmedByPan (band, 1) ? 1 : 0;
        dimmedByEven += isDimmedByPan (band, 0) ? 1 : 0;
    }

    EXPECT_EQ (dimmedByOdd, 24);
    EXPECT_EQ (dimmedByEven, 24);
}
}
