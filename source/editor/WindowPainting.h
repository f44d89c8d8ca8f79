#pragma once

#include "Palettes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace kelvane
{
    // The plug-in window's own painting, everything that is not a control:
    // background, panel outline, the band field with its level grid and scale,
    // the frequency marks under the bars, the MIDI-retuning marks, the bottom
    // row's section headers and separators; and, over all children, the CRT
    // overlay and its roll bar. Free functions of what they are given, so the
    // window calls them from paint and paintOverChildren and tests call them alone.

    inline constexpr int windowBandCount = 48;

    // What the window's paint reads, all in the window's 960 x 530 design space.
    struct WindowPaintInputs
    {
        PaletteColours colours;
        int width = 960, height = 530;
        std::array<juce::Rectangle<int>, windowBandCount> bars;
        bool midiMode = false;
        bool keyboardShown = false;
        std::array<float, windowBandCount> retunedFrequencies {};   // > 0 where a held note retuned the band
        std::array<float, windowBandCount> bandFrequencies {};      // what each band's mark reads (bandFrequency)
    };

    void paintWindow (juce::Graphics&, const WindowPaintInputs&);

    // Only while the CRT look is on: the overlay, made into the cache when the
    // cache is empty or of another size, then the roll bar at its position.
    void paintWindowOverChildren (juce::Graphics&, juce::Image& crtOverlayCache, bool crtOn, float rollBarPosition,
                                  juce::Colour foreground, int width, int height);

    // The frequency a band is shown with. In MIDI mode a retuned frequency
    // (> 0) wins over the MIDI-note grid; otherwise the default grid moved by
    // the "Shift" choice (0 "-1 ST", 1 "OFF", 2 "+1 ST"), unmoved for -1 (no
    // "Shift" parameter). Bands outside 0..47 never read the retuned table.
    float bandFrequency (bool midiMode, const std::array<float, windowBandCount>& retunedFrequencies,
                         int shiftIndexOrMinus1, int band);

    // "55", "929", "2.4k", "13.9k". Anything no band can be (not a number,
    // infinite, negative, 100 kHz and up) gives an empty text: no mark.
    juce::String frequencyMarkText (float hz);

    //==============================================================================
    // Where the window's fixed pieces are; the painting and its tests share them.

    // Band bar i at (49 + 18 i, 102), 16 wide, 266 high (212 in MIDI mode,
    // where the keyboard strip takes the room below).
    std::array<juce::Rectangle<int>, windowBandCount> bandBarBounds (bool midiMode);

    inline constexpr int bandFieldTop = 102;
    inline const juce::Rectangle<int> panelOutlineArea { 16, 56, 928, 458 };

    // The band field, behind the bars, for this bar height.
    juce::Rectangle<int> bandFieldArea (int barHeight);

    // Everything the paint draws that moves with the bars' height: the band
    // field with its grid, the level scale beside it and the frequency marks
    // under it (with a little room for the texts' edges). What a change of
    // the bars' height must repaint, for the old height and the new.
    juce::Rectangle<int> barDependentArea (int barHeight);

    // One line of the level grid: its centre and its alpha byte.
    struct LevelGridRow
    {
        float y = 0.0f;
        juce::uint8 alpha = 0;
    };

    // 26 lines from the top of the bars to their bottom: the outer two
    // strongest, every fifth stronger, the rest faint.
    std::array<LevelGridRow, 26> levelGridRows (int barHeight);

    struct PlacedText
    {
        juce::String text;
        juce::Rectangle<int> box;
    };

    // "100", "80", ... "0" beside the band field, each level's box.
    std::array<PlacedText, 6> levelScaleTexts (int barHeight);

    inline constexpr std::array<int, 7> frequencyMarkBands { 0, 8, 16, 24, 32, 40, 47 };

    // The marks under the bars: texts of the inputs' band frequencies, centred
    // under their bars, just below bar 0.
    std::array<PlacedText, frequencyMarkBands.size()> frequencyMarks (const WindowPaintInputs&);

    struct SectionHeader
    {
        const char* title;
        int xFrom, xTo;

        juce::Rectangle<int> box() const { return { xFrom, sectionHeaderTop, xTo - xFrom, sectionHeaderHeight }; }

        static constexpr int sectionHeaderTop = 397, sectionHeaderHeight = 14;
    };

    inline constexpr std::array<SectionHeader, 4> sectionHeaders {{
        { "MASTER", 23, 231 },
        { "FILTER", 257, 469 },
        { "TRIP", 495, 775 },
        { "PAN", 801, 937 },
    }};

    // The thin lines between the sections, each 1 x 102 from the header row down.
    inline constexpr std::array<int, 3> sectionSeparatorXs { 244, 482, 788 };
    juce::Rectangle<int> sectionSeparatorArea (int x);

    // Alpha bytes the painting gives the foreground.
    namespace windowAlpha
    {
        inline constexpr juce::uint8 panelOutline = 140, gridOuter = 178, gridFifth = 107, gridOther = 28,
                                     retunedBar = 26, retunedBarFoot = 178, separator = 97;
    }
}
